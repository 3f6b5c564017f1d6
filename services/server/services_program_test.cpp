// The services program: its options, its port, its stop, and its live mode's configuration.
#include <signal.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <string>

#include "testing/services_test_support.h"

namespace {

// Runs the program; the first line of its output is the port.
struct Program {
  // An empty configHome leaves the environment inherited. Otherwise the whole environment is
  // copied and one variable changed, since setProcessEnvironment replaces all of it.
  explicit Program(const QStringList& arguments, const QString& configHome = {}) {
    if (!configHome.isEmpty()) {
      QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
      environment.insert("XDG_CONFIG_HOME", configHome);
      process.setProcessEnvironment(environment);
    }
    process.start(GLIMLINE_SERVICES_PROGRAM, arguments);
    // The result is not looked at here: a program that failed to start shows as -1 from ReadPort.
    process.waitForStarted(5000);
  }
  int ReadPort() {
    // Output may arrive in pieces, so this waits until a whole line is there. It ends without one
    // when nothing comes for 5 seconds or the program has ended, and the result is then -1.
    while (!process.canReadLine() && process.waitForReadyRead(5000)) {
    }
    return process.canReadLine() ? process.readLine().trimmed().toInt() : -1;
  }
  // Ends a program that is still running, so that an ASSERT leaving the test early does not leave
  // a server behind. Waiting after the kill lets the process end before QProcess is destroyed.
  ~Program() {
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished(5000);
    }
  }
  QProcess process;
};

TEST(ServiceProgram, PrintsItsPortServesWithItsOptionsAndStopsOnSignals) {
  for (int stopSignal : {SIGTERM, SIGINT}) {
    // Port 0 lets the system choose a free port, which the program then prints.
    Program program({"--port", "0", "--seed", "9", "--fault", "status=503@/pda/", "--story-end-sentence",
                     "For full story visit news.test."});
    const int port = program.ReadPort();
    ASSERT_GT(port, 0);
    httplib::Client client("127.0.0.1", port);
    const auto weather = client.Get("/pda/pda_5dy.asp?thisZip=10001");
    ASSERT_TRUE(weather);
    EXPECT_EQ(weather->status, 503);
    const auto story = client.Get("/guests/wap/wap/Business/1");
    ASSERT_TRUE(story);
    EXPECT_NE(story->body.find("For full story visit news.test.</p>"), std::string::npos);
    EXPECT_NE(client.Get("/_status")->body.find("\"content\":\"demo\""), std::string::npos);
    // The seed chooses the stories: the same page as a server started with seed 9.
    RunningServices sameSeed(9, "For full story visit news.test.");
    EXPECT_EQ(story->body, sameSeed.Page("/guests/wap/wap/Business/1"));

    // Started so, it has no control paths: they are unknown paths and change nothing.
    EXPECT_EQ(client.Get("/_control/reset")->status, 404);
    EXPECT_EQ(client.Post("/_control/reset", "", "text/plain")->status, 404);
    EXPECT_EQ(client.Post("/_control/fault?kind=close", "", "text/plain")->status, 404);
    // The fault given on the command line is still in force, so the refused reset did nothing.
    EXPECT_EQ(client.Get("/pda/pda_5dy.asp?thisZip=10001")->status, 503);

    // A second program cannot take the same port, and says who has it.
    Program second({"--port", QString::number(port)});
    EXPECT_TRUE(second.process.waitForFinished(5000));
    EXPECT_EQ(second.process.exitCode(), 1);
    // Compared only up to the user name, which differs between machines. The pid is that of the
    // first program, which still holds the port.
    EXPECT_TRUE(second.process.readAllStandardError().startsWith(
        QStringLiteral("glimline-services: cannot listen on 127.0.0.1:%1: the address is in use by glimline-services "
                       "(pid %2) of user ")
            .arg(port)
            .arg(program.process.processId())
            .toUtf8()));

    kill(static_cast<pid_t>(program.process.processId()), stopSignal);
    ASSERT_TRUE(program.process.waitForFinished(10000));
    // A process killed by the signal itself would give CrashExit, so this shows that the program
    // handles the signal and leaves by its own exit.
    EXPECT_EQ(program.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process.exitCode(), 0);
  }
}

TEST(ServiceProgram, TheControlPathsAreThereWithTheTestOption) {
  Program program({"--port", "0", "--control"});
  const int port = program.ReadPort();
  ASSERT_GT(port, 0);
  httplib::Client client("127.0.0.1", port);
  EXPECT_EQ(client.Post("/_control/fault?kind=status&value=503&path=/pda/", "", "text/plain")->status, 200);
  EXPECT_EQ(client.Get("/pda/pda_5dy.asp?thisZip=10001")->status, 503);
}

