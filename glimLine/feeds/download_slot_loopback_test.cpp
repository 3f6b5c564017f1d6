// Pages of every shape fetched into a slot from a real HTTP server on loopback.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "coredll/host.h"
#include "feeds/download_slot.h"
#include "testing/loopback_server.h"

namespace {
// Serves one route per page shape; they are all registered before the server starts. A test calls
// Fetch, which resets the slot and starts the binding, and then pumps messages until the slot
// completes or the wait ends.
class SlotDownload : public ::testing::Test {
 protected:
  LoopbackServer server;
  DownloadSlot slot;

  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    server.server.Get("/exact", [](const httplib::Request&, httplib::Response& r) {
      r.set_content(std::string(10240, 'e'), "text/plain");
    });
    server.server.Get("/large", [](const httplib::Request&, httplib::Response& r) {
      r.set_content(std::string(50 * 1024, 'L'), "text/plain");
    });
    // The explicit length of 12 keeps the embedded zero byte and the six characters after it;
    // without it the string would end at "Temp:".
    server.server.Get("/zero", [](const httplib::Request&, httplib::Response& r) {
      r.set_content(std::string("Temp:\0 after", 12), "text/plain");
    });
    // The offset is the number of bytes already sent, so the provider writes four pieces of ten
    // bytes, pausing before each, and finishes at 40.
    server.server.Get("/trickle", [](const httplib::Request&, httplib::Response& r) {
      r.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
        if (offset >= 40) {
          sink.done();
          return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        sink.write("0123456789", 10);
        return true;
      });
    });
    server.server.Get("/reset", [](const httplib::Request&, httplib::Response& r) {
      // Announces 5,000 bytes but delivers 12, so the client can tell that the page is incomplete.
      r.set_content_provider(5000, "text/plain", [](size_t offset, size_t, httplib::DataSink& sink) {
        if (offset > 0) return false;  // the connection breaks after the first bytes
        sink.write("partial page", 12);
        return true;
      });
    });
    // The body looks like a real quote page, so an error page mistaken for content would have
    // something to parse.
    server.server.Get("/404", [](const httplib::Request&, httplib::Response& r) {
      r.status = 404;
      r.set_content("Last: 1 Chg: 1", "text/plain");
    });
    server.server.Get("/500", [](const httplib::Request&, httplib::Response& r) {
      r.status = 500;
      r.set_content("error", "text/plain");
    });
    server.Start();
  }
  void TearDown() override { CoUninitialize(); }

  void Fetch(const std::string& path) {
    ResetSlot(slot);
    // S_OK means only that the download was accepted; its outcome shows later in the slot. A
    // failed assertion here leaves Fetch but not the calling test.
    ASSERT_EQ(URLOpenPullStreamW(nullptr, server.Url(path).c_str(), 0, &slot), S_OK);
  }
  bool WaitComplete() {
    return PumpMessagesUntil([&] { return slot.complete == 1; }, 10000);
  }
};
}  // namespace

// All 10,240 bytes are read, but the last character gives up its place to the terminator.
TEST_F(SlotDownload, PageOfExactly10240BytesKeeps10239Characters) {
  Fetch("/exact");
  ASSERT_TRUE(WaitComplete());
  EXPECT_EQ(slot.status, S_OK);
  EXPECT_EQ(slot.received, 10240u);
  EXPECT_EQ(std::strlen(slot.buffer), 10239u);
}

// The page has 51,200 bytes, so completion has to come from the limit and not from the end of the
// data.
TEST_F(SlotDownload, LongPageIsCutAndCompleteAt10240Bytes) {
  Fetch("/large");
  ASSERT_TRUE(WaitComplete());
  EXPECT_EQ(slot.received, 10240u);
  EXPECT_EQ(std::strlen(slot.buffer), 10239u);
  EXPECT_EQ(slot.buffer[0], 'L');
}

TEST_F(SlotDownload, PageInManySmallChunksWithPausesArrivesWhole) {
  Fetch("/trickle");
  ASSERT_TRUE(WaitComplete());
  EXPECT_STREQ(slot.buffer, "0123456789012345678901234567890123456789");
  EXPECT_EQ(slot.received, 40u);
}

TEST_F(SlotDownload, TextEndsAtAZeroByteButEveryByteCounts) {
  Fetch("/zero");
  ASSERT_TRUE(WaitComplete());
  EXPECT_STREQ(slot.buffer, "Temp:");
  EXPECT_EQ(slot.received, 12u);
}

TEST_F(SlotDownload, FailuresAfterAcceptanceLeaveTheSlotInFlight) {
  std::u16string refused;
  {
    LoopbackServer closed;
    closed.Start();
    refused = closed.Url("/");
  }  // the server is gone: its port refuses connections
  for (const std::u16string& url : {server.Url("/404"), server.Url("/500"), server.Url("/reset"), refused}) {
    SCOPED_TRACE(std::string(url.begin(), url.end()));
    ResetSlot(slot);
    ASSERT_EQ(URLOpenPullStreamW(nullptr, url.c_str(), 0, &slot), S_OK);
    // There is no completion to wait for, so the test pumps for a fixed time and then checks that
    // nothing changed. An error status, a broken transfer and a refused connection all look the
    // same in the slot: still pending.
    PumpMessages(500);
    EXPECT_EQ(slot.complete, 0);
    EXPECT_EQ(slot.status, E_PENDING);
  }
}
