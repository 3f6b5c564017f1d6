// The Today screen program as a desktop program on the test's virtual X server: minimized as
// a window manager minimizes it, it keeps running; a stop then ends it through its unload
// path, its items' settings written.
#include <gtest/gtest.h>

#include <QProcess>
#include <QThread>

#include "coredll/registry.h"
#include "settings_written.h"
#include "testing/scoped_device_root.h"
#include "x11_client.h"

namespace {

TEST(TodayOnX11, MinimizedItKeepsRunningAndAStopEndsItWithTheSettingsWritten) {
  X11Client x;
  ASSERT_TRUE(x.Ok());
  ScopedDeviceRoot deviceRoot;
  QProcess today;
  today.start(TODAY_PROGRAM, {"--device-root", QString::fromStdString(deviceRoot.Path().string())});
  ASSERT_TRUE(today.waitForStarted());
  xcb_window_t window = XCB_NONE;
  for (int i = 0; i < 200 && window == XCB_NONE; ++i) {
    QThread::msleep(50);
    window = x.WindowOf(today.processId());
  }
  ASSERT_NE(window, XCB_NONE) << today.readAllStandardError().toStdString();

  x.Iconify(window, true);
  EXPECT_FALSE(today.waitForFinished(1500)) << "minimizing ended the program";
  x.Iconify(window, false);
  EXPECT_FALSE(today.waitForFinished(500)) << "restoring ended the program";

  today.terminate();
  ASSERT_TRUE(today.waitForFinished(10000));
  EXPECT_EQ(today.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(today.exitCode(), 0) << today.readAllStandardError().toStdString();
  EXPECT_TRUE(SettingsWritten());
}

}  // namespace
