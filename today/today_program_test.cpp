// The Today screen program end to end: the real plug-in, the services stand-in on loopback,
// the symbols in the registry of a device root of the test's own.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>

#include <grp.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "coredll/host.h"
#include "coredll/registry.h"
#include "coredll/test_hooks.h"
#include "demo_content.h"
#include "page_server.h"
#include "testing/foreign_listener.h"
#include "testing/full_disk.h"
#include "testing/registry_file.h"
#include "testing/scoped_device_root.h"

namespace {

namespace fs = std::filesystem;

// The page services on the demonstration content.
ServiceOptions DemoServiceOptions() {
  ServiceOptions options;
  options.content = std::make_shared<DemoContent>(1);
  return options;
}

const WCHAR OPTIONS_KEY[] = u"Software\\Quenmoor Works\\glimLine v1.0\\Options\\";

HKEY OpenOptions(const std::u16string& page) {
  HKEY key = nullptr;
  RegCreateKeyExW(HKEY_LOCAL_MACHINE, (OPTIONS_KEY + page).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
  return key;
}

void WriteNumber(HKEY key, const WCHAR* name, DWORD value) {
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

void WriteText(HKEY key, const WCHAR* name, const std::u16string& text) {
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
}

bool HasValue(const std::u16string& page, const WCHAR* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, (OPTIONS_KEY + page).c_str(), 0, 0, &key) != ERROR_SUCCESS) return false;
  DWORD size = 0;
  LONG result = RegQueryValueExW(key, name, nullptr, nullptr, nullptr, &size);
  RegCloseKey(key);
  return result == ERROR_SUCCESS;
}

// The user today runs as in the tests where file permissions must count: nobody when the
// tests run as root, who may write anything, else the tests' own user.
constexpr uid_t NOBODY = 65534;
bool RunsAsNobody() { return geteuid() == 0; }

// Makes a file this user, or the user today runs as, cannot write: left by another user when
// today runs as nobody, else left read-only.
void MakeUnwritableForToday(const fs::path& path) {
  if (!RunsAsNobody()) fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

// A composed ticker line of the default options: the battery and memory figures.
const QRegularExpression TICKER_LINE(R"(Memory Usage: \d+%)");

class TodayProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_GT(port, 0); }
  // Starts today in a device root (the test's own unless given) against the stand-in at
  // servicePort; as the permission tests' user when permissionsCount is set.
  void StartToday(QProcess& today, const QStringList& arguments, int servicePort, const fs::path& deviceRootPath = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("GLIMLINE_SERVICE_HOST", QString("127.0.0.1:%1").arg(servicePort));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    today.setProcessEnvironment(environment);
    today.setProcessChannelMode(QProcess::SeparateChannels);
    if (permissionsCount && RunsAsNobody()) {
      today.setChildProcessModifier([] {
        if (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0) _exit(126);
      });
    }
    const fs::path used = deviceRootPath.empty() ? root : deviceRootPath;
    today.start(TODAY_PROGRAM, QStringList{"--device-root", QString::fromStdString(used.string())} + arguments);
  }
  struct Run {
    int exitCode;
    QString out, err;
  };
  // Runs today for the seconds given and waits for its end.
  Run RunTodayFor(int seconds, const fs::path& deviceRootPath = {}) {
    QProcess today;
    StartToday(today, {"--seconds", QString::number(seconds), "--lines"}, port, deviceRootPath);
    EXPECT_TRUE(today.waitForFinished(60000));
    return {today.exitStatus() == QProcess::NormalExit ? today.exitCode() : -1,
            QString::fromUtf8(today.readAllStandardOutput()), QString::fromUtf8(today.readAllStandardError())};
  }
  // From now on today runs as the user for whom file permissions count; the test's device
  // root is that user's.
  void LetPermissionsCount() {
    permissionsCount = true;
    if (RunsAsNobody()) {
      ASSERT_EQ(chown(root.c_str(), NOBODY, NOBODY), 0);
    }
  }
  // Runs today against the fixture's stand-in; its standard output.
  QString RunToday(const QStringList& arguments, int* exitCode) {
    QProcess today;
    StartToday(today, arguments, port);
    EXPECT_TRUE(today.waitForFinished(90000));
    *exitCode = today.exitStatus() == QProcess::NormalExit ? today.exitCode() : -1;
    return QString::fromUtf8(today.readAllStandardOutput());
  }
  ScopedDeviceRoot deviceRoot;  // one per test, as tests may run side by side
  fs::path root = deviceRoot.Path();
  PageServer server{DemoServiceOptions(), 0};
  int port = server.Port();
  bool permissionsCount = false;
};

