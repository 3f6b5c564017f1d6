// glimline-services: the four page services the ticker reads (quotes, weather and two news
// services), served together on one loopback port, with invented, lifelike content or, with
// --live, content from real news feeds, a quote source and a weather source.
#include <QCoreApplication>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config_file.h"
#include "content_cache.h"
#include "demo_content.h"
#include "listen_failure.h"
#include "live_config.h"
#include "live_content.h"
#include "opml_import.h"
#include "page_server.h"
#include "stop_signals.h"

namespace {

// Laid out as help2man reads it (the manual page is made from it): the usage lines, the
// description, then one option per entry.
const char* const USAGE =
    "Usage: glimline-services [OPTION]...\n"
    "  or:  glimline-services --import-opml FILE [--config FILE]\n"
    "The page services the glimLine ticker reads: stock quotes, weather and two news services,\n"
    "with invented content or, with --live, content from news feeds, a quote and a weather source.\n"
    "They serve on 127.0.0.1 only, to programs of the user running them; the port in use is\n"
    "printed on the first line of standard output. While they run, GET /_status answers the\n"
    "state of the content's sources.\n"
    "\n"
    "Options:\n"
    "  --port N                     serve on port N (8650); 0 picks a free port\n"
    "  --seed N                     seed of the invented content (1)\n"
    "  --story-end-sentence TEXT    the sentence that closes news service 2's story pages\n"
    "                               (\"For full story visit news2.localhost.\")\n"
    "  --fault KIND[=VALUE][@PATH]  answer the requests whose path and query begin with PATH\n"
    "                               (default \"/\") with a fault, for tests; may be given more\n"
    "                               than once. KIND: delay=MS, trickle=BYTES_PER_SECOND,\n"
    "                               cut=BYTES, status=CODE, oversize-before[=BYTES],\n"
    "                               oversize-after[=BYTES], hang[=BYTES], close\n"
    "  --control                    for tests: let faults change while the services run, by\n"
    "                               POST /_control/fault?path=P&kind=K&value=V, /_control/reset\n"
    "                               and /_control/faults\n"
    "  --log                        log every request on standard error, and with --live every\n"
    "                               upstream fetch\n"
    "  --live                       serve content from the feeds and sources of the\n"
    "                               configuration file\n"
    "  --config FILE                the configuration file (default\n"
    "                               $XDG_CONFIG_HOME/glimline/services.conf, written with\n"
    "                               defaults when missing)\n"
    "  --import-opml FILE           add the feeds of an OPML file to the configuration file\n"
    "  --help                       show this help and exit\n"
    "  --version                    show the version and exit\n";

struct ProgramOptions {
  ServiceOptions service;
  std::uint64_t seed = 1;  // of the demonstration content
  std::vector<Fault> faults;
  int port = DEFAULT_SERVICE_PORT;
  bool live = false;
  QString config;
  QString opml;
};

bool ParseNumber(const char* text, unsigned long long max, unsigned long long& number) {
  char* end = nullptr;
  errno = 0;
  number = std::strtoull(text, &end, 10);
  return *text >= '0' && *text <= '9' && *end == '\0' && errno == 0 && number <= max;
}

// Reads the command line; an empty result, or why it is refused.
std::string ReadOptions(int argc, char** argv, ProgramOptions& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--log" || option == "--live" || option == "--control") {
      (option == "--log"    ? options.service.logRequests
       : option == "--live" ? options.live
                            : options.service.control) = true;
      continue;
    }
    if (i + 1 >= argc) return "missing value after " + option;
    const char* value = argv[++i];
    unsigned long long number = 0;
    if (option == "--port") {
      if (!ParseNumber(value, 65535, number)) return "bad port \"" + std::string(value) + "\"";
      options.port = static_cast<int>(number);
    } else if (option == "--seed") {
      if (!ParseNumber(value, ~0ull, number)) return "bad seed \"" + std::string(value) + "\"";
      options.seed = number;
    } else if (option == "--story-end-sentence") {
      if (*value == '\0') return "the story end sentence must not be empty";
      options.service.storyEndSentence = value;
    } else if (option == "--fault") {
      Fault fault;
      std::string error;
      if (!ParseFaultSpec(value, fault, error)) return error;
      if (options.faults.size() >= FAULT_LIMIT) return "at most " + std::to_string(FAULT_LIMIT) + " faults";
      options.faults.push_back(fault);
    } else if (option == "--config" || option == "--import-opml") {
      if (*value == '\0') return option + " needs a file";
      (option == "--config" ? options.config : options.opml) = QString::fromLocal8Bit(value);
    } else {
      return "unknown option " + option;
    }
  }
  if (!options.config.isEmpty() && !options.live && options.opml.isEmpty()) return "--config goes with --live";
  return {};
}

// One line on standard error, and the status of a refused start.
int Fail(const std::string& message) {
  std::fprintf(stderr, "glimline-services: %s\n", message.c_str());
  return 2;
}

// The configuration file, written with its defaults where nothing stands yet; a warning for
// each setting set twice.
bool ReadConfig(const QString& path, LiveConfig& config, QString& error) {
  if (IsConfigMissing(path)) {
    if (!WriteDefaultConfig(path, error)) return false;
    std::fprintf(stderr, "glimline-services: wrote the default configuration to %s\n", path.toUtf8().constData());
  }
  QStringList warnings;
  if (!ReadLiveConfig(path, config, error, &warnings)) return false;
  for (const QString& warning : warnings)
    std::fprintf(stderr, "glimline-services: warning: %s\n", warning.toUtf8().constData());
  return true;
}

// Serves until a stop signal arrives, the live content or else the demonstration content of
// the seed. The content, owned by the server, ends with it, before the application object.
int Serve(const ProgramOptions& options, StopSignals& stop) {
  ServiceOptions service = options.service;
  if (options.live) {
    LiveOptions live;
    QString error;
    if (!ReadConfig(options.config, live.config, error)) return Fail(error.toStdString());
    live.cachePath = ContentCache::DefaultPath();
    live.log = options.service.logRequests;
    service.content = std::make_shared<LiveContent>(live);
  } else {
    service.content = std::make_shared<DemoContent>(options.seed);
  }
  PageServer server(std::move(service), options.port);
  for (const Fault& fault : options.faults) SetFault(server.Faults(), fault);
  if (server.Port() < 0) {
    std::fprintf(stderr, "glimline-services: %s\n", DescribeListenFailure(options.port).c_str());
    return 1;
  }
  std::printf("%d\n", server.Port());
  std::fflush(stdout);
  stop.Wait();
  return 0;
}

int Import(const ProgramOptions& options) {
  QString report, error;
  if (!ImportOpml(options.opml, options.config, report, error)) return Fail(error.toStdString());
  std::printf("%s\n", report.toUtf8().constData());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(USAGE, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::puts("glimline-services " GLIMLINE_VERSION);
      return 0;
    }
  }
  ProgramOptions options;
  const std::string refused = ReadOptions(argc, argv, options);
  if (!refused.empty()) return Fail(refused + " (see --help)");

  // Before any thread starts: every thread inherits the blocked stop signals. The stop ends
  // last, after the application object.
  StopSignals stop;
  std::signal(SIGPIPE, SIG_IGN);

  QCoreApplication application(argc, argv);
  if (options.config.isEmpty()) options.config = DefaultConfigPath();
  return options.opml.isEmpty() ? Serve(options, stop) : Import(options);
}
