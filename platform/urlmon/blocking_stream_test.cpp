#include <gtest/gtest.h>

#include <QTimer>

#include <chrono>
#include <thread>

#include "coredll/host.h"
#include "fault_cases.h"
#include "test_server.h"
#include "urlmon/host.h"
#include "urlmon/test_hooks.h"
#include "urlmon/urlmon.h"

namespace {

// Reads a stream to its end the way the story fetch does, in 4,096-byte requests.
std::string ReadAll(IStream* stream, HRESULT* endResult) {
  std::string body;
  char chunk[4096];
  for (;;) {
    ULONG read = 0;
    const HRESULT result = stream->Read(chunk, sizeof chunk, &read);
    body.append(chunk, read);
    if (result != S_OK) {
      *endResult = result;
      EXPECT_EQ(read, 0u) << "the end is reported without bytes";
      return body;
    }
  }
}

TEST(URLOpenBlockingStreamW, ReturnsAStreamOverTheWholeBody) {
  TestServer server;
  struct Case {
    std::string path;
    std::string page;
  };
  const Case cases[] = {
      {"/small", TestServer::SmallPage()},    {"/large", TestServer::LargePage()},
      {"/chunks", TestServer::ChunkedPage()}, {"/redirect", TestServer::SmallPage()},
      {"/headers", "no-cache|no-cache"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    IStream* stream = nullptr;
    ASSERT_EQ(URLOpenBlockingStreamW(nullptr, server.Address(c.path).c_str(), &stream, 0, nullptr), S_OK);
    ASSERT_NE(stream, nullptr);
    HRESULT endResult = S_OK;
    EXPECT_EQ(ReadAll(stream, &endResult), c.page);
    EXPECT_EQ(endResult, S_FALSE);
    EXPECT_EQ(stream->Release(), 0u);
  }
}

TEST(URLOpenBlockingStreamW, FailsWithoutAStream) {
  TestServer server;
  struct Case {
    std::u16string address;
    HRESULT expected;
  };
  const Case cases[] = {
      {u"ftp://127.0.0.1/small", INET_E_UNKNOWN_PROTOCOL},
      {u"not an address", INET_E_INVALID_URL},
      {server.Address("/missing"), INET_E_OBJECT_NOT_FOUND},
      {server.Address("/failing"), INET_E_DOWNLOAD_FAILURE},
      {server.Address("/reset"), INET_E_DOWNLOAD_FAILURE},
      {server.Address("/reset-chunked"), INET_E_DOWNLOAD_FAILURE},
      {server.Address("/redirect-loop"), INET_E_REDIRECT_FAILED},
      {ClosedPortAddress(), INET_E_CANNOT_CONNECT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.address.begin(), c.address.end()));
    IStream* stream = reinterpret_cast<IStream*>(&server);
    EXPECT_EQ(URLOpenBlockingStreamW(nullptr, c.address.c_str(), &stream, 0, nullptr), c.expected);
    EXPECT_EQ(stream, nullptr);
  }
  EXPECT_EQ(URLOpenBlockingStreamW(nullptr, server.Address("/small").c_str(), nullptr, 0, nullptr), E_INVALIDARG);
}

TEST(URLOpenBlockingStreamW, GivesUpOnAServerThatNeverAnswers) {
  TestServer server;
  DownloadTimeouts timeouts;
  timeouts.blockingTotal = 300;
  SetDownloadTimeouts(timeouts);
  IStream* stream = nullptr;
  const HRESULT result = URLOpenBlockingStreamW(nullptr, server.Address("/hang").c_str(), &stream, 0, nullptr);
  SetDownloadTimeouts({});
  EXPECT_EQ(result, INET_E_CONNECTION_TIMEOUT);
  EXPECT_EQ(stream, nullptr);
}

// A host that stops does not wait for a fetch from a server that never answers: the fetch
// ends with E_ABORT (here well before its 15-second limit, which would give a time-out).
TEST(URLOpenBlockingStreamW, AStopEndsTheFetchNowWaiting) {
  TestServer server;
  // A stop that came while no fetch waited is not for the next one.
  for (int i = 0; i < 2; ++i) {
    IStream* before = nullptr;
    ASSERT_EQ(URLOpenBlockingStreamW(nullptr, server.Address("/small").c_str(), &before, 0, nullptr), S_OK) << i;
    before->Release();
    AbortBlockingFetch();
  }
  std::thread stop([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    AbortBlockingFetch();
  });
  IStream* stream = nullptr;
  const HRESULT result = URLOpenBlockingStreamW(nullptr, server.Address("/hang").c_str(), &stream, 0, nullptr);
  stop.join();
  EXPECT_EQ(result, E_ABORT);
  EXPECT_EQ(stream, nullptr);
}

// Every misbehaving server, and every one that cannot be reached, gives an answer within
// the time limit, with at most the first 64 KB of a body; once the server is well again it
// is served.
TEST(URLOpenBlockingStreamW, EveryFaultEndsWithinItsBoundAndTheHealedServerIsServed) {
  TestServer server;
  RunFaultMatrix(
      server, [](const FaultCase& c) { return c.blocking.limit; },
      [](const FaultCase& c, const std::u16string& address) {
        IStream* stream = nullptr;
        EXPECT_EQ(URLOpenBlockingStreamW(nullptr, address.c_str(), &stream, 0, nullptr), c.blocking.result);
        if (c.blocking.result != S_OK) {
          EXPECT_EQ(stream, nullptr);
          return;
        }
        ASSERT_NE(stream, nullptr);
        HRESULT endResult = S_OK;
        const std::string body = ReadAll(stream, &endResult);
        EXPECT_EQ(body.size(), c.blocking.bodyBytes);
        if (c.fault == ServerFault::LargePage) {
          EXPECT_TRUE(body == TestServer::BigPage().substr(0, c.blocking.bodyBytes)) << "the body's beginning differs";
        }
        EXPECT_EQ(endResult, S_FALSE);
        stream->Release();
      },
      [&] {
        IStream* stream = nullptr;
        ASSERT_EQ(URLOpenBlockingStreamW(nullptr, server.Address("/small").c_str(), &stream, 0, nullptr), S_OK);
        HRESULT endResult = S_OK;
        EXPECT_EQ(ReadAll(stream, &endResult), TestServer::SmallPage());
        stream->Release();
      });
}

// While it waits, the calling thread runs no timer and no download callback of its own.
TEST(URLOpenBlockingStreamW, DeliversNoEventOfTheCallingThreadWhileItWaits) {
  TestServer server;
  bool timerFired = false;
  QTimer::singleShot(0, [&] { timerFired = true; });
  RecordingCallback pull;
  ASSERT_EQ(URLOpenPullStreamW(nullptr, server.Address("/small").c_str(), 0, &pull), S_OK);

  IStream* stream = nullptr;
  ASSERT_EQ(URLOpenBlockingStreamW(nullptr, server.Address("/slow").c_str(), &stream, 0, nullptr), S_OK);
  EXPECT_FALSE(timerFired);
  EXPECT_TRUE(pull.events.empty());
  stream->Release();

  EXPECT_TRUE(PumpMessagesUntil([&] { return timerFired && pull.CountOf(BindEvent::Stop) == 1; }, 10000));
}

}  // namespace