TEST_F(TodayProgramTest, PrintsEveryComposedLineWithLiveDataAndWritesTheSettingsAtExit) {
  HKEY stocks = OpenOptions(u"Stocks");
  WriteText(stocks, u"Symbol[00]", u"IBM");
  WriteText(stocks, u"Symbol[01]", u"MSFT");
  RegCloseKey(stocks);
  HKEY misc = OpenOptions(u"Misc");
  WriteNumber(misc, u"Ticker Speed", 4);
  WriteNumber(misc, u"Font Size", 0);
  WriteText(misc, u"Zip Code", u"10001");
  RegCloseKey(misc);

  int exitCode = 0;
  QString output = RunToday({"--seconds", "40", "--lines"}, &exitCode);
  EXPECT_EQ(exitCode, 0);

  const QString patterns[] = {
      R"(\b(Mon|Tue|Wed|Thr|Fri|Sat|Sun) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \d{1,2}, \d{4}\b)",  // date
      R"(\b\d{1,2}:\d{2}:\d{2} ?(AM|PM)\b)",                                                                    // time
      R"(Battery)",
      R"(Memory Usage: \d+%)",
      R"(Weather -?\d+ F)",
      R"(\bIBM -?\d+\.\d{2} [+-]\d+\.\d{2}\b)",
      R"(\bMSFT -?\d+\.\d{2} [+-]\d+\.\d{2}\b)",
  };
  for (const QString& pattern : patterns)
    EXPECT_TRUE(output.contains(QRegularExpression(pattern))) << pattern.toStdString() << "\n" << output.toStdString();

  // Headlines of at least two categories, one category per line.
  QSet<QString> categories;
  QRegularExpression headlines(R"(Latest (\w+) News: +\[1\] \S)");
  for (auto match = headlines.globalMatch(output); match.hasNext();) categories.insert(match.next().captured(1));
  EXPECT_GE(categories.size(), 2) << output.toStdString();

  // The settings were written at unload: values the test never stored are there.
  EXPECT_TRUE(HasValue(u"News", u"World"));
  EXPECT_TRUE(HasValue(u"Stocks", u"Update Interval"));
  EXPECT_TRUE(fs::exists(root / "Windows" / "ctlpnl.exe"));
  EXPECT_TRUE(fs::exists(root / "Windows" / "power.exe"));
}

// No settings program, and no notification service to answer (no session bus, or one whose
// notification tools fail, saying so on their standard error): the program says what was
// asked on standard error, nothing else, and writes the message for the device's shell on its
// standard output, ending with status 1.
TEST_F(TodayProgramTest, ControlPanelProgramSaysWhatWasAskedWhenTheDesktopHasNoView) {
  int exitCode = 0;
  RunToday({"--seconds", "1"}, &exitCode);
  ASSERT_EQ(exitCode, 0);
  QTemporaryDir failing;  // notification tools that fail loudly
  for (const char* name : {"notify-send", "gdbus"}) {
    QFile program(failing.filePath(name));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.write("#!/bin/sh\necho 'Error connecting: no bus' >&2\nexit 1\n");
    program.close();
    program.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
  }
  struct Case {
    const char* parameter;
    const char* bus;
    const char* said;
    const char* message;
  } cases[] = {
      {"cplmain.cpl, 16", nullptr, "Control panel: cplmain.cpl, 16 (date and time)",
       "The date and time settings were asked for, but no settings program was found on this desktop."},
      {"cplmain.cpl, 4", "unix:path=/nonexistent", "Control panel: cplmain.cpl, 4 (memory)",
       "The memory settings were asked for, but no settings program was found on this desktop."},
      {"cplmain.cpl, 3; echo unsafe", nullptr, "Control panel: cplmain.cpl, 3; echo unsafe (control panel)",
       "The control panel settings were asked for, but no settings program was found on this desktop."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parameter);
    QProcess panel;
    QProcessEnvironment environment;
    environment.insert("PATH", failing.path());  // no desktop settings programs on it
    if (c.bus) environment.insert("DBUS_SESSION_BUS_ADDRESS", c.bus);
    panel.setProcessEnvironment(environment);
    panel.start(QString::fromStdString((root / "Windows" / "ctlpnl.exe").string()), {c.parameter});
    ASSERT_TRUE(panel.waitForFinished(10000));
    EXPECT_EQ(panel.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(panel.readAllStandardError()).trimmed().toStdString(), c.said);
    EXPECT_EQ(QString::fromUtf8(panel.readAllStandardOutput()).trimmed().toStdString(), c.message);
  }
}

