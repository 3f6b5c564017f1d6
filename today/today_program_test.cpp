// The Today screen program end to end: the real plug-in, the services stand-in on loopback,
// the symbols in the registry of a device root of the test's own.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "coredll/host.h"
#include "coredll/registry.h"
#include "page_server.h"
#include "testing/scoped_device_root.h"

namespace {

namespace fs = std::filesystem;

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

class TodayProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_GT(port, 0); }
  // Starts today in the test's device root against the stand-in at servicePort.
  void StartToday(QProcess& today, const QStringList& arguments, int servicePort) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("GLIMLINE_SERVICE_HOST", QString("127.0.0.1:%1").arg(servicePort));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    today.setProcessEnvironment(environment);
    today.setProcessChannelMode(QProcess::SeparateChannels);
    today.start(TODAY_PROGRAM, QStringList{"--device-root", QString::fromStdString(root.string())} + arguments);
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
  PageServer server{ServiceOptions{}, 0};
  int port = server.Port();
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
      R"(\b(Mon|Tue|Wed|Thu|Fri|Sat|Sun) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \d{1,2}, \d{4}\b)",  // date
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

TEST_F(TodayProgramTest, ControlPanelProgramSaysWhatWasAskedWhenTheDesktopHasNoView) {
  int exitCode = 0;
  RunToday({"--seconds", "1"}, &exitCode);
  ASSERT_EQ(exitCode, 0);
  struct Case {
    const char* parameter;
    const char* said;
  } cases[] = {
      {"cplmain.cpl, 16", "Control panel: cplmain.cpl, 16 (date and time)"},
      {"cplmain.cpl, 4", "Control panel: cplmain.cpl, 4 (memory)"},
      {"cplmain.cpl, 3; echo unsafe", "Control panel: cplmain.cpl, 3; echo unsafe (control panel)"},
  };
  for (const Case& c : cases) {
    QProcess panel;
    QProcessEnvironment environment;
    environment.insert("PATH", QString::fromStdString(root.string()));  // no desktop programs on it
    panel.setProcessEnvironment(environment);
    panel.start(QString::fromStdString((root / "Windows" / "ctlpnl.exe").string()), {c.parameter});
    ASSERT_TRUE(panel.waitForFinished(10000));
    EXPECT_EQ(QString::fromUtf8(panel.readAllStandardError()).trimmed().toStdString(), c.said);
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
  ServiceOptions options;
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

}  // namespace
