// What the services answer only to the ticker and its tests on this machine: requests named
// for the services' own address, and control requests that no web page can make.
#pragma once

#include <httplib.h>

#include <string_view>

// Whether a Host header names the services as a client on this machine does: 127.0.0.1,
// localhost or [::1] with the services' port (the port may be left out only when it is 80).
// Any other name may be one that a web page had pointed at 127.0.0.1 (DNS rebinding).
bool IsOwnHost(std::string_view host, int port);

// Whether a request carries what browsers add to the requests of web pages: an Origin, or any
// of the Sec-Fetch-* headers. The ticker and the tests send neither.
bool IsFromBrowser(const httplib::Request& request);