// The settings programs of the desktop as the scripts find them on PATH: stand-ins that write
// their name and arguments, each followed by "|", to the file named by $RECORD.
TEST_F(TodayProgramTest, ControlPanelProgramsOpenTheFirstInstalledSettingsProgramElseNotify) {
  int exitCode = 0;
  RunToday({"--seconds", "1"}, &exitCode);
  ASSERT_EQ(exitCode, 0);
  struct Case {
    std::vector<const char*> installed;
    const char* program;
    const char* parameter;
    const char* started;
  } cases[] = {
      {{"kcmshell6", "notify-send"}, "ctlpnl.exe", "cplmain.cpl, 16", "kcmshell6|kcm_clock|"},
      {{"kcmshell6", "gnome-control-center"}, "ctlpnl.exe", "cplmain.cpl, 16", "gnome-control-center|datetime|"},
      {{"xfce4-taskmanager"}, "ctlpnl.exe", "cplmain.cpl, 4", "xfce4-taskmanager|"},
      {{"gnome-control-center"}, "power.exe", "", "gnome-control-center|power|"},
      {{"notify-send", "gdbus"},
       "ctlpnl.exe",
       "cplmain.cpl, 3",
       "notify-send|--app-name=glimLine|glimLine|The power settings were asked for, but no settings program was "
       "found on this desktop.|"},
      {{"gdbus"},
       "ctlpnl.exe",
       "cplmain.cpl, 4; rm -rf x",
       "gdbus|call|--session|--dest|org.freedesktop.Notifications|--object-path|/org/freedesktop/Notifications|"
       "--method|org.freedesktop.Notifications.Notify|glimLine|0||glimLine|The control panel settings were asked "
       "for, but no settings program was found on this desktop.|[]|{}|5000|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.started);
    QTemporaryDir bin;
    for (const char* name : c.installed) {
      QFile program(bin.filePath(name));
      ASSERT_TRUE(program.open(QIODevice::WriteOnly));
      program.write("#!/bin/sh\nfor word in \"${0##*/}\" \"$@\"; do printf '%s|' \"$word\"; done > \"$RECORD\"\n");
      program.close();
      program.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    }
    QProcess panel;
    QProcessEnvironment environment;
    environment.insert("PATH", bin.path());
    environment.insert("RECORD", bin.filePath("record"));
    environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");  // a bus to carry notifications
    panel.setProcessEnvironment(environment);
    const QStringList arguments = *c.parameter ? QStringList{c.parameter} : QStringList{};
    panel.start(QString::fromStdString((root / "Windows" / c.program).string()), arguments);
    ASSERT_TRUE(panel.waitForFinished(10000));
    QFile record(bin.filePath("record"));
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    EXPECT_EQ(record.readAll().toStdString(), c.started);
  }
}

// The services hang for the first 20 seconds: every page request is accepted, its headers
// sent, and then nothing. Once they are well again the news comes back within the ticker's
// own recovery, five "Connecting" lines and one refresh, and the requests it makes reach them.
TEST_F(TodayProgramTest, NewsComesBackOnceHungServicesHealAndEveryLaterRequestReachesThem) {
  using Clock = std::chrono::steady_clock;
  struct Seen {
    std::string target;
    Clock::time_point when;
  };
  std::mutex seenLock;
  std::vector<Seen> seen;
  ServiceOptions options = DemoServiceOptions();
  options.requestSeen = [&](const std::string& target) {
    std::lock_guard guard(seenLock);
    seen.push_back({target, Clock::now()});
  };
  PageServer hanging(options, 0);
  ASSERT_GT(hanging.Port(), 0);
  SetFault(hanging.Faults(), Fault{"/", FaultKind::Hang, 0});
  HKEY misc = OpenOptions(u"Misc");
  WriteNumber(misc, u"Ticker Speed", 4);  // the fastest lines, so that the recovery takes less time
  RegCloseKey(misc);

  QProcess today;
  StartToday(today, {"--seconds", "100", "--lines"}, hanging.Port());
  const Clock::time_point started = Clock::now();
  std::optional<Clock::time_point> healed;
  QStringList linesBefore, linesAfter;
  const QRegularExpression headline(R"(Latest (\w+) News: +\[1\] \S)");
  bool newsBack = false;
  while (!newsBack && today.state() != QProcess::NotRunning && Clock::now() - started < std::chrono::seconds(95)) {
    today.waitForReadyRead(100);
    if (!healed && Clock::now() - started >= std::chrono::seconds(20)) {
      ClearFaults(hanging.Faults());
      healed = Clock::now();
    }
    while (today.canReadLine()) {
      const QString line = QString::fromUtf8(today.readLine()).trimmed();
      (healed ? linesAfter : linesBefore).append(line);
      newsBack = newsBack || (healed && line.contains(headline));
    }
  }
  today.terminate();
  EXPECT_TRUE(today.waitForFinished(10000));
  ASSERT_TRUE(healed);

  EXPECT_FALSE(linesBefore.isEmpty());
  for (const QString& line : linesBefore) EXPECT_FALSE(line.contains(headline)) << line.toStdString();
  ASSERT_TRUE(newsBack) << linesAfter.join('\n').toStdString();
  // One line may have been composed as the services healed.
  EXPECT_LE(linesAfter.filter("Latest News: Connecting....").size(), 6) << linesAfter.join('\n').toStdString();
  std::set<std::string> newsAfterHealing;
  {
    std::lock_guard guard(seenLock);
    for (const Seen& request : seen)
      if (request.when > *healed &&
          (request.target.rfind("/wmlabc/", 0) == 0 || request.target.rfind("/guests/", 0) == 0))
        newsAfterHealing.insert(request.target);
  }
  EXPECT_GE(newsAfterHealing.size(), 5u) << "a request for each category";
}

// A loopback port where nothing listens (free a moment ago).
int FreePort() {
  QTcpServer probe;
  return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// With nothing on the page services' port, today says once which address it tried and how the
// services are started; once a service listens there, it says once that it answers again.
TEST_F(TodayProgramTest, SaysOnceThatNoPageServiceAnswersAndOnceThatOneAnswersAgain) {
  const int closedPort = FreePort();
  ASSERT_GT(closedPort, 0);
  const QString address = QString("127.0.0.1:%1").arg(closedPort);
  const QString refused = "glimline-today: no page service answers at " + address;
  const QString again = "glimline-today: the page service at " + address + " answers again";
  QProcess today;
  StartToday(today, {"--seconds", "100", "--lines"}, closedPort);
  QString err;
  const auto waitFor = [&](const QString& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!err.contains(text) && today.state() != QProcess::NotRunning &&
           std::chrono::steady_clock::now() < deadline) {
      today.waitForReadyRead(200);
      today.readAllStandardOutput();
      err += QString::fromUtf8(today.readAllStandardError());
    }
    return err.contains(text);
  };
  ASSERT_TRUE(waitFor(refused)) << err.toStdString();
  const PageServer late(DemoServiceOptions(), closedPort);
  ASSERT_EQ(late.Port(), closedPort);
  EXPECT_TRUE(waitFor(again)) << err.toStdString();
  today.terminate();
  EXPECT_TRUE(today.waitForFinished(10000));
  err += QString::fromUtf8(today.readAllStandardError());

  EXPECT_EQ(err.count(refused), 1) << err.toStdString();
  EXPECT_EQ(err.count(again), 1) << err.toStdString();
  EXPECT_TRUE(err.contains("glimline-services")) << err.toStdString();
}

// A ticker pointed at a page service of another user shows nothing from it, sends it nothing
// and says why.
TEST_F(TodayProgramTest, APageServiceOfAnotherUserIsNeitherAskedNorShownAndIsSaid) {
  if (geteuid() != 0) GTEST_SKIP() << "skipped: only root can make a listener of another user";
  ForeignListener foreign;
  ASSERT_GT(foreign.Port(), 0) << "the other user's listener could not be made";
  HKEY stocks = OpenOptions(u"Stocks");
  WriteText(stocks, u"Symbol[00]", u"IBM");
  RegCloseKey(stocks);
  QProcess today;
  StartToday(today, {"--seconds", "4", "--lines"}, foreign.Port());
  ASSERT_TRUE(today.waitForFinished(60000));
  const QString out = QString::fromUtf8(today.readAllStandardOutput());
  const QString err = QString::fromUtf8(today.readAllStandardError());
  EXPECT_TRUE(out.contains(TICKER_LINE)) << out.toStdString();
  EXPECT_FALSE(out.contains("6.66")) << out.toStdString();
  EXPECT_EQ(foreign.Connections(), 0);
  const QString server = QString("127.0.0.1:%1").arg(foreign.Port());
  EXPECT_EQ(err.count("the server on " + server + " belongs to user"), 1) << err.toStdString();
  EXPECT_EQ(err.count("no page service answers at " + server), 1) << err.toStdString();
}

// A device root that cannot be used is said with its path and the reason, and the Today
// screen still shows its default item with the default options.
TEST_F(TodayProgramTest, AnUnusableDeviceRootIsSaidAndTheDefaultItemStillRuns) {
  LetPermissionsCount();
  std::ofstream(root / "file") << "a file, not a folder";
  fs::create_directories(root / "folder-registry" / "registry.db");
  if (RunsAsNobody()) {
    ASSERT_EQ(chown((root / "folder-registry").c_str(), NOBODY, NOBODY), 0);
  }
  fs::create_directories(root / "read-only");
  fs::permissions(root / "read-only", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  const struct {
    fs::path deviceRoot;
    const char* problem;
  } cases[] = {
      {root / "file" / "device", "cannot be made (Not a directory)"},
      {root / "folder-registry", "holds a registry.db that is not a file"},
      {root / "read-only", "cannot be written (Permission denied)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.deviceRoot);
    const Run run = RunTodayFor(3, c.deviceRoot);
    EXPECT_EQ(run.exitCode, 0);
    const std::string said = "glimline-today: the device root " + c.deviceRoot.string() + " " + c.problem;
    EXPECT_TRUE(run.err.contains(QString::fromStdString(said))) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(TICKER_LINE)) << run.out.toStdString();
  }
  fs::permissions(root / "read-only", fs::perms::owner_all);
}

// A device root that cannot be written still has its registry read: the settings stored there
// show, the message says that changes are not kept, and the registry is left as it was.
TEST_F(TodayProgramTest, AReadOnlyDeviceRootShowsTheSettingsStoredThere) {
  HKEY misc = OpenOptions(u"Misc");
  WriteNumber(misc, u"Date", 0);
  WriteNumber(misc, u"Time", 0);
  RegCloseKey(misc);
  CloseRegistry();  // everything in registry.db itself, no log beside it
  ASSERT_FALSE(fs::exists(root / "registry.db-wal"));
  const auto before = fs::last_write_time(root / "registry.db");
  // The root stays the test's own user's, and today's user can read but not write it.
  permissionsCount = true;
  const fs::perms readable = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  const fs::perms enterable = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  fs::permissions(root / "registry.db", readable | fs::perms::owner_write);
  fs::permissions(root, readable | enterable | (RunsAsNobody() ? fs::perms::owner_write : fs::perms::none));

  const Run run = RunTodayFor(8);
  fs::permissions(root, fs::perms::owner_all);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(
      run.err.contains("cannot be written (Permission denied); the Today screen shows the items and settings "
                       "stored there and keeps no change to them"))
      << run.err.toStdString();
  // The stored options show in what the device itself tells (today's user may not read the
  // test's services): the figures without the date and the time.
  EXPECT_TRUE(run.out.contains(TICKER_LINE)) << run.out.toStdString();
  EXPECT_FALSE(run.out.contains(QRegularExpression(R"(\b\d{1,2}:\d{2}:\d{2} ?(AM|PM)\b)"))) << run.out.toStdString();
  EXPECT_EQ(fs::last_write_time(root / "registry.db"), before);
  EXPECT_TRUE(HasValue(u"Misc", u"Date"));
}

// A registry on a full disk: the Today screen says so once, shows the settings stored there and
// writes nothing over them; once space is free again they are all there.
TEST_F(TodayProgramTest, AFullDiskIsSaidAndTheStoredSettingsStayAsTheyAre) {
  FullDisk disk(2048);
  if (!disk.Mounted()) GTEST_SKIP() << "skipped: only root can mount the small file system the disk fills";
  const fs::path full = fs::path(disk.Path()) / "device";
  SetDeviceRoot(full.string());
  HKEY misc = OpenOptions(u"Misc");
  WriteNumber(misc, u"Date", 0);
  WriteNumber(misc, u"Time", 0);
  RegCloseKey(misc);
  CloseRegistry();
  SetDeviceRoot(root.string());
  std::ifstream stored(full / "registry.db", std::ios::binary);
  const std::string before{std::istreambuf_iterator<char>(stored), {}};
  ASSERT_TRUE(disk.Fill());

  const Run run = RunTodayFor(6, full);
  EXPECT_EQ(run.exitCode, 0);
  for (const char* said : {"registry.db cannot be written (", "No space left on device",
                           "the items and settings stored there are shown, and no change to them is kept"})
    EXPECT_EQ(run.err.count(said), 1) << said << " in\n" << run.err.toStdString();
  EXPECT_TRUE(run.out.contains(TICKER_LINE)) << run.out.toStdString();
  EXPECT_FALSE(run.out.contains(QRegularExpression(R"(\b\d{1,2}:\d{2}:\d{2} ?(AM|PM)\b)"))) << run.out.toStdString();
  std::ifstream after(full / "registry.db", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(after), {}), before);

  disk.Free();
  SetDeviceRoot(full.string());
  EXPECT_TRUE(HasValue(u"Misc", u"Date"));
  EXPECT_TRUE(HasValue(u"Misc", u"Time"));
  CloseRegistry();
  SetDeviceRoot(root.string());
}

// Only libraries in the program's own folders and the device root's Windows folder are
// loaded, by their real paths; any other named in the registry is refused, and said, before
// any of its code runs.
TEST_F(TodayProgramTest, ItemLibrariesLoadOnlyFromThePluginFolders) {
  QTemporaryDir outside;
  const fs::path away = outside.path().toStdString();
  fs::create_directories(root / "Windows");
  fs::copy_file(MARKER_LIBRARY, away / "outside.so");
  fs::copy_file(MARKER_LIBRARY, away / "linked.so");
  fs::create_symlink(away / "linked.so", root / "Windows" / "linked.so");
  fs::copy_file(MARKER_LIBRARY, root / "Windows" / "inside.so");
  const struct {
    const char16_t* item;
    fs::path library;
    fs::path loadedMark;
    bool loaded;
  } cases[] = {
      {u"Outside", away / "outside.so", away / "outside.so.loaded", false},
      {u"Linked", root / "Windows" / "linked.so", away / "linked.so.loaded", false},
      {u"Inside", root / "Windows" / "inside.so", root / "Windows" / "inside.so.loaded", true},
  };
  for (const auto& c : cases) {
    HKEY item = nullptr;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, (u"Software\\glimLine\\Today\\Items\\" + std::u16string(c.item)).c_str(), 0,
                        nullptr, 0, KEY_WRITE, nullptr, &item, nullptr),
        ERROR_SUCCESS);
    WriteText(item, u"DLL", c.library.u16string());
    WriteNumber(item, u"Enabled", 1);
    RegCloseKey(item);
  }
  const Run run = RunTodayFor(2);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.out.contains(TICKER_LINE)) << run.out.toStdString();
  for (const auto& c : cases) {
    const std::string item(c.item, c.item + std::char_traits<char16_t>::length(c.item));
    SCOPED_TRACE(item);
    EXPECT_EQ(fs::exists(c.loadedMark), c.loaded);
    const std::string refused = "glimline-today: item \"" + item + "\": its library " + c.library.string() +
                                " is not in a plug-in folder; it is not loaded";
    EXPECT_EQ(run.err.contains(QString::fromStdString(refused)), !c.loaded) << run.err.toStdString();
  }
}

