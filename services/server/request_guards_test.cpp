// Which requests the services take for their own: by the Host they name, and whether a
// browser sent them for a web page.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "request_guards.h"

namespace {

// The refused hosts include near misses: one digit too many in the port, an own name continued
// into a foreign domain, a subdomain of localhost, and a neighbouring loopback address. A name
// without a port passes only in the case for port 80.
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

TEST(RequestGuards, ARequestWithAnOriginOrCrossSiteFetchMetadataComesFromAWebPage) {
  using Headers = std::vector<std::pair<std::string, std::string>>;
  // The two flags differ in the last four cases: fetch metadata that does not point to another
  // site is accepted for pages, yet still marks the sender as a browser.
  const struct {
    Headers headers;
    bool webPage;  // refused on every path
    bool browser;  // refused on the control paths
  } cases[] = {
      {{}, false, false},
      {{{"Host", "127.0.0.1:8650"}, {"User-Agent", "glimLine"}, {"Content-Type", "text/plain"}}, false, false},
      {{{"Origin", "https://evil.example"}}, true, true},
      {{{"origin", "null"}}, true, true},
      {{{"Sec-Fetch-Site", "cross-site"}}, true, true},
      {{{"sec-fetch-site", "same-site"}}, true, true},
      {{{"Sec-Fetch-Site", "none"}}, false, true},
      {{{"Sec-Fetch-Site", "same-origin"}}, false, true},
      {{{"sec-fetch-mode", "no-cors"}}, false, true},
      {{{"Sec-Fetch-Dest", "image"}}, false, true},
  };
  for (const auto& c : cases) {
    const PageRequest request = MakePageRequest("GET", "/", c.headers);
    // Only labels a failure, with the first header of the case; the empty case has none to take.
    const std::string shown = c.headers.empty() ? "" : c.headers.front().first + ": " + c.headers.front().second;
    EXPECT_EQ(IsFromWebPage(request), c.webPage) << shown;
    EXPECT_EQ(IsFromBrowser(request), c.browser) << shown;
  }
}

TEST(RequestGuards, TheLogShowsControlCharactersAndOtherBytesEscaped) {
  EXPECT_EQ(EscapeForLog("/pda/pda_5dy.asp?thisZip=10001"), "/pda/pda_5dy.asp?thisZip=10001");
  EXPECT_EQ(EscapeForLog("a\\b"), "a\\\\b");
  // The length of 10 counts the raw bytes. Printable "[2J" stays as it is while the escape byte
  // before it becomes \x1B, which leaves the sequence without effect on a terminal.
  EXPECT_EQ(EscapeForLog(std::string("/\x1b[2J\x07\r\n\x7f\xe9", 10)), "/\\x1B[2J\\x07\\x0D\\x0A\\x7F\\xE9");
}

TEST(PageRequests, TheQueryIsSplitAndDecodedAsFormsSendIt) {
  // One query holds the edge cases: an encoded colon, a plus for a space, a name without "=", a
  // value without a name, an invalid escape and a repeated name, of which the first value counts.
  const PageRequest request = MakePageRequest("GET", "/a%20b/c?symb=US%3AIBM&x=1+2&flag&=v&bad=%zz&symb=other");
  EXPECT_EQ(request.path, "/a b/c");
  EXPECT_EQ(ParamValue(request, "symb"), "US:IBM");
  EXPECT_EQ(ParamValue(request, "x"), "1 2");
  EXPECT_TRUE(HasParam(request, "flag"));
  EXPECT_EQ(ParamValue(request, "flag"), "");
  // An escape without two hex digits is kept literally instead of failing the request.
  EXPECT_EQ(ParamValue(request, "bad"), "%zz");
  EXPECT_FALSE(HasParam(request, "missing"));
  // The same holds for an escape cut off by the end of the text.
  EXPECT_EQ(MakePageRequest("GET", "/%4").path, "/%4");
}

}  // namespace
