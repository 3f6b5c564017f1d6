#include "request_guards.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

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

bool IsFromBrowser(const httplib::Request& request) {
  return request.has_header("Origin") ||
         std::any_of(request.headers.begin(), request.headers.end(),
                     [](const auto& header) { return StartsWithNoCase(header.first, "Sec-Fetch-"); });
}
