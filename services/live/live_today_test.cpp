// End to end on live content: the built Today screen with the ticker, reading the built
// services program in live mode, which reads upstream stand-ins on loopback.
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <chrono>

#include "testing/upstream_stand_in.h"

namespace {

const QString OPTIONS_KEY = QStringLiteral("HKLM\\Software\\Quenmoor Works\\glimLine v1.0\\Options\\");

void WriteSetting(const QString& root, const QString& key, const QString& name, const QString& type,
                  const QString& data) {
  QProcess reg;
  reg.start(GLIMLINE_REG_PROGRAM, {"--device-root", root, "add", OPTIONS_KEY + key, name, type, data});
  ASSERT_TRUE(reg.waitForFinished(10000));
  ASSERT_EQ(reg.exitCode(), 0) << reg.readAllStandardError().toStdString();
}

// Reads the process's lines until one holds every text, for at most `seconds`.
bool WaitForLine(QProcess& process, const QStringList& texts, int seconds, QString& seen) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (!process.canReadLine() && !process.waitForReadyRead(500)) continue;
    while (process.canReadLine()) {
      const QString line = QString::fromUtf8(process.readLine());
      seen += line;
      if (std::all_of(texts.begin(), texts.end(), [&](const QString& text) { return line.contains(text); }))
        return true;
    }
  }
  return false;
}

TEST(LiveToday, TheTickerLineShowsTheFeedsTitlesAQuoteAndTheTemperature) {
  UpstreamStandIn upstream;
  upstream.SetFixture("/feeds/gazette.xml", "rss2.xml");
  upstream.SetFixture("/chart/IBM", "quote_ibm.json", "application/json");
  upstream.SetFixture("/geo/10001", "geocode_found.json", "application/json");
  upstream.SetFixture("/forecast", "forecast.json", "application/json");
  QTemporaryDir folder;
  const QString config = folder.filePath("services.conf");
  QFile file(config);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QString("[news]\nworld = %1\n[quotes]\naddress = %2\n[weather]\ngeocoding = %3\nforecast = %4\n")
                 .arg(QString::fromStdString(upstream.Address("/feeds/gazette.xml")),
                      QString::fromStdString(upstream.Address("/chart/{symbol}")),
                      QString::fromStdString(upstream.Address("/geo/{zip}?country={country}")),
                      QString::fromStdString(upstream.Address("/forecast?lat={lat}&lon={lon}")))
                 .toUtf8());
  file.close();
  const QString root = folder.filePath("device");
  WriteSetting(root, "Stocks", "Symbol[00]", "REG_SZ", "IBM");
  WriteSetting(root, "Misc", "Zip Code", "REG_SZ", "10001");
  // The fastest, shortest lines: the fastest speed, the small font, no date, time or device
  // status, and World news alone.
  for (const char* name : {"Date", "Time", "Batter Power", "Font Size"})
    WriteSetting(root, "Misc", name, "REG_DWORD", "0");
  WriteSetting(root, "Misc", "Ticker Speed", "REG_DWORD", "4");
  for (const char* name : {"Local", "Business", "ET", "Sports"}) WriteSetting(root, "News", name, "REG_DWORD", "0");

  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("XDG_CACHE_HOME", folder.filePath("cache"));
  QProcess services;
  services.setProcessEnvironment(environment);
  services.start(GLIMLINE_SERVICES_PROGRAM, {"--live", "--config", config, "--port", "0"});
  ASSERT_TRUE(services.waitForReadyRead(10000)) << services.readAllStandardError().toStdString();
  const int port = services.readLine().trimmed().toInt();
  ASSERT_GT(port, 0);

  environment.insert("GLIMLINE_SERVICE_HOST", QString("127.0.0.1:%1").arg(port));
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  QProcess today;
  today.setProcessEnvironment(environment);
  today.start(TODAY_PROGRAM, {"--device-root", root, "--seconds", "60", "--lines"});
  QString seen;
  EXPECT_TRUE(WaitForLine(today,
                          {QString::fromUtf8("Latest World News:  [1] Caf\u00E9 owners in Z\u00FCrich vote on longer "
                                             "hours...[2] Ferry strike ends after talks - \"a fair deal\"...[3] "),
                           "IBM 187.44 +2.34", "Weather 48 F"},
                          50, seen))
      << seen.toStdString();
  today.kill();
  today.waitForFinished(5000);
  services.terminate();
  EXPECT_TRUE(services.waitForFinished(10000));
  EXPECT_EQ(services.exitCode(), 0);
}

}  // namespace
