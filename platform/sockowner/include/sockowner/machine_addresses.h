// Whether an address is one of this machine's: where a connection to it would be received
// here, by whoever listens on its port.
#pragma once

#include "sockowner/socket_owner.h"

// Loopback, unspecified (a connection to it goes to loopback), or the address of one of this
// machine's network interfaces, read anew at every call.
bool IsThisMachine(const SocketAddress& address);
