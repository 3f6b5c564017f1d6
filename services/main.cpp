// glimline-services: the four page services the ticker reads (quotes, weather and two news
// services), served together on one loopback port with invented, lifelike content.
#include <pthread.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <vector>

#include "page_server.h"

namespace {

const char* const USAGE =
    "usage: glimline-services [--port N] [--seed N] [--story-end-sentence TEXT]\n"
    "                         [--fault KIND[=VALUE][@PATH]]... [--log]\n"
    "Serves on 127.0.0.1 only; --port 0 picks a free port. The port in use is printed on the\n"
    "first line of standard output. Fault kinds: delay=MS, trickle=BYTES_PER_SECOND,\n"
    "cut=BYTES, status=CODE, oversize-before[=BYTES], oversize-after[=BYTES], hang[=BYTES],\n"
    "close. PATH is a prefix of the request's path and query (default \"/\").\n"
    "While running: GET /_control/fault?path=P&kind=K&value=V, /_control/reset, /_control/faults\n";

bool ParseNumber(const char* text, unsigned long long max, unsigned long long& number) {
  char* end = nullptr;
  errno = 0;
  number = std::strtoull(text, &end, 10);
  return *text >= '0' && *text <= '9' && *end == '\0' && errno == 0 && number <= max;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "glimline-services: %s\n%s", message.c_str(), USAGE);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  ServiceOptions options;
  std::vector<Fault> faults;
  int port = DEFAULT_SERVICE_PORT;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help" || option == "-h") {
      std::fputs(USAGE, stdout);
      return 0;
    }
    if (option == "--log") {
      options.logRequests = true;
      continue;
    }
    if (i + 1 >= argc) return Fail("missing value after " + option);
    const char* value = argv[++i];
    unsigned long long number = 0;
    if (option == "--port") {
      if (!ParseNumber(value, 65535, number)) return Fail("bad port \"" + std::string(value) + "\"");
      port = static_cast<int>(number);
    } else if (option == "--seed") {
      if (!ParseNumber(value, ~0ull, number)) return Fail("bad seed \"" + std::string(value) + "\"");
      options.seed = number;
    } else if (option == "--story-end-sentence") {
      if (*value == '\0') return Fail("the story end sentence must not be empty");
      options.storyEndSentence = value;
    } else if (option == "--fault") {
      Fault fault;
      std::string error;
      if (!ParseFaultSpec(value, fault, error)) return Fail(error);
      faults.push_back(fault);
    } else {
      return Fail("unknown option " + option);
    }
  }

  // SIGINT and SIGTERM are taken by this thread alone (sigwait below); the server's threads,
  // started after the mask is set, inherit it.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  PageServer server(options, port);
  for (const Fault& fault : faults) SetFault(server.Faults(), fault);
  const int bound = server.Port();
  if (bound < 0) {
    std::fprintf(stderr, "glimline-services: cannot listen on 127.0.0.1:%d\n", port);
    return 1;
  }
  std::printf("%d\n", bound);
  std::fflush(stdout);

  int received = 0;
  sigwait(&stopSignals, &received);
  return 0;
}
