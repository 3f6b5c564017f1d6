/*
 * Puts a change in a page service's reach into words and prints it on standard error. Constructing
 * a ServiceNotices registers SayServiceReach as the observer, and destroying it sets the observer
 * to null. Nothing here remembers what was said, so each call of the observer prints one line.
 */
#include "service_notices.h"

#include <cstdio>

namespace {

constexpr const char* HOW_SERVICES_START =
    "the strip shows \"Connecting....\" until one does. The page services are started with glimline-services "
    "(glimline-services --live for live content) or, where they are installed, with "
    "systemctl --user enable --now glimline-services";

void SayServiceReach(const char* server, ServerReach reach) {
  std::fprintf(stderr, "%s\n", DescribeServiceReach(server, reach).c_str());
}

}  // namespace

std::string DescribeServiceReach(const std::string& server, ServerReach reach) {
  const std::string prefix = "glimline-today: ";
  switch (reach) {
    case ServerReach::Refused:
      return prefix + "no page service answers at " + server + " (the connection is refused); " + HOW_SERVICES_START;
    case ServerReach::Silent:
      return prefix + "the page service at " + server + " has not answered for a minute; " + HOW_SERVICES_START;
    case ServerReach::Answering:
      return prefix + "the page service at " + server + " answers again";
  }
  // Reached only by a value outside the three cases, which gives an empty text.
  return {};
}

ServiceNotices::ServiceNotices() { SetServerReachObserver(SayServiceReach); }

ServiceNotices::~ServiceNotices() { SetServerReachObserver(nullptr); }
