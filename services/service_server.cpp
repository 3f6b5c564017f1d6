/*
 * Starting builds a PageServer in the holder and keeps it only if it got a port.
 */
#include "service_server.h"

int StartServices(ServiceServer& server, int port) {
  server.running = std::make_unique<PageServer>(server.options, port);
  server.port = server.running->Port();
  if (server.port < 0) server.running.reset();
  return server.port;
}

void StopServices(ServiceServer& server) { server.running.reset(); }
