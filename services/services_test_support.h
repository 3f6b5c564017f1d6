// A stand-in server running in the test process on a free port, with a clock the test sets.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "page_server.h"

// 2026-03-10 00:00:00 UTC, a Tuesday.
constexpr std::int64_t TEST_MIDNIGHT = 1773100800;

struct RunningServices {
  explicit RunningServices(std::uint64_t seed = 1, const std::string& storyEnd = STAND_IN_STORY_END_SENTENCE,
                           std::shared_ptr<ContentSource> content = nullptr)
      : server(ServiceOptions{seed, storyEnd, [this] { return now.load(); }, false, std::move(content)}, 0),
        port(server.Port()) {}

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
