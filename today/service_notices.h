// Why the items' pages do not come: while the Today screen runs, a page service that refuses
// connections or has not answered for a minute is said once on standard error, with its
// address and how the services are started, and said again once it answers.
#pragma once

#include <string>

#include "urlmon/host.h"

// The line said for a change of a page service's reach (the server as "host:port").
std::string DescribeServiceReach(const std::string& server, ServerReach reach);

// Says the changes on standard error from construction to destruction.
class ServiceNotices {
 public:
  ServiceNotices();
  ~ServiceNotices();
  ServiceNotices(const ServiceNotices&) = delete;
  ServiceNotices& operator=(const ServiceNotices&) = delete;
};