TEST(ServiceProgram, RejectsBadOptionsWithoutServing) {
  // Besides bad values, these cover missing ones ("--port" and "--config" at the end) and a
  // "--config" without "--live". The faults fail in the parser: "nap" is no kind and "delay" needs
  // a value.
  const QStringList cases[] = {
      {"--port", "70000"},
      {"--port", "-1"},
      {"--port"},
      {"--seed", "x"},
      {"--fault", "nap=1"},
      {"--fault", "delay"},
      {"--bogus"},
      {"--story-end-sentence", ""},
      {"--config", "services.conf"},
      {"--live", "--config"},
      {"--import-opml", ""},
  };
  for (const QStringList& arguments : cases) {
    Program program(arguments);
    // A program that went on to serve would miss this limit of 5 seconds.
    ASSERT_TRUE(program.process.waitForFinished(5000)) << arguments.join(' ').toStdString();
    // Refused options give 2, unlike the 1 for a port in use. Empty output means that no port was
    // announced.
    EXPECT_EQ(program.process.exitCode(), 2) << arguments.join(' ').toStdString();
    EXPECT_TRUE(program.process.readAllStandardOutput().isEmpty());
    EXPECT_FALSE(program.process.readAllStandardError().isEmpty());
  }
}

TEST(ServiceProgram, LiveModeRefusesABadConfigurationNamingTheLine) {
  QTemporaryDir folder;
  const QString config = folder.filePath("services.conf");
  QFile file(config);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The second line is valid and the third is not, so the 3 in the expected message shows that
  // lines count from 1 and include the section header.
  file.write("[news]\nworld = https://a.example/rss\nweather = https://b.example/rss\n");
  file.close();
  Program program({"--live", "--config", config, "--port", "0"});
  ASSERT_TRUE(program.process.waitForFinished(5000));
  EXPECT_EQ(program.process.exitCode(), 2);
  EXPECT_TRUE(program.process.readAllStandardOutput().isEmpty());
  EXPECT_EQ(program.process.readAllStandardError().toStdString(),
            "glimline-services: " + config.toStdString() +
                ":3: unknown category \"weather\" (world, local, business, "
                "entertainment or sports)\n");
}

// A FIFO in the configuration's place is refused at once instead of waited on, and a dangling
// link is not taken for a missing file: no default is written to its target.
TEST(ServiceProgram, LiveModeReadsItsConfigurationOnlyFromARegularFile) {
  QTemporaryDir folder;
  const QString fifo = folder.filePath("fifo.conf");
  // Nobody writes to this FIFO, so a plain blocking open for reading would wait forever and the 5
  // seconds below would run out.
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString link = folder.filePath("link.conf");
  // The link's target lies in a folder that does not exist.
  ASSERT_TRUE(QFile::link(folder.filePath("nowhere/services.conf"), link));
  const struct {
    QString config;
    const char* reason;
  } cases[] = {{fifo, "not a regular file"}, {link, "No such file or directory"}};
  for (const auto& c : cases) {
    Program program({"--live", "--config", c.config, "--port", "0"});
    ASSERT_TRUE(program.process.waitForFinished(5000)) << c.reason;
    EXPECT_EQ(program.process.exitCode(), 2);
    EXPECT_EQ(program.process.readAllStandardError().toStdString(),
              "glimline-services: " + c.config.toStdString() + ": cannot be read: " + c.reason + "\n");
  }
  // Writing a default through the link would have needed this folder, so its absence shows that
  // nothing was created.
  EXPECT_FALSE(QFileInfo::exists(folder.filePath("nowhere")));
}

// Without a configuration file, the default one is written first, then the OPML file's feeds
// are added to it; nothing is served and nothing fetched.
TEST(ServiceProgram, ImportsOpmlIntoTheDefaultConfiguration) {
  QTemporaryDir folder;
  const QString opml = folder.filePath("feeds.opml");
  QFile file(opml);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The enclosing outline's text names the category, which is why the feed is counted under
  // sports.
  file.write(
      "<opml version=\"2.0\"><body><outline text=\"Sports\">"
      "<outline type=\"rss\" text=\"Club\" xmlUrl=\"https://club.example/rss\"/></outline></body></opml>");
  file.close();
  // The temporary folder takes the place of the user's configuration folder, so the test starts
  // without a configuration and leaves the real one alone.
  Program program({"--import-opml", opml}, folder.path());
  ASSERT_TRUE(program.process.waitForFinished(5000));
  EXPECT_EQ(program.process.exitCode(), 0) << program.process.readAllStandardError().toStdString();
  EXPECT_EQ(program.process.readAllStandardOutput().toStdString(), "added feeds: sports 1\n");
  QFile config(folder.filePath("glimline/services.conf"));
  ASSERT_TRUE(config.open(QIODevice::ReadOnly));
  const QByteArray text = config.readAll();
  // The imported feed is appended to the line of its category, behind the default feed.
  EXPECT_TRUE(text.contains("sports = https://feeds.bbci.co.uk/sport/rss.xml, https://club.example/rss\n"));
  EXPECT_TRUE(text.contains("[quotes]"));
}

}  // namespace
