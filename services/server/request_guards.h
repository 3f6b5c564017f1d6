// What the services answer only to the ticker and its tests on this machine: requests named
// for the services' own address, and no request that a web page made.
#pragma once

#include <string>
#include <string_view>

#include "page_request.h"

// Whether a Host header names the services as a client on this machine does: 127.0.0.1,
// localhost or [::1] with the services' port (the port may be left out only when it is 80).
// Any other name may be one that a web page had pointed at 127.0.0.1 (DNS rebinding).
bool IsOwnHost(std::string_view host, int port);

// Whether a browser sent the request for a web page: it carries an Origin, or a
// Sec-Fetch-Site other than "none" (typed by the person) or "same-origin". Such a page must
// not make the services do anything, not even fetch a quote upstream.
bool IsFromWebPage(const PageRequest& request);

// Whether a request carries anything browsers add: an Origin, or any of the Sec-Fetch-*
// headers. The ticker and the tests send neither; control requests must not.
bool IsFromBrowser(const PageRequest& request);

// Text from a request as a log line shows it: control characters, DEL and bytes above
// ASCII as \xNN (and the backslash as \\), so that it cannot write to the terminal.
std::string EscapeForLog(std::string_view text);
