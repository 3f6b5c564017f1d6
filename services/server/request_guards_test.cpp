// Which requests the services take for their own: by the Host they name, and whether a
// browser sent them for a web page.
#include <gtest/gtest.h>

#include "request_guards.h"

namespace {

TEST(RequestGuards, OnlyTheServicesOwnNamesWithTheirPortAreTheirHost) {
  const struct {
    const char* host;
    int port;
    bool own;
  } cases[] = {
      {"127.0.0.1:8650", 8650, true},
      {"localhost:8650", 8650, true},
      {"LocalHost:8650", 8650, true},
      {"[::1]:8650", 8650, true},
      {"127.0.0.1", 80, true},
      {"127.0.0.1:80", 80, true},
      {"127.0.0.1", 8650, false},
      {"localhost", 8650, false},
      {"127.0.0.1:8651", 8650, false},
      {"127.0.0.1:86500", 8650, false},
      {"evil.example:8650", 8650, false},
      {"127.0.0.1.evil.example:8650", 8650, false},
      {"localhost.evil.example:8650", 8650, false},
      {"sub.localhost:8650", 8650, false},
      {"[::1]", 8650, false},
      {"127.0.0.2:8650", 8650, false},
      {"", 8650, false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsOwnHost(c.host, c.port), c.own) << c.host << " on " << c.port;
}

TEST(RequestGuards, ARequestWithAnOriginOrFetchMetadataComesFromABrowser) {
  const struct {
    httplib::Headers headers;
    bool browser;
  } cases[] = {
      {{}, false},
      {{{"Host", "127.0.0.1:8650"}, {"User-Agent", "glimLine"}, {"Content-Type", "text/plain"}}, false},
      {{{"Origin", "https://evil.example"}}, true},
      {{{"origin", "null"}}, true},
      {{{"Sec-Fetch-Site", "cross-site"}}, true},
      {{{"sec-fetch-mode", "no-cors"}}, true},
      {{{"Sec-Fetch-Dest", "image"}}, true},
  };
  for (const auto& c : cases) {
    httplib::Request request;
    request.headers = c.headers;
    EXPECT_EQ(IsFromBrowser(request), c.browser) << (c.headers.empty() ? "" : c.headers.begin()->first);
  }
}

}  // namespace
