// Faults: how they are written, which one applies to a request, and what each does on the wire.
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "testing/services_test_support.h"

namespace {

TEST(ServiceFaultSpec, ReadsKindValueAndPath) {
  struct Case {
    const char* spec;
    FaultKind kind;
    long value;
    const char* path;
  };
  // A kind written alone takes its default, 51200 bytes for oversize-before and 0 for close. The
  // quote row has "=" and ":" behind the "@" to show that they stay part of the path.
  const Case cases[] = {
      {"delay=500@/pda/", FaultKind::Delay, 500, "/pda/"},
      {"trickle=10", FaultKind::Trickle, 10, "/"},
      {"cut=0@/wmlabc/", FaultKind::Cut, 0, "/wmlabc/"},
      {"status=503@/custom/ftmarkets-com/wml/quote.asp?symb=US:IBM", FaultKind::Status, 503,
       "/custom/ftmarkets-com/wml/quote.asp?symb=US:IBM"},
      {"oversize-before", FaultKind::OversizeBefore, 51200, "/"},
      {"oversize-after=20000@/guests/", FaultKind::OversizeAfter, 20000, "/guests/"},
      {"hang@/pda/", FaultKind::Hang, 0, "/pda/"},
      {"close", FaultKind::Close, 0, "/"},
  };
  for (const Case& c : cases) {
    Fault fault;
    std::string error;
    // Stops the test on failure, as a failed parse leaves kind and value of this Fault
    // uninitialized.
    ASSERT_TRUE(ParseFaultSpec(c.spec, fault, error)) << c.spec << ": " << error;
    EXPECT_EQ(fault.kind, c.kind) << c.spec;
    EXPECT_EQ(fault.value, c.value) << c.spec;
    EXPECT_EQ(fault.pathPrefix, c.path) << c.spec;
  }
}

// The specs fail at different checks: "" and "@/pda/" have an empty kind name, "delay=" lacks the
// value after "=", "5x" has a rest after its digits, and "cut=5@pda" has a path without a leading
// slash. 600, 1000001 and 60001 lie one above their maximum, trickle=0 one below its minimum.
TEST(ServiceFaultSpec, RejectsMalformedSpecs) {
  for (const char* spec : {"", "delay", "delay=", "delay=-1", "delay=abc", "delay=5x", "status=99", "status=600",
                           "trickle=0", "nap=1", "cut=5@pda", "@/pda/", "oversize-after=1000001", "delay=60001"}) {
    Fault fault;
    std::string error;
    EXPECT_FALSE(ParseFaultSpec(spec, fault, error)) << spec;
    EXPECT_FALSE(error.empty()) << spec;
  }
  Fault fault;
  std::string error;
  // The slash counts towards the limit: 1 + 512 bytes is one too many, 1 + 511 just fits.
  EXPECT_FALSE(ParseFaultSpec("close@/" + std::string(FAULT_PATH_LIMIT, 'p'), fault, error));
  EXPECT_TRUE(ParseFaultSpec("close@/" + std::string(FAULT_PATH_LIMIT - 1, 'p'), fault, error)) << error;
}

// The five specs leave four faults, since the second delay on "/pda/" overwrites the first in
// place and so keeps its second position in the description. Prefixes are compared as plain text:
// the one ending in "thisZip=1" covers ZIP 10001 but not ZIP 2.
TEST(ServiceFaultTable, LongestMatchingPrefixWinsWithinEachKind) {
  FaultTable table;
  for (const char* spec :
       {"delay=100", "delay=200@/pda/", "status=503@/pda/pda_5dy.asp?thisZip=1", "close@/wmlabc/", "delay=300@/pda/"}) {
    Fault fault;
    std::string error;
    ASSERT_TRUE(ParseFaultSpec(spec, fault, error));
    SetFault(table, fault);
  }
  const FaultPlan weather = PlanFaults(table, "/pda/pda_5dy.asp?thisZip=10001");
  EXPECT_EQ(weather.delayMs, 300);  // replaced the 200 on the same prefix
  EXPECT_EQ(weather.status, 503);
  EXPECT_FALSE(weather.close);
  const FaultPlan news2 = PlanFaults(table, "/guests/wap/wap/Sports");
  EXPECT_EQ(news2.delayMs, 100);
  EXPECT_EQ(news2.status, 0);
  EXPECT_TRUE(PlanFaults(table, "/wmlabc/abcnewsheadlines?cat=us").close);
  EXPECT_EQ(PlanFaults(table, "/pda/pda_5dy.asp?thisZip=2").status, 0);
  EXPECT_EQ(DescribeFaults(table),
            "delay=100@/\ndelay=300@/pda/\nstatus=503@/pda/pda_5dy.asp?thisZip=1\nclose=0@/wmlabc/\n");
  ClearFaults(table);
  EXPECT_EQ(PlanFaults(table, "/pda/pda_5dy.asp?thisZip=1").delayMs, 0);
}

// One request as a client sees it: the status if headers came, every body byte that arrived.
struct Exchange {
  // False when the transfer ended in an error, such as a cut connection or a read timeout; status
  // and body then hold what came before it.
  bool completed = false;
  int status = 0;
  std::string body;
  double seconds = 0;
};

// Collects through callbacks as data arrives, because a failed httplib Result holds no response to
// read the partial body from. Returning true from them keeps the transfer going.
Exchange Observe(int port, const std::string& target, int readTimeoutSeconds = 10) {
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(readTimeoutSeconds, 0);
  Exchange exchange;
  const auto start = std::chrono::steady_clock::now();
  const httplib::Result result = client.Get(
      target.c_str(),
      [&](const httplib::Response& response) {
        exchange.status = response.status;
        return true;
      },
      [&](const char* data, std::size_t length) {
        exchange.body.append(data, length);
        return true;
      });
  exchange.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  exchange.completed = static_cast<bool>(result);
  return exchange;
}

// Each row gets its own server, so no fault carries over to the next. The page is fetched before
// the fault is set and serves as the undisturbed reference for the row's check.
TEST(ServiceFaults, EachKindHasItsEffectOnTheWire) {
  const std::string weather = "/pda/pda_5dy.asp?thisZip=10001";
  const std::string headlines = "/guests/wap/wap/National";
  struct Case {
    const char* spec;
    std::string target;
    std::function<void(const Exchange&, const std::string& page)> check;
  };
  const Case cases[] = {
      {"delay=400@/pda/", weather,
       [](const Exchange& e, const std::string& page) {
         EXPECT_TRUE(e.completed);
         EXPECT_EQ(e.body, page);
         EXPECT_GE(e.seconds, 0.4);
       }},
      {"trickle=2000@/guests/", headlines,
       [](const Exchange& e, const std::string& page) {
         EXPECT_TRUE(e.completed);
         EXPECT_EQ(e.body, page);
         // Only a lower bound on the time is checked: for a page of 1200 bytes, (1200 - 200) /
         // 2000 = 0.5 seconds.
         EXPECT_GE(e.seconds, (page.size() - 200.0) / 2000.0);  // less the first slice
       }},
      {"cut=100@/guests/", headlines,
       [](const Exchange& e, const std::string& page) {
         EXPECT_FALSE(e.completed);
         EXPECT_EQ(e.status, 200);
         EXPECT_EQ(e.body, page.substr(0, 100));
       }},
      {"status=503@/pda/", weather,
       [](const Exchange& e, const std::string&) {
         EXPECT_TRUE(e.completed);
         EXPECT_EQ(e.status, 503);
         // The error page must not carry the marker that a reader of weather pages looks for.
         EXPECT_EQ(e.body.find("Temp:"), std::string::npos);
       }},
      {"oversize-before@/pda/", weather,
       [](const Exchange& e, const std::string& page) {
         EXPECT_TRUE(e.completed);
         ASSERT_EQ(e.body.size(), page.size() + 51200);
         EXPECT_EQ(e.body.substr(51200), page);
         // find returns the first match, so this also shows that the filler holds no "Temp:" of
         // its own. With the marker at 300 in the page, it must be found at 51500.
         EXPECT_EQ(e.body.find("Temp:"), 51200 + page.find("Temp:"));
       }},
      {"oversize-after=20000@/guests/", headlines,
       [](const Exchange& e, const std::string& page) {
         EXPECT_TRUE(e.completed);
         ASSERT_EQ(e.body.size(), page.size() + 20000);
         EXPECT_EQ(e.body.substr(0, page.size()), page);
         // Searching from page.size() looks only at the filler, whatever the page itself contains.
         EXPECT_EQ(e.body.find("title=\"OK\">", page.size()), std::string::npos);
       }},
      {"close@/pda/", weather,
       [](const Exchange& e, const std::string&) {
         EXPECT_FALSE(e.completed);
         EXPECT_EQ(e.status, 0) << "no response at all";
         EXPECT_TRUE(e.body.empty());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec);
    RunningServices services;
    const std::string page = services.Page(c.target);
    Fault fault;
    std::string error;
    ASSERT_TRUE(ParseFaultSpec(c.spec, fault, error));
    SetFault(services.server.Faults(), fault);
    c.check(Observe(services.port, c.target), page);
    // Other services are untouched, and the server keeps serving after the fault.
    EXPECT_EQ(Observe(services.port, "/wmlabc/abcnewsheadlines?cat=us").status, 200);
  }
}

TEST(ServiceFaults, AHungResponseLastsUntilTheServerStops) {
  // Held by pointer so that the test can destroy the server while a request is still waiting.
  auto server = std::make_unique<PageServer>(DemoOptions(), 0);
  const int port = server->Port();
  const std::string target = "/custom/ftmarkets-com/wml/quote.asp?symb=US:IBM";
  const std::string page = Observe(port, target).body;
  Fault fault;
  std::string error;
  ASSERT_TRUE(ParseFaultSpec("hang=40@/custom/", fault, error));
  SetFault(server->Faults(), fault);
  // The client's read timeout of 1 second ends this one; the 40 bytes sent before the hang have
  // arrived by then.
  const Exchange hung = Observe(port, target, 1);
  EXPECT_FALSE(hung.completed);
  EXPECT_GE(hung.seconds, 1.0);
  EXPECT_EQ(hung.body, page.substr(0, 40));
  // A second hung request is still waiting when the server is destroyed, and then ends.
  Exchange waiting;
  // The thread writes `waiting`, which is read only after join. Its timeout of 60 seconds is well
  // above the 30 allowed below, so an early end must come from the server and not from the client
  // giving up.
  std::thread client([&] { waiting = Observe(port, target, 60); });
  // Gives the request time to reach the server and start hanging before the server goes.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  server.reset();
  client.join();
  EXPECT_FALSE(waiting.completed);
  EXPECT_EQ(waiting.body, page.substr(0, 40));
  EXPECT_LT(waiting.seconds, 30.0);
}

// Hung responses end when their clients give up, so that however many clients gave up on
// them the server still has threads to answer, also once the hang is lifted.
TEST(ServiceFaults, AHungResponseEndsWhenItsClientLeaves) {
  PageServer server(DemoOptions(), 0);
  const int port = server.Port();
  const std::string target = "/custom/ftmarkets-com/wml/quote.asp?symb=US:IBM";
  // Built directly, without the parser. With value 0 the hang starts before the first byte of the
  // body.
  SetFault(server.Faults(), Fault{"/", FaultKind::Hang, 0});
  std::vector<std::thread> clients;
  // The clients run side by side and give up after 1 second without data. The lambdas refer to
  // locals of the test, so the threads are joined before those go.
  for (int i = 0; i < 40; ++i) clients.emplace_back([&] { EXPECT_FALSE(Observe(port, target, 1).completed); });
  for (std::thread& client : clients) client.join();
  ClearFaults(server.Faults());
  // If the abandoned responses still held the server's threads, this request would wait too and
  // time out after 5 seconds.
  const Exchange served = Observe(port, target, 5);
  EXPECT_TRUE(served.completed);
  EXPECT_EQ(served.status, 200);
}

ServiceOptions ControlledOptions() {
  ServiceOptions options = DemoOptions();
  options.control = true;
  return options;
}

TEST(ServiceFaults, ControlPathChangesFaultsWhileRunning) {
  RunningServices services(ControlledOptions());
  httplib::Client control("127.0.0.1", services.port);
  const std::string weather = "/pda/pda_5dy.asp?thisZip=10001";

  auto set = control.Post("/_control/fault?path=%2Fpda%2F&kind=status&value=500");
  ASSERT_TRUE(set);
  EXPECT_EQ(set->status, 200);
  EXPECT_EQ(services.Fetch(weather)->status, 500);
  EXPECT_EQ(control.Post("/_control/faults")->body, "status=500@/pda/\n");

  // A bad request changes nothing.
  auto bad = control.Post("/_control/fault?path=/pda/&kind=status&value=5000");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 400);
  EXPECT_EQ(control.Post("/_control/faults")->body, "status=500@/pda/\n");

  // Faults on every path leave the control paths alone.
  ASSERT_EQ(control.Post("/_control/fault?kind=close")->status, 200);
  // The close fault on "/" covers this path by its prefix too. Were it applied to control paths,
  // no request could lift it again.
  auto reset = control.Post("/_control/reset");
  ASSERT_TRUE(reset);
  EXPECT_EQ(reset->status, 200);
  EXPECT_EQ(services.Fetch(weather)->status, 200);
  EXPECT_EQ(control.Post("/_control/nothing")->status, 404);
}

// Without the control option the control paths are unknown paths; with it they take only a
// POST with a small body that no web page sent. A refused request changes nothing.
TEST(ServiceFaults, ControlIsRefusedToWhatAWebPageCanSendAndAbsentByDefault) {
  const std::string close = "/_control/fault?kind=close";
  // Every request tries to set the same close fault on all paths, so one that got through would
  // show in the table and break the page fetch. Without the option GET and POST alike get 404;
  // with it a GET still does, while a POST is refused with 403 for its headers or 413 for its
  // size.
  const struct {
    const char* what;
    bool control;
    std::function<httplib::Result(httplib::Client&)> send;
    int status;
  } cases[] = {
      {"GET, default", false, [&](httplib::Client& c) { return c.Get(close.c_str()); }, 404},
      {"POST, default", false, [&](httplib::Client& c) { return c.Post(close.c_str(), "", "text/plain"); }, 404},
      {"GET", true, [&](httplib::Client& c) { return c.Get(close.c_str()); }, 404},
      {"Origin", true,
       [&](httplib::Client& c) {
         return c.Post(close.c_str(), {{"Origin", "https://evil.example"}}, "", "text/plain");
       },
       403},
      {"Sec-Fetch-Site", true,
       [&](httplib::Client& c) {
         return c.Post(close.c_str(), {{"Sec-Fetch-Site", "cross-site"}}, "", "text/plain");
       },
       403},
      {"a large body", true,
       [&](httplib::Client& c) {
         return c.Post(close.c_str(), std::string(REQUEST_BODY_LIMIT + 1, 'x'), "text/plain");
       },
       413},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ServiceOptions options = DemoOptions();
    options.control = c.control;
    RunningServices services(options);
    httplib::Client client("127.0.0.1", services.port);
    const httplib::Result result = c.send(client);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.status);
    // Read straight from the server, since the control listing is not available in the cases
    // without the option.
    EXPECT_EQ(DescribeFaults(services.server.Faults()), "");
    EXPECT_EQ(services.Fetch("/pda/pda_5dy.asp?thisZip=10001")->status, 200);
  }
}

TEST(ServiceFaults, TheFaultTableIsBounded) {
  RunningServices services(ControlledOptions());
  httplib::Client control("127.0.0.1", services.port);
  // Distinct paths "/x0" to "/x63" make 64 separate faults; a repeated path would only replace
  // one.
  for (std::size_t i = 0; i < FAULT_LIMIT; ++i)
    ASSERT_EQ(control.Post("/_control/fault?kind=status&value=503&path=/x" + std::to_string(i))->status, 200) << i;
  const auto full = control.Post("/_control/fault?kind=status&value=503&path=/pda/");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->status, 400);
  EXPECT_NE(full->body.find("full"), std::string::npos) << full->body;
  // A fault already in the table can still change.
  EXPECT_EQ(control.Post("/_control/fault?kind=status&value=500&path=/x0")->status, 200);
  EXPECT_EQ(services.Fetch("/pda/pda_5dy.asp?thisZip=10001")->status, 200);
  // No page lives at "/x0", so the answer would be 404 without the fault.
  EXPECT_EQ(services.Fetch("/x0")->status, 500);
}

}  // namespace
