// The services running in the test process on a free port, with a clock the test sets, and
// what the tests read of their pages.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "demo_content.h"
#include "page_server.h"

// 2026-03-10 00:00:00 UTC, a Tuesday.
constexpr std::int64_t TEST_MIDNIGHT = 1773100800;

// The options of services on the demonstration content of a seed.
inline ServiceOptions DemoOptions(std::uint64_t seed = 1, const std::string& storyEnd = STAND_IN_STORY_END_SENTENCE) {
  ServiceOptions options;
  options.content = std::make_shared<DemoContent>(seed);
  options.storyEndSentence = storyEnd;
  return options;
}

struct RunningServices {
  explicit RunningServices(std::uint64_t seed = 1, const std::string& storyEnd = STAND_IN_STORY_END_SENTENCE)
      : RunningServices(DemoOptions(seed, storyEnd)) {}
  // Without a clock of their own, the options take the test's `now`.
  explicit RunningServices(ServiceOptions options) : server(WithClock(std::move(options)), 0), port(server.Port()) {}

  httplib::Result Fetch(const std::string& target) const {
    httplib::Client client("127.0.0.1", port);
    return client.Get(target.c_str());
  }

  // The body of a page that must answer 200.
  std::string Page(const std::string& target) const {
    const httplib::Result result = Fetch(target);
    EXPECT_TRUE(result) << target;
    if (!result) return {};
    EXPECT_EQ(result->status, 200) << target;
    return result->body;
  }

  ServiceOptions WithClock(ServiceOptions options) {
    if (!options.clock) options.clock = [this] { return now.load(); };
    return options;
  }

  std::atomic<std::int64_t> now{TEST_MIDNIGHT + 12 * 3600};
  PageServer server;
  const int port;
};

// The number the ticker reads `skip` bytes after the start of `marker`; NaN without the marker.
inline double NumberAfter(const std::string& page, const std::string& marker, std::size_t skip) {
  const auto at = page.find(marker);
  if (at == std::string::npos) return std::nan("");
  return std::atof(page.c_str() + at + skip);
}

struct Span {
  std::size_t begin;  // just after the begin marker
  std::size_t end;    // start of the end marker
};

// Every text between a begin marker and the next end marker, walked as the ticker walks.
inline std::vector<Span> FindItems(const std::string& page, const std::string& begin, const std::string& end) {
  std::vector<Span> items;
  for (auto at = page.find(begin); at != std::string::npos;) {
    const auto close = page.find(end, at + begin.size());
    if (close == std::string::npos) break;
    items.push_back({at + begin.size(), close});
    at = page.find(begin, close + end.size());
  }
  return items;
}

// The headlines of a headline page of news service 1 or 2, between the ticker's markers.
inline std::vector<Span> FindHeadlines(const std::string& page, int service) {
  return service == 1 ? FindItems(page, "browser=null\">", "</a><br/>") : FindItems(page, "title=\"OK\">", "</option>");
}

// The story as the ticker cuts it from a story page; empty if a marker is missing.
inline std::string CutStory(int service, const std::string& page, const std::string& endSentence) {
  if (service == 2) {
    const auto paragraph = page.find("<p align=\"left\">");
    if (paragraph == std::string::npos) return {};
    const auto end = page.find(endSentence, paragraph);
    if (end == std::string::npos || end < paragraph + 18) return {};
    return page.substr(paragraph + 18, end - paragraph - 18);
  }
  const auto begin = page.find("<br/><br/>");
  if (begin == std::string::npos) return {};
  const auto end = page.find("<br/>", begin + 10);
  if (end == std::string::npos) return {};
  return page.substr(begin + 10, end - begin - 10);
}