// A device root whose Windows folder is a link to another folder: no item library loads
// through it.
TEST_F(TodayProgramTest, NoItemLibraryLoadsThroughALinkedWindowsFolder) {
  QTemporaryDir outside;
  const fs::path away = outside.path().toStdString();
  fs::copy_file(MARKER_LIBRARY, away / "through.so");
  fs::create_directory_symlink(away, root / "Windows");
  HKEY item = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\glimLine\\Today\\Items\\Through", 0, nullptr, 0, KEY_WRITE,
                            nullptr, &item, nullptr),
            ERROR_SUCCESS);
  WriteText(item, u"DLL", (root / "Windows" / "through.so").u16string());
  WriteNumber(item, u"Enabled", 1);
  RegCloseKey(item);
  const Run run = RunTodayFor(2);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.out.contains(TICKER_LINE)) << run.out.toStdString();
  EXPECT_FALSE(fs::exists(away / "through.so.loaded"));
  EXPECT_TRUE(run.err.contains("glimline-today: item \"Through\": its library")) << run.err.toStdString();
}

// The control-panel programs are made as new files, never through a link: neither a link in
// their place nor a linked Windows folder makes a file outside the device root.
TEST_F(TodayProgramTest, ControlPanelProgramsAreNeverWrittenThroughLinks) {
  QTemporaryDir outside;
  const fs::path away = outside.path().toStdString();
  fs::create_directories(root / "program-link" / "Windows");
  fs::create_symlink(away / "ctlpnl.exe", root / "program-link" / "Windows" / "ctlpnl.exe");
  fs::create_directories(root / "folder-link");
  fs::create_symlink(away, root / "folder-link" / "Windows");
  for (const char* deviceRoot : {"program-link", "folder-link"}) {
    SCOPED_TRACE(deviceRoot);
    EXPECT_EQ(RunTodayFor(1, root / deviceRoot).exitCode, 0);
    EXPECT_TRUE(fs::is_empty(away));
  }
  EXPECT_TRUE(fs::is_symlink(root / "program-link" / "Windows" / "ctlpnl.exe"));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(root / "program-link" / "Windows" / "power.exe")));
}

