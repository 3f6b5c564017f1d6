// The page server: where it listens, and that it serves from its construction to its
// destruction.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

#include <mutex>
#include <string>
#include <vector>

#include "page_server.h"
#include "testing/interface_addresses.h"
#include "testing/services_test_support.h"

namespace {

TEST(ServiceListening, OnlyLoopbackAddress127001Answers) {
  RunningServices services;
  ASSERT_GT(services.port, 0);
  EXPECT_TRUE(services.Fetch("/guests/wap/wap/Sports"));
  // Every other address of this machine, and another loopback address, is refused.
  std::vector<std::string> others = {"127.0.0.2"};
  for (const std::string& address : InterfaceIpv4Addresses())
    if (address != "127.0.0.1") others.push_back(address);
  for (const std::string& address : others) {
    httplib::Client client(address, services.port);
    client.set_connection_timeout(2, 0);
    EXPECT_FALSE(client.Get("/guests/wap/wap/Sports")) << address;
  }
}

TEST(PageServerOwner, ServesWithItsOptionsAndStopsWhenDestroyedRunning) {
  int port = -1;
  {
    PageServer server(DemoOptions(9), 0);
    port = server.Port();
    ASSERT_GT(port, 0);
    httplib::Client client("127.0.0.1", port);
    const auto page = client.Get("/guests/wap/wap/Business/1");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->body, RunningServices(9).Page("/guests/wap/wap/Business/1"));
  }
  httplib::Client client("127.0.0.1", port);
  client.set_connection_timeout(1, 0);
  EXPECT_FALSE(client.Get("/guests/wap/wap/Business"));
}

// A page asked for by another name than the services' own (as after DNS rebinding) gets 421,
// the status too; a page asked for by a web page gets 403 before anything is looked up; no
// answer invites another origin to read it.
TEST(PageServerOwner, AnswersOnlyRequestsNamingItsOwnAddressAndNoWebPage) {
  std::vector<std::string> seen;
  std::mutex seenLock;
  ServiceOptions options = DemoOptions();
  options.requestSeen = [&](const std::string& target) {
    std::lock_guard guard(seenLock);
    seen.push_back(target);
  };
  RunningServices services(std::move(options));
  httplib::Client client("127.0.0.1", services.port);
  const std::string port = std::to_string(services.port);
  for (const std::string& host : {"127.0.0.1:" + port, "localhost:" + port, "[::1]:" + port}) {
    for (const char* target : {"/_status", "/guests/wap/wap/Sports", "/custom/ftmarkets-com/wml/quote.asp?symb=US:X"}) {
      const auto typed = client.Get(target, {{"Host", host}, {"Sec-Fetch-Site", "none"}});
      ASSERT_TRUE(typed) << host;
      EXPECT_EQ(typed->status, 200) << host << target;
      for (const httplib::Headers& web :
           {httplib::Headers{{"Origin", "http://evil.example"}}, httplib::Headers{{"Sec-Fetch-Site", "cross-site"}}}) {
        httplib::Headers headers = web;
        headers.emplace("Host", host);
        const auto answer = client.Get(target, headers);
        ASSERT_TRUE(answer) << host;
        EXPECT_EQ(answer->status, 403) << host << target;
        for (const auto& [name, value] : answer->headers)
          EXPECT_NE(name.rfind("Access-Control-", 0), 0u) << name << ": " << value;
      }
    }
  }
  std::lock_guard guard(seenLock);
  EXPECT_EQ(seen.size(), 6u) << "only the typed requests reached the pages";
  for (const std::string& host : {"evil.example:" + port, std::string("127.0.0.1"), std::string("127.0.0.1:1")}) {
    for (const char* target : {"/_status", "/guests/wap/wap/Sports"}) {
      const auto answer = client.Get(target, {{"Host", host}});
      ASSERT_TRUE(answer) << host;
      EXPECT_EQ(answer->status, 421) << host << target;
      EXPECT_EQ(answer->body.find("demo"), std::string::npos);
    }
  }
}

// A server destroyed at once after it was made stops all the same: its listener may not have
// begun to accept yet (a stop then used to leave it waiting in accept for ever; the test's time
// limit catches a hang).
TEST(PageServerOwner, StopsWhenDestroyedRightAfterItStarts) {
  for (int i = 0; i < 200; ++i) {
    PageServer server(DemoOptions(), 0);
    ASSERT_GT(server.Port(), 0);
  }
}

