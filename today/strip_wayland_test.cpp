// The strip on a real Wayland compositor (headless sway), driven as a person would drive it:
// docked as the desktop's bar, clicked, double-clicked and right-clicked with a pointer of
// the test's own, looked at through pictures of the output. Skipped, and said so, where sway
// is not installed.
#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QThread>

#include <functional>
#include <memory>
#include <optional>

#include "coredll/registry.h"
#include "demo_content.h"
#include "page_server.h"
#include "testing/headless_sway.h"
#include "testing/scoped_device_root.h"
#include "wait_for.h"

namespace {

constexpr int BAR_HEIGHT = 20;

// A line of headlines only: the other segments are switched off.
void ShowOnlyNews() {
  HKEY misc = nullptr;
  RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Quenmoor Works\\glimLine v1.0\\Options\\Misc", 0, nullptr, 0,
                  KEY_WRITE, nullptr, &misc, nullptr);
  const DWORD off = 0, fastest = 4;
  for (const WCHAR* name : {u"Weather", u"Batter Power", u"Date", u"Time"})
    RegSetValueExW(misc, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&off), sizeof off);
  RegSetValueExW(misc, u"Ticker Speed", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&fastest), sizeof fastest);
  RegCloseKey(misc);
}

// The rows of a picture that are white over more than half its width: a dialog's body.
std::optional<std::pair<int, int>> WhiteRows(const QImage& picture) {
  std::optional<std::pair<int, int>> rows;
  for (int y = 0; y < picture.height(); ++y) {
    int white = 0;
    for (int x = 0; x < picture.width(); ++x) white += picture.pixel(x, y) == qRgb(255, 255, 255) ? 1 : 0;
    if (white * 2 < picture.width()) continue;
    if (!rows) rows.emplace(y, y);
    rows->second = y;
  }
  return rows;
}

// The page services on the demonstration content.
ServiceOptions DemoServices() {
  ServiceOptions options;
  options.content = std::make_shared<DemoContent>(1);
  return options;
}

class StripOnWayland : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString missing = HeadlessSway::Missing();
    if (!missing.isEmpty()) GTEST_SKIP() << "skipped: " << missing.toStdString();
    sway.emplace();
    ASSERT_TRUE(sway->Running()) << sway->Problem().toStdString();
  }
  void TearDown() override {
    if (today.state() == QProcess::NotRunning) return;
    today.terminate();
    if (!today.waitForFinished(15000)) today.kill();
  }
  void StartStrip(const QStringList& arguments) {
    QProcessEnvironment environment = sway->ProgramEnvironment();
    environment.insert("GLIMLINE_SERVICE_HOST", QString("127.0.0.1:%1").arg(server.Port()));
    today.setProcessEnvironment(environment);
    today.setStandardErrorFile(errors);
    today.start(TODAY_PROGRAM,
                QStringList{"--device-root", QString::fromStdString(deviceRoot.Path().string()), "--seconds", "90"} +
                    arguments);
  }
  // What the program said on its standard error.
  QString Said() const {
    QFile file(errors);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

  ScopedDeviceRoot deviceRoot;
  PageServer server{DemoServices(), 0};
  std::optional<HeadlessSway> sway;
  QProcess today;
  const QString errors = QString::fromStdString((deviceRoot.Path() / "today.err").string());
};

