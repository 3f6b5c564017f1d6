// The services server for callers that set its options first and start it later: a holder
// of a PageServer (page_server.h), which does the serving. Destroying the holder stops a
// server still running.
#pragma once

#include <memory>

#include "page_server.h"

struct ServiceServer {
  ServiceOptions options;
  std::unique_ptr<PageServer> running;
  int port = -1;
};

// Starts serving with the holder's options on 127.0.0.1:port (0 picks a free port). Returns
// the port bound, or -1 if it could not bind.
int StartServices(ServiceServer& server, int port);

// Stops the server, if it runs. Safe to call more than once.
void StopServices(ServiceServer& server);