// A plain connection to the services, for what a client library would not send.
class RawConnection {
 public:
  explicit RawConnection(int port) : socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    connected = ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    const timeval limit{3, 0};  // no test waits longer for an answer
    setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  }
  ~RawConnection() { ::close(socket); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool Send(const std::string& text) {
    return ::send(socket, text.data(), text.size(), MSG_NOSIGNAL) == ssize_t(text.size());
  }
  // Everything the server sends until it closes the connection, or until `count` answers
  // have come (counted by their status lines), or the time limit passes.
  std::string Read(int count = 1000) {
    std::string answer;
    char buffer[4096];
    for (ssize_t got; (got = ::recv(socket, buffer, sizeof buffer, 0)) > 0;) {
      answer.append(buffer, static_cast<std::size_t>(got));
      if (Count(answer, "HTTP/1.1 ") >= count) break;
    }
    return answer;
  }
  // Whether the server has closed the connection: an end or a reset, not a time-out.
  bool ClosedByServer() {
    char byte;
    const ssize_t got = ::recv(socket, &byte, 1, 0);
    return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
  }
  static int Count(const std::string& text, const std::string& part) {
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
  }

  int socket;
  bool connected = false;
};

std::string Get(int port, const std::string& target, const std::string& more = "") {
  return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" + more + "\r\n";
}

// Requests sent together on one connection are each answered, in their order.
TEST(PageServerRequests, PipelinedRequestsAreAnsweredInOrder) {
  RunningServices services;
  RawConnection connection(services.port);
  ASSERT_TRUE(connection.connected);
  std::string requests;
  const std::vector<std::string> symbols = {"AAA", "BBB", "CCC", "DDD", "EEE"};
  for (const std::string& symbol : symbols)
    requests += Get(services.port, "/custom/ftmarkets-com/wml/quote.asp?symb=US:" + symbol);
  ASSERT_TRUE(connection.Send(requests));
  const std::string answers = connection.Read(5);
  EXPECT_EQ(RawConnection::Count(answers, "HTTP/1.1 200 OK"), 5) << answers;
  std::size_t at = 0;
  for (const std::string& symbol : symbols) {
    at = answers.find(symbol, at);
    EXPECT_NE(at, std::string::npos) << symbol << " out of order in\n" << answers;
  }
}

// A request's head beyond its bounds is refused at once with 431, a body beyond its bound with
// 413, and the connection closed; a control request without a body is answered at once.
TEST(PageServerRequests, RequestsBeyondTheirBoundsAreRefusedAtOnce) {
  ServiceOptions options = DemoOptions();
  options.control = true;
  RunningServices services(std::move(options));
  const int port = services.port;
  std::string manyFields;
  for (std::size_t i = 0; i <= HEADER_COUNT_LIMIT; ++i) manyFields += "X-Field-" + std::to_string(i) + ": 1\r\n";
  const struct {
    const char* name;
    std::string request;
    const char* status;
  } cases[] = {
      {"a long header line", Get(port, "/guests/wap/wap/Sports", "X-Long: " + std::string(64 * 1024, 'a') + "\r\n"),
       "HTTP/1.1 431"},
      {"too many fields", Get(port, "/guests/wap/wap/Sports", manyFields), "HTTP/1.1 431"},
      {"a long body",
       "POST /_control/reset HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
           "\r\nContent-Length: " + std::to_string(REQUEST_BODY_LIMIT + 1) + "\r\n\r\n",
       "HTTP/1.1 413"},
      {"a control request without a body",
       "POST /_control/reset HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\n\r\n",
       "HTTP/1.1 200"},
  };
  for (const auto& c : cases) {
    RawConnection connection(port);
    ASSERT_TRUE(connection.connected);
    connection.Send(c.request);
    const std::string answer = connection.Read();
    EXPECT_EQ(answer.rfind(c.status, 0), 0u) << c.name << ":\n" << answer.substr(0, 200);
    EXPECT_TRUE(connection.ClosedByServer()) << c.name;
  }
}