// After a clean exit the database file alone holds every value: no value lives only in its
// log, and the log is gone.
TEST_F(TodayProgramTest, AfterACleanExitTheDatabaseFileAloneHoldsEveryValue) {
  ASSERT_EQ(RunTodayFor(2).exitCode, 0);
  const std::string database = (root / "registry.db").string();
  for (const char* name : {"World", "Symbol[19]", "Update Interval", "Font Color", "Zip Code", "DLL"})
    EXPECT_TRUE(IsValueInDatabaseFileAlone(database, name)) << name;
  EXPECT_FALSE(fs::exists(root / "registry.db-wal"));
}

// A log and an index left beside the database by another user, or in a mode that keeps
// today from writing them, do not keep the settings from being saved.
TEST_F(TodayProgramTest, ALogAndIndexLeftByAnotherUserOrModeDoNotStopTheSave) {
  LetPermissionsCount();
  ASSERT_EQ(RunTodayFor(1).exitCode, 0);
  const std::string database = (root / "registry.db").string();
  ASSERT_TRUE(DeleteValueInRegistryFile(database, "Font Size"));
  for (const char* suffix : {"-wal", "-shm"}) {
    const fs::path stale = database + suffix;
    std::ofstream(stale, std::ios::binary);
    fs::resize_file(stale, std::string(suffix) == "-shm" ? 32768 : 0);
    MakeUnwritableForToday(stale);
  }
  const Run run = RunTodayFor(2);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.out.contains(TICKER_LINE)) << run.out.toStdString();
  EXPECT_TRUE(IsValueInRegistryFile(database, "Font Size")) << run.err.toStdString();
}

