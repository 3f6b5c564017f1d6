#include <gtest/gtest.h>

#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>

#include "coredll/host.h"
#include "fault_cases.h"
#include "test_server.h"
#include "urlmon/test_hooks.h"
#include "urlmon/urlmon.h"

namespace {

constexpr DWORD deadline = 10000;

std::vector<BindEvent> DataEvents(const RecordingCallback& callback) {
  std::vector<BindEvent> data;
  for (const BindEvent& event : callback.events) {
    if (event.kind == BindEvent::Data) data.push_back(event);
  }
  return data;
}

// Starts a binding and checks that nothing is delivered inside the call, then waits for
// the given number of OnStopBinding calls.
void Bind(const std::u16string& address, RecordingCallback& callback, int stops = 1) {
  ASSERT_EQ(URLOpenPullStreamW(nullptr, address.c_str(), 0, &callback), S_OK);
  ASSERT_TRUE(callback.events.empty());
  ASSERT_TRUE(PumpMessagesUntil([&] { return callback.CountOf(BindEvent::Stop) == stops; }, deadline));
}

// The order of one successful binding: start, bind info, data notifications with the
// first-data flag on the first only and the last-data flag on the last only, growing
// totals up to the page size, then OnStopBinding(S_OK).
void ExpectDelivered(const RecordingCallback& callback, const std::string& page) {
  const std::vector<BindEvent>& events = callback.events;
  ASSERT_GE(events.size(), 4u);
  EXPECT_EQ(events[0].kind, BindEvent::Start);
  EXPECT_EQ(events[1].kind, BindEvent::BindInfo);
  EXPECT_EQ(events.back().kind, BindEvent::Stop);
  EXPECT_EQ(events.back().result, S_OK);
  const std::vector<BindEvent> data = DataEvents(callback);
  ASSERT_EQ(data.size(), events.size() - 3);
  DWORD previousTotal = 0;
  for (size_t i = 0; i < data.size(); ++i) {
    const bool first = i == 0, last = i + 1 == data.size();
    EXPECT_EQ((data[i].flags & BSCF_FIRSTDATANOTIFICATION) != 0, first) << "notification " << i;
    EXPECT_EQ((data[i].flags & BSCF_LASTDATANOTIFICATION) != 0, last) << "notification " << i;
    EXPECT_GE(data[i].total, previousTotal);
    EXPECT_EQ(data[i].emptyRead, S_OK) << "a read of nothing succeeds, also at the end of the data";
    previousTotal = data[i].total;
  }
  EXPECT_EQ(data.back().total, page.size());
  EXPECT_EQ(callback.references, 1u);
}

TEST(URLOpenPullStreamW, RefusesAtOnceWithoutCallingBack) {
  struct Case {
    const char16_t* address;
    bool withCallback;
    HRESULT expected;
  };
  const Case cases[] = {
      {u"http://127.0.0.1:9/small", false, E_INVALIDARG},
      {nullptr, true, E_INVALIDARG},
      {u"ftp://127.0.0.1/small", true, INET_E_UNKNOWN_PROTOCOL},
      {u"file:///etc/hostname", true, INET_E_UNKNOWN_PROTOCOL},
      {u"127.0.0.1/small", true, INET_E_INVALID_URL},
      {u"not an address", true, INET_E_INVALID_URL},
      {u"http://", true, INET_E_INVALID_URL},
      {u"http://exa mple.com/", true, INET_E_INVALID_URL},
  };
  RecordingCallback callback;
  for (const Case& c : cases) {
    EXPECT_EQ(URLOpenPullStreamW(nullptr, c.address, 0, c.withCallback ? &callback : nullptr), c.expected)
        << (c.address ? std::string(c.address, c.address + std::char_traits<char16_t>::length(c.address)) : "null");
  }
  PumpMessages(100);
  EXPECT_TRUE(callback.events.empty());
  EXPECT_EQ(callback.references, 1u);
}

TEST(URLOpenPullStreamW, DeliversWholePagesThroughTheStream) {
  TestServer server;
  struct Case {
    std::string path;
    std::string page;
  };
  const Case cases[] = {
      {"/small", TestServer::SmallPage()},    {"/large", TestServer::LargePage()},
      {"/chunks", TestServer::ChunkedPage()}, {"/pieces", TestServer::ChunkedPage()},
      {"/redirect", TestServer::SmallPage()}, {"/headers", "no-cache|no-cache"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    RecordingCallback callback;
    Bind(server.Address(c.path), callback);
    ExpectDelivered(callback, c.page);
    EXPECT_EQ(callback.body, c.page);
    // Every notification was read empty: more to come, or the end on the last one.
    const std::vector<BindEvent> data = DataEvents(callback);
    for (size_t i = 0; i + 1 < data.size(); ++i) EXPECT_EQ(data[i].result, E_PENDING);
    EXPECT_EQ(data.back().result, S_FALSE);
    if (c.path == "/small") {
      EXPECT_EQ(data.size(), 1u) << "a body that came at once makes one notification with both flags";
    }
    if (c.path == "/chunks" || c.path == "/pieces") {
      EXPECT_GT(data.size(), 1u) << "a page sent in pieces arrives in pieces";
    }
  }
}

TEST(URLOpenPullStreamW, BytesLeftUnreadAreOfferedAgainByTheNextNotification) {
  TestServer server;
  RecordingCallback callback;
  callback.readLimit = 5;
  Bind(server.Address("/pieces"), callback);
  ExpectDelivered(callback, TestServer::ChunkedPage());
  ASSERT_LT(callback.body.size(), TestServer::ChunkedPage().size());
  EXPECT_EQ(callback.body, TestServer::ChunkedPage().substr(0, callback.body.size()));
  EXPECT_EQ(DataEvents(callback).back().result, S_OK) << "the last read left bytes behind";
}

TEST(URLOpenPullStreamW, FailedBindingsStopWithAFailureAndNoLastData) {
  TestServer server;
  struct Case {
    std::u16string address;
    HRESULT expected;
    bool dataAllowed;  // bytes of a transfer that broke midway may have been offered
  };
  const Case cases[] = {
      {server.Address("/missing"), INET_E_OBJECT_NOT_FOUND, false},
      {server.Address("/failing"), INET_E_DOWNLOAD_FAILURE, false},
      {ClosedPortAddress(), INET_E_CANNOT_CONNECT, false},
      {server.Address("/reset"), INET_E_DOWNLOAD_FAILURE, true},
      {server.Address("/reset-chunked"), INET_E_DOWNLOAD_FAILURE, true},
      {server.Address("/redirect-loop"), INET_E_REDIRECT_FAILED, false},
      {server.Address("/redirect-ftp"), INET_E_REDIRECT_FAILED, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.address.begin(), c.address.end()));
    RecordingCallback callback;
    Bind(c.address, callback);
    ASSERT_GE(callback.events.size(), 3u);
    EXPECT_EQ(callback.events[0].kind, BindEvent::Start);
    EXPECT_EQ(callback.events[1].kind, BindEvent::BindInfo);
    EXPECT_EQ(callback.events.back().kind, BindEvent::Stop);
    EXPECT_EQ(callback.events.back().result, c.expected);
    for (const BindEvent& event : DataEvents(callback)) EXPECT_EQ(event.flags & BSCF_LASTDATANOTIFICATION, 0u);
    if (!c.dataAllowed) {
      EXPECT_TRUE(callback.body.empty()) << callback.body;
    }
    EXPECT_EQ(callback.references, 1u);
  }
}

// A callback that starts a new binding hears nothing more of its earlier one: no late
// notification of an old page reaches it once it asked for a new one.
TEST(URLOpenPullStreamW, ANewBindingOfACallbackEndsItsEarlierOne) {
  TestServer server;
  RecordingCallback callback;
  ASSERT_EQ(URLOpenPullStreamW(nullptr, server.Address("/pieces").c_str(), 0, &callback), S_OK);
  ASSERT_TRUE(PumpMessagesUntil([&] { return callback.CountOf(BindEvent::Data) > 0; }, deadline));
  callback.events.clear();
  callback.body.clear();
  Bind(server.Address("/small"), callback);
  PumpMessages(500);  // the earlier page would have gone on meanwhile
  ExpectDelivered(callback, TestServer::SmallPage());
  EXPECT_EQ(callback.body, TestServer::SmallPage());
  EXPECT_EQ(callback.CountOf(BindEvent::Stop), 1);

  // One that has not started yet is dropped before it calls back at all.
  RecordingCallback quick;
  ASSERT_EQ(URLOpenPullStreamW(nullptr, server.Address("/hang").c_str(), 0, &quick), S_OK);
  Bind(server.Address("/small"), quick);
  ExpectDelivered(quick, TestServer::SmallPage());
}

// Hung downloads of one host do not keep a new request to it from going out, and each of
// them ends when no byte came for the idle time.
TEST(URLOpenPullStreamW, ANewRequestReachesTheServerHoweverManyDownloadsHang) {
  TestServer server;
  DownloadTimeouts timeouts;
  timeouts.idle = 3000;
  SetDownloadTimeouts(timeouts);
  std::vector<RecordingCallback> hanging(20);
  for (RecordingCallback& callback : hanging)
    ASSERT_EQ(URLOpenPullStreamW(nullptr, server.Address("/hang").c_str(), 0, &callback), S_OK);
  PumpMessages(200);
  RecordingCallback fresh;
  Bind(server.Address("/small"), fresh);
  ExpectDelivered(fresh, TestServer::SmallPage());
  for (const RecordingCallback& callback : hanging) EXPECT_EQ(callback.CountOf(BindEvent::Stop), 0);

  const auto allStopped = [&] {
    return std::all_of(hanging.begin(), hanging.end(),
                       [](const RecordingCallback& callback) { return callback.CountOf(BindEvent::Stop) == 1; });
  };
  EXPECT_TRUE(PumpMessagesUntil(allStopped, deadline));
  SetDownloadTimeouts({});
  for (const RecordingCallback& callback : hanging) {
    ASSERT_FALSE(callback.events.empty());
    EXPECT_EQ(callback.events.back().result, INET_E_CONNECTION_TIMEOUT);
    EXPECT_EQ(callback.references, 1u);
  }
}

// Every misbehaving server, and every one that cannot be reached, ends the binding within
// its time limit with memory bounded; once the server is well again it is served.
TEST(URLOpenPullStreamW, EveryFaultEndsWithinItsBoundAndTheHealedServerIsServed) {
  TestServer server;
  RunFaultMatrix(
      server, [](const FaultCase& c) { return c.pull.limit; },
      [](const FaultCase& c, const std::u16string& address) {
        RecordingCallback callback;
        callback.keepBody = c.fault != ServerFault::EndlessBody;
        ASSERT_EQ(URLOpenPullStreamW(nullptr, address.c_str(), 0, &callback), S_OK);
        ASSERT_TRUE(PumpMessagesUntil([&] { return callback.CountOf(BindEvent::Stop) == 1; }, deadline));
        EXPECT_EQ(callback.events.back().result, c.pull.result);
        if (c.pull.result == S_OK) {
          EXPECT_TRUE(callback.body == TestServer::BigPage()) << callback.body.size() << " bytes came";
        } else {
          for (const BindEvent& event : DataEvents(callback)) EXPECT_EQ(event.flags & BSCF_LASTDATANOTIFICATION, 0u);
        }
        EXPECT_EQ(callback.references, 1u);
      },
      [&] {
        RecordingCallback healed;
        Bind(server.Address("/small"), healed);
        ExpectDelivered(healed, TestServer::SmallPage());
      });
}

// A thread delivers its own bindings through its own event loop, and may end with a
// binding still in flight: the binding is dropped and its callback no longer called.
TEST(URLOpenPullStreamW, AThreadEndingWithABindingInFlightDropsIt) {
  TestServer server;
  RecordingCallback finished, hanging;
  QThread* thread = QThread::create([&] {
    QEventLoop loop;
    URLOpenPullStreamW(nullptr, server.Address("/small").c_str(), 0, &finished);
    URLOpenPullStreamW(nullptr, server.Address("/hang").c_str(), 0, &hanging);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      if (finished.CountOf(BindEvent::Stop) == 1 && hanging.CountOf(BindEvent::BindInfo) == 1) loop.quit();
    });
    poll.start(10);
    QTimer::singleShot(deadline, &loop, &QEventLoop::quit);
    loop.exec();
  });
  thread->start();
  ASSERT_TRUE(thread->wait(deadline + 5000));
  delete thread;
  ExpectDelivered(finished, TestServer::SmallPage());
  PumpMessages(100);
  ASSERT_EQ(hanging.events.size(), 2u);
  EXPECT_EQ(hanging.events[1].kind, BindEvent::BindInfo);
}

}  // namespace

TEST(URLOpenPullStreamW, EndsABindingWhoseCallbackStoppedReadingAnEndlessPage) {
  TestServer server;
  RecordingCallback callback;
  callback.readLimit = 0;
  Bind(server.Address("/endless"), callback);
  EXPECT_EQ(callback.events.back().result, E_ABORT);
  EXPECT_EQ(callback.references, 1u);
}

TEST(URLOpenPullStreamW, TheEndOfTheThreadsComponentSessionDropsItsDownloads) {
  TestServer server;
  RecordingCallback callback;
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  ASSERT_EQ(URLOpenPullStreamW(nullptr, server.Address("/small").c_str(), 0, &callback), S_OK);
  CoUninitialize();
  PumpMessages(300);
  EXPECT_TRUE(callback.events.empty());

  RecordingCallback later;  // downloads start again afterwards
  Bind(server.Address("/small"), later);
  ExpectDelivered(later, TestServer::SmallPage());
}