TEST_F(StripOnWayland, DocksAtItsEdgeAndTheWorkspaceKeepsClearOfIt) {
  const struct Case {
    const char* option;
    QRect workspace;
  } cases[] = {{"--strip", {0, BAR_HEIGHT, 1920, 1080 - BAR_HEIGHT}},
               {"--strip=bottom", {0, 0, 1920, 1080 - BAR_HEIGHT}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    StartStrip({c.option});
    EXPECT_TRUE(WaitFor([&] { return sway->WorkspaceArea() == c.workspace; }, 20000))
        << "workspace " << sway->WorkspaceArea().y() << " " << sway->WorkspaceArea().height() << "\n"
        << Said().toStdString();
    EXPECT_EQ(sway->WindowCount(), 0) << "the bar is in no tiling or floating tree";
    // The strip shows its line: its picture is not the compositor's empty background (where
    // grim can take pictures).
    const int top = c.workspace.y() == 0 ? 1080 - BAR_HEIGHT : 0;
    const QImage background = sway->Picture(QRect(0, 500, 1, 1));
    if (!background.isNull()) {
      EXPECT_TRUE(WaitFor([&] { return sway->Picture(QRect(1000, top + 2, 1, 1)) != background; }, 10000));
    }
    today.terminate();
    ASSERT_TRUE(today.waitForFinished(15000));
    EXPECT_EQ(today.exitCode(), 0) << Said().toStdString();
    EXPECT_TRUE(WaitFor([&] { return sway->WorkspaceArea() == QRect(0, 0, 1920, 1080); }, 10000))
        << "the room is given back when the bar ends";
  }
}

TEST_F(StripOnWayland, AClickPausesTheLineAndADoubleClickOpensTheStoryBesideTheBar) {
  if (sway->Picture(QRect(0, 0, 1, 1)).isNull()) GTEST_SKIP() << "skipped: grim is not installed";
  ShowOnlyNews();
  StartStrip({"--strip"});
  ASSERT_TRUE(WaitFor([&] { return sway->WorkspaceArea().y() == BAR_HEIGHT; }, 20000)) << Said().toStdString();
  const QRect strip(40, 0, 1880, BAR_HEIGHT);  // the line, right of the icon that turns even while paused
  // The first line, then headlines, cross the strip from the right.
  QThread::sleep(14);
  const QImage moving = sway->Picture(strip);
  QThread::msleep(300);
  EXPECT_NE(sway->Picture(strip), moving) << "the line scrolls";

  sway->Click(960, 10);
  QThread::msleep(500);
  const QImage paused = sway->Picture(strip);
  QThread::msleep(500);
  EXPECT_EQ(sway->Picture(strip), paused) << "a click pauses the line";

  // A double click on a headline: the story opens right below the bar, at the device's
  // (30, 30) of the handheld's screen (240 pixels wide) under the tap.
  std::optional<std::pair<int, int>> viewer;
  QRect handheld;
  for (int x = 1800; x >= 600 && !viewer; x -= 300) {
    sway->DoubleClick(x, 10);
    handheld = QRect(x - 120, BAR_HEIGHT, 240, 400);
    WaitFor([&] { return (viewer = WhiteRows(sway->Picture(handheld))).has_value(); }, 3000);
  }
  ASSERT_TRUE(viewer.has_value()) << "no story opened\n" << Said().toStdString();
  EXPECT_EQ(BAR_HEIGHT + viewer->first, BAR_HEIGHT + 30) << "the story's top, below the bar";
  EXPECT_EQ(sway->WindowCount(), 0) << "the story is no tiled window";
  // The story's OK, in its top-right corner, closes it: the story is the handheld's width
  // less 60, at the device's x 30.
  sway->Click(handheld.left() + 30 + 240 - 60 - 10, BAR_HEIGHT + viewer->first + 10);
  EXPECT_TRUE(WaitFor([&] { return !WhiteRows(sway->Picture(handheld)); }, 5000));
}

TEST_F(StripOnWayland, TheMenuOpensAtThePointerAsAPopupAndTheSettingsBesideTheBar) {
  if (sway->Picture(QRect(0, 0, 1, 1)).isNull()) GTEST_SKIP() << "skipped: grim is not installed";
  StartStrip({"--strip"});
  ASSERT_TRUE(WaitFor([&] { return sway->WorkspaceArea().y() == BAR_HEIGHT; }, 20000)) << Said().toStdString();
  // Once the line moves, the items are loaded and the menu is there.
  ASSERT_TRUE(WaitFor(
      [&] {
        const QImage line = sway->Picture(QRect(40, 0, 1880, BAR_HEIGHT));
        QThread::msleep(200);
        return sway->Picture(QRect(40, 0, 1880, BAR_HEIGHT)) != line;
      },
      20000));
  const QRect belowPointer(710, BAR_HEIGHT + 10, 200, 100);  // clear of the pointer's own picture
  const QImage before = sway->Picture(belowPointer);
  sway->Click(700, 10, HeadlessSway::RIGHT_BUTTON);
  EXPECT_TRUE(WaitFor([&] { return sway->Picture(belowPointer) != before; }, 5000)) << "a menu below the pointer";
  EXPECT_EQ(sway->WindowCount(), 0) << "the menu is a popup, not a window of the tiling tree";
  // Its first entry, the item's settings: the page opens right below the bar, on a handheld's
  // screen of the Today window's size (240 x 320) under the tap.
  sway->Click(740, BAR_HEIGHT + 2);
  const QRect handheld(700 - 120, BAR_HEIGHT, 240, 400);
  std::optional<std::pair<int, int>> page;
  EXPECT_TRUE(WaitFor([&] { return (page = WhiteRows(sway->Picture(handheld))).has_value(); }, 5000))
      << Said().toStdString();
  if (page) {
    EXPECT_EQ(page->first, 0) << "against the bar";
    EXPECT_EQ(page->second, 319) << "the Today window's height";
    sway->Click(handheld.right() - 9, BAR_HEIGHT + 10);  // its OK, in the top-right corner
    EXPECT_TRUE(WaitFor([&] { return !WhiteRows(sway->Picture(handheld)); }, 5000));
  }
  EXPECT_EQ(sway->WindowCount(), 0);
}

}  // namespace