// A normal run says nothing on stderr; with GLIMLINE_DEBUG=all the same run traces the item's
// loading and its downloads from start to end, and the plug-in's debugger output.
TEST_F(TodayProgramTest, TracesOnlyWhatGlimlineDebugAsksFor) {
  // As in a desktop session: without a runtime folder the toolkit itself warns on stderr.
  const QTemporaryDir runtime;
  ASSERT_TRUE(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
  const Run quiet = RunTodayFor(2);
  EXPECT_EQ(quiet.exitCode, 0);
  EXPECT_TRUE(quiet.err.isEmpty()) << quiet.err.toStdString();

  qputenv("GLIMLINE_DEBUG", "all");
  const Run traced = RunTodayFor(10);  // long enough for the news to come round (about 7 s)
  qunsetenv("GLIMLINE_DEBUG");
  EXPECT_EQ(traced.exitCode, 0);
  const QString address = QString("http://127.0.0.1:%1/").arg(port);
  for (const QString& expected :
       {QString("glimline modules: "), "glimline urlmon: pull " + address, QString(": started\n"),
        QString(": ended with 0x00000000 after "), QString("**UTLTrace==>")})
    EXPECT_TRUE(traced.err.contains(expected)) << expected.toStdString() << "\n" << traced.err.toStdString();
  EXPECT_TRUE(traced.err.contains(QRegularExpression("glimline modules: \\S*libglimLine\\.so: loaded")))
      << traced.err.toStdString();
}

}  // namespace
