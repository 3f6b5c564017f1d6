// The journeys through the menu and dialogs (journeys.h) on the test's virtual X server
// under a window manager (openbox, which frames and stacks the windows as a desktop does),
// with input injected through the server's test extension: the Today window, a top bar and
// a bottom bar. Skipped, and said so, where openbox is not installed.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "journeys.h"
#include "x11_client.h"

namespace {

// The X screen in the program's own pixels: with a scale (QT_SCALE_FACTOR for the program),
// places are the screen's pixels divided by it, and pictures are brought down to them.
class X11Desktop : public JourneyDesktop {
 public:
  X11Desktop(X11Client& x, int scale) : x(x), scale(scale) {}
  QString Name() const override { return scale == 1 ? "x11" : QString("x11-scale%1").arg(scale); }
  QProcessEnvironment Environment() const override {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("QT_SCALE_FACTOR", QString::number(scale));
    return environment;
  }
  QRect Screen() const override {
    return QRect(0, 0, x.Screen().width_in_pixels / scale, x.Screen().height_in_pixels / scale);
  }
  QImage Picture(const QRect& area) override {
    if (area.isEmpty()) return QImage();
    const QImage picture = x.Picture(Up(area));
    return scale == 1 ? picture : picture.scaled(area.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
  }
  QImage FullPicture() override { return x.Picture(Up(Screen())); }
  void Click(QPoint at) override { x.Click(at.x() * scale, at.y() * scale); }
  void RightClick(QPoint at) override { x.Click(at.x() * scale, at.y() * scale, 3); }
  void DoubleClick(QPoint at) override {
    Click(at);
    Click(at);
  }
  void Press(Key key) override {
    constexpr std::uint32_t F2 = 0xffbf, ESCAPE = 0xff1b, RETURN = 0xff0d;  // X11/keysymdef.h
    x.Key(key == Key::F2 ? F2 : key == Key::Escape ? ESCAPE : RETURN);
  }
  // The places as the server has them.
  QRect FrameOf(const ShownWindow& window, qint64) override {
    return window.native ? Down(x.FrameArea(static_cast<xcb_window_t>(window.native))) : window.frame;
  }
  QRect ClientOf(const ShownWindow& window, qint64) override {
    return window.native ? Down(x.Area(static_cast<xcb_window_t>(window.native))) : window.client;
  }

 private:
  QRect Up(const QRect& area) const { return QRect(area.topLeft() * scale, area.size() * scale); }
  QRect Down(const QRect& area) const { return QRect(area.topLeft() / scale, area.size() / scale); }

  X11Client& x;
  int scale;
};

class JourneysOnX11 : public ::testing::TestWithParam<JourneyMode> {
 protected:
  void SetUp() override {
    const QString openbox = QStandardPaths::findExecutable("openbox");
    if (openbox.isEmpty()) GTEST_SKIP() << "skipped: openbox is not installed (./glimline test installs it)";
    ASSERT_TRUE(x.Ok());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());
    manager.setProcessEnvironment(environment);
    manager.setStandardOutputFile(QProcess::nullDevice());
    manager.setStandardErrorFile(QProcess::nullDevice());
    // The mark a window manager leaves on the screen, gone with the last one.
    x.Remove(x.Screen().root, "_NET_SUPPORTING_WM_CHECK");
    manager.start(openbox, {"--sm-disable"});
    ASSERT_TRUE(manager.waitForStarted());
    // Running once it has claimed the screen for its own.
    for (int i = 0; i < 200 && x.Read(x.Screen().root, "_NET_SUPPORTING_WM_CHECK").type != XCB_ATOM_WINDOW; ++i)
      QThread::msleep(50);
    ASSERT_EQ(x.Read(x.Screen().root, "_NET_SUPPORTING_WM_CHECK").type, XCB_ATOM_WINDOW) << "openbox did not start";
  }
  void TearDown() override {
    if (manager.state() == QProcess::NotRunning) return;
    manager.terminate();
    if (!manager.waitForFinished(5000)) manager.kill();
  }

  X11Client x;
  QTemporaryDir home;
  QProcess manager;
};

TEST_P(JourneysOnX11, MenuSettingsSheetChooserStoryAndKeysAgainAndAgain) {
  X11Desktop desktop(x, JourneyScale());
  RunJourneys(desktop, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Modes, JourneysOnX11,
                         ::testing::Values(JourneyMode::TodayWindow, JourneyMode::TopBar, JourneyMode::BottomBar),
                         JourneyTestName);

}  // namespace
