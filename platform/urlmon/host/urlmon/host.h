// What the URL stream library offers its hosts and tests beyond the device API. A device
// program (the plug-in) never includes this header.
#pragma once

#include "coredll/types.h"

// The time limits of the downloads, in milliseconds. A pull download fails when its request
// is not sent within `connect` (the connection was not made), when no byte arrives for
// `idle` after that, or when it is not over after `pullTotal`. A blocking fetch, connection,
// headers and body, is over within `blockingTotal`.
struct DownloadTimeouts {
  int connect = 15000;
  int idle = 30000;
  int pullTotal = 60000;
  int blockingTotal = 15000;
};

// Tests of hung servers shorten the limits; DownloadTimeouts{} restores the usual ones.
// Downloads already started keep the limits they started with.
DEVICE_API void SetDownloadTimeouts(const DownloadTimeouts& timeouts);

// What the downloads tell their host of the servers they go to, each told once: a server
// (host:port) that refuses connections, where nobody or another user listens (Refused), or
// that has not answered for a minute (Silent); and such a server once it answers again
// (Answering). A server answers when any reply of its comes, whatever its status.
enum class ServerReach { Refused, Silent, Answering };
using ServerReachObserver = void (*)(const char* server, ServerReach reach);
// The observer is called on the thread whose download told it; null stops the calls.
DEVICE_API void SetServerReachObserver(ServerReachObserver observer);
