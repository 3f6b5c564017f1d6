// What the URL stream library offers its hosts beyond the device API. A device program (the
// plug-in) never includes this header.
#pragma once

#include "coredll/types.h"

// For a host that stops: the blocking fetch now waiting, if any, ends at once with E_ABORT, so
// that the thread it holds goes on. Safe to call from a signal handler.
DEVICE_API void AbortBlockingFetch();

// What the downloads tell their host of the servers they go to, each told once: a server
// (host:port) that refuses connections, where nobody or another user listens (Refused), or
// that has not answered for a minute (Silent); and such a server once it answers again
// (Answering). A server answers when any reply of its comes, whatever its status.
enum class ServerReach { Refused, Silent, Answering };
using ServerReachObserver = void (*)(const char* server, ServerReach reach);
// The observer is called on the thread whose download told it; null stops the calls.
DEVICE_API void SetServerReachObserver(ServerReachObserver observer);
