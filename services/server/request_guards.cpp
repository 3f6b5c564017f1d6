/*
 * Decides from a request's headers whether it is addressed to this server and whether a browser
 * sent it, and makes request text printable for logs. The functions keep no state, and names and
 * values are compared without regard to case.
 */
#include "request_guards.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

bool EqualsNoCase(std::string_view a, std::string_view b) { return a.size() == b.size() && StartsWithNoCase(a, b); }

}  // namespace

bool IsOwnHost(std::string_view host, int port) {
  const std::string suffix = ":" + std::to_string(port);
  for (const std::string_view name : {"127.0.0.1", "localhost", "[::1]"}) {
    if (host.size() == name.size() && StartsWithNoCase(host, name)) return port == 80;
    if (host.size() == name.size() + suffix.size() && StartsWithNoCase(host, name) &&
        host.substr(name.size()) == suffix)
      return true;
  }
  return false;
}

bool IsFromWebPage(const PageRequest& request) {
  // The header's presence decides, whatever its value; "null" counts too.
  if (HasHeader(request, "Origin")) return true;
  if (!HasHeader(request, "Sec-Fetch-Site")) return false;
  const std::string site = HeaderValue(request, "Sec-Fetch-Site");
  return !EqualsNoCase(site, "none") && !EqualsNoCase(site, "same-origin");
}

bool IsFromBrowser(const PageRequest& request) {
  return HasHeader(request, "Origin") ||
         std::any_of(request.headers.begin(), request.headers.end(),
                     [](const auto& header) { return StartsWithNoCase(header.first, "Sec-Fetch-"); });
}

std::string EscapeForLog(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Doubled so that a backslash sent by the client cannot be mistaken for the start of an
    // escape.
    if (byte == '\\') {
      shown += "\\\\";
    } else if (byte < 0x20 || byte >= 0x7F) {
      // Room for four characters, such as \x1B, and the terminating null.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      shown += escaped;
    } else {
      shown += c;
    }
  }
  return shown;
}
