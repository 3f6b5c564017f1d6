// The Today window on a real Wayland compositor (headless sway): moved to a workspace nobody
// sees, it is asked for no frames, and the ticker rests until it is back. Skipped, and said
// so, where sway is not installed.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <memory>

#include "demo_content.h"
#include "page_server.h"
#include "testing/headless_sway.h"
#include "testing/scoped_device_root.h"

namespace {

// The name of the workspace in view.
QString FocusedWorkspace(const HeadlessSway& sway) {
  for (const QJsonValue workspace : sway.Ask("get_workspaces").array())
    if (workspace["focused"].toBool()) return workspace["name"].toString();
  return QString();
}

TEST(TodayOnWayland, OnAWorkspaceNobodySeesTheTickerRestsUntilItIsBack) {
  const QString missing = HeadlessSway::Missing();
  if (!missing.isEmpty()) GTEST_SKIP() << "skipped: " << missing.toStdString();
  HeadlessSway sway;
  ASSERT_TRUE(sway.Running()) << sway.Problem().toStdString();
  ScopedDeviceRoot deviceRoot;
  ServiceOptions services;
  services.content = std::make_shared<DemoContent>(1);
  PageServer server(services, 0);
  const QString shown = FocusedWorkspace(sway);
  ASSERT_FALSE(shown.isEmpty());

  QProcess today;
  QProcessEnvironment environment = sway.ProgramEnvironment();
  environment.insert("GLIMLINE_SERVICE_HOST", QString("127.0.0.1:%1").arg(server.Port()));
  today.setProcessEnvironment(environment);
  today.start(TODAY_PROGRAM, {"--device-root", QString::fromStdString(deviceRoot.Path().string()), "--frame-stats",
                              "--seconds", "14"});
  QElapsedTimer clock;
  clock.start();
  while (sway.WindowCount() == 0 && clock.elapsed() < 10000) QThread::msleep(100);
  ASSERT_EQ(sway.WindowCount(), 1);
  QThread::msleep(2000);  // the ticker scrolls
  const QString window = QString("[pid=%1] ").arg(today.processId());
  ASSERT_TRUE(sway.Command(window + "move container to workspace glimline-away"));
  QThread::msleep(5000);
  ASSERT_TRUE(sway.Command(window + "move container to workspace " + shown));

  ASSERT_TRUE(today.waitForFinished(30000));
  EXPECT_EQ(today.exitCode(), 0);
  const QString said = QString::fromUtf8(today.readAllStandardOutput());
  const QRegularExpressionMatch longest = QRegularExpression(R"(max ([0-9.]+) ms)").match(said);
  ASSERT_TRUE(longest.hasMatch()) << said.toStdString();
  // Frames stop a second after the last one shown (the compositor's silence takes that long
  // to tell) and come again when the window is back: one gap of some three seconds or more.
  EXPECT_GT(longest.captured(1).toDouble(), 2500) << said.toStdString();
  EXPECT_LT(longest.captured(1).toDouble(), 5500) << "frames came again when the window was back";
}

}  // namespace