// The log shows every byte of a request's target that is not printable ASCII escaped; a target
// with raw control bytes is refused as no request, and they are not written either.
TEST(PageServerRequests, TheLogWritesNoControlCharacter) {
  ServiceOptions options = DemoOptions();
  options.logRequests = true;
  RunningServices services(std::move(options));
  testing::internal::CaptureStderr();
  for (const std::string target : {"/pda/pda_5dy.asp?thisZip=%1B[2J%07", "/pda/\x1b[2J\x07\r\x7f\xe9"}) {
    RawConnection connection(services.port);
    connection.Send(Get(services.port, target, "Connection: close\r\n"));
    connection.Read();
  }
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("GET /pda/pda_5dy.asp?thisZip=%1B[2J%07 200"), std::string::npos) << log;
  EXPECT_NE(log.find(" 400"), std::string::npos) << log;
  for (const char c : log) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << static_cast<int>(c);
}

// 200 connections of the owner's own user that send their heads a byte at a time keep no page
// waiting: the ticker's requests are answered, each within the one second its client waits,
// and each slow connection is closed once its head has not come whole within its deadline.
TEST(PageServerRequests, SlowClientsKeepNoPageWaitingAndAreClosedAtTheirDeadline) {
  RunningServices services;
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < 200; ++i) {
    slow.push_back(std::make_unique<RawConnection>(services.port));
    ASSERT_TRUE(slow.back()->connected);
    slow.back()->Send("GET /guests/wap/wap/Sports HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(services.port) +
                      "\r\n");
  }
  httplib::Client ticker("127.0.0.1", services.port);
  ticker.set_read_timeout(1, 0);
  ticker.set_connection_timeout(1, 0);
  const auto start = std::chrono::steady_clock::now();
  int answered = 0, asked = 0;
  for (int round = 0; std::chrono::steady_clock::now() - start < std::chrono::milliseconds(3500); ++round) {
    for (auto& connection : slow) connection->Send("X");  // a byte of a header line, every round
    for (const char* page : {"/guests/wap/wap/Sports", "/wmlabc/abcnewsheadlines?cat=health"}) {
      ++asked;
      const auto result = ticker.Get(page);
      if (result && result->status == 200) ++answered;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  EXPECT_EQ(answered, asked);
  // Their heads never came whole: each is closed once the header deadline has passed.
  std::this_thread::sleep_until(start + HEADER_DEADLINE + std::chrono::milliseconds(1500));
  int closed = 0;
  for (auto& connection : slow) closed += connection->ClosedByServer() ? 1 : 0;
  EXPECT_EQ(closed, 200);
}

// Beyond the connection limit, a new connection drops the one that has waited longest for its
// request, and is served.
TEST(PageServerRequests, ANewConnectionBeyondTheLimitDropsTheOneIdleLongest) {
  RunningServices services;
  std::vector<std::unique_ptr<RawConnection>> idle;
  for (std::size_t i = 0; i < CONNECTION_LIMIT; ++i) {
    idle.push_back(std::make_unique<RawConnection>(services.port));
    ASSERT_TRUE(idle.back()->connected);
    // Each is admitted in turn, so that their ages are known.
    if (i == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  RawConnection newest(services.port);
  newest.Send(Get(services.port, "/guests/wap/wap/Sports", "Connection: close\r\n"));
  EXPECT_EQ(newest.Read().rfind("HTTP/1.1 200", 0), 0u);
  EXPECT_TRUE(idle.front()->ClosedByServer());
  idle.back()->Send(Get(services.port, "/guests/wap/wap/Sports", "Connection: close\r\n"));
  EXPECT_EQ(idle.back()->Read().rfind("HTTP/1.1 200", 0), 0u);
}

// Another user's program is not served: its connection is closed at once without an answer,
// and the refusal is said once for that user.
TEST(PageServerRequests, AConnectionOfAnotherUserIsClosedAtOnceAndSaidOnce) {
  if (geteuid() != 0) GTEST_SKIP() << "skipped: only root can connect as another user";
  RunningServices services;
  testing::internal::CaptureStderr();
  for (int attempt = 0; attempt < 2; ++attempt) {
    int answer[2];
    ASSERT_EQ(pipe(answer), 0);
    const pid_t child = fork();
    if (child == 0) {
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
      RawConnection connection(services.port);
      connection.Send(Get(services.port, "/guests/wap/wap/Sports"));
      const std::string got = connection.Read();
      _exit(got.empty() && connection.connected ? 0 : 1);
    }
    close(answer[1]);
    close(answer[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other user got an answer";
  }
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(RawConnection::Count(said, "(uid 65534)"), 1) << said;
  EXPECT_TRUE(services.Fetch("/guests/wap/wap/Sports"));
}

}  // namespace
