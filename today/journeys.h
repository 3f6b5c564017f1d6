// The paths a person takes through the Today screen's menu and dialogs, for the tests that
// drive the real program on a desktop (a virtual X server, a headless Wayland compositor)
// with real input: right-click, Settings, OK; Settings, Options, the three pages, the colour
// chooser; a double tap on a headline and the story's pages; F2 and Escape. At each step the
// program must be alive and each dialog that should be open must be shown, whole on its
// screen (and clear of the bar), and on top: the desktop's own picture of its place shows
// it. The windows and their places are read from the program's window trace.
#pragma once

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "coredll/registry.h"
#include "demo_content.h"
#include "page_server.h"
#include "testing/scoped_device_root.h"
#include "wait_for.h"

// A window of the program as its trace said it was shown (and not hidden since).
struct ShownWindow {
  QString kind;   // DeviceWindow (the device's), or the toolkit's class: QMenu, QColorDialog
  QString title;  // "Today", "GlimLine Options", "glimReel News", ...
  QString id;
  unsigned long long native = 0;  // the window system's window, where it has one
  QRect client, frame;            // on the desktop, as the toolkit has them
};

// The windows shown and not hidden since, oldest first, from the window trace.
inline std::vector<ShownWindow> OpenWindows(const QString& trace) {
  static const QRegularExpression LINE(
      R"re((shown|hidden) (\w+) "([^"]*)" (\S+) \(native ([0-9a-f]+)\): (\d+)x(\d+) at (-?\d+),(-?\d+), frame (\d+)x(\d+) at (-?\d+),(-?\d+))re");
  const auto rect = [](const QRegularExpressionMatch& line, int first) {
    return QRect(line.captured(first + 2).toInt(), line.captured(first + 3).toInt(), line.captured(first).toInt(),
                 line.captured(first + 1).toInt());
  };
  std::vector<ShownWindow> open;
  for (auto match = LINE.globalMatch(trace); match.hasNext();) {
    const QRegularExpressionMatch line = match.next();
    std::erase_if(open, [&](const ShownWindow& window) { return window.id == line.captured(4); });
    if (line.captured(1) == "hidden") continue;
    open.push_back({line.captured(2), line.captured(3), line.captured(4), line.captured(5).toULongLong(nullptr, 16),
                    rect(line, 6), rect(line, 10)});
  }
  return open;
}

// The desktop a journey runs on, as a person meets it.
class JourneyDesktop {
 public:
  enum class Key { F2, Escape, Return };

  virtual ~JourneyDesktop() = default;
  virtual QString Name() const = 0;
  // What a person sees of the whole screen, at the screen's own density.
  virtual QImage FullPicture() = 0;
  virtual QProcessEnvironment Environment() const = 0;
  virtual QRect Screen() const = 0;
  // What the desktop shows of an area of the screen.
  virtual QImage Picture(const QRect& area) = 0;
  virtual void Click(QPoint at) = 0;
  virtual void RightClick(QPoint at) = 0;
  virtual void DoubleClick(QPoint at) = 0;
  virtual void Press(Key key) = 0;
  // Where a shown window's frame is, as the desktop has it (the toolkit's word where the
  // desktop tells it), and its client area within.
  virtual QRect FrameOf(const ShownWindow& window, qint64 process) = 0;
  virtual QRect ClientOf(const ShownWindow& window, qint64 process) = 0;
};

enum class JourneyMode { TodayWindow, TopBar, BottomBar };

// The journeys run at scale 1; GLIMLINE_JOURNEY_SCALE=2 runs them on a desktop scaled twice
// (for pictures of every dialog at that scale: the X screen must then be large enough, as
// GLIMLINE_TEST_X_SCREEN=1920x1080 makes it). Places are in the program's own pixels.
inline int JourneyScale() { return std::max(qEnvironmentVariableIntValue("GLIMLINE_JOURNEY_SCALE"), 1); }

inline const char* ModeName(JourneyMode mode) {
  return mode == JourneyMode::TodayWindow ? "Today window" : mode == JourneyMode::TopBar ? "top bar" : "bottom bar";
}

inline std::string JourneyTestName(const ::testing::TestParamInfo<JourneyMode>& mode) {
  return mode.param == JourneyMode::TodayWindow ? "TodayWindow"
         : mode.param == JourneyMode::TopBar    ? "TopBar"
                                                : "BottomBar";
}

// What a dialog's picture shows, to tell that it, and nothing over it, is on the screen.
namespace journey_look {

inline bool White(QRgb pixel) { return qRed(pixel) > 245 && qGreen(pixel) > 245 && qBlue(pixel) > 245; }

// The share of white pixels in a band of rows of the picture.
inline double WhiteShare(const QImage& picture, int top, int bottom) {
  int white = 0, all = 0;
  for (int y = std::max(top, 0); y < std::min(bottom, picture.height()); ++y)
    for (int x = 0; x < picture.width(); ++x, ++all) white += White(picture.pixel(x, y)) ? 1 : 0;
  return all ? static_cast<double>(white) / all : 0;
}

// The options page: white, with the banner (187 x 52 pixels, dark blue) centred at its top.
inline bool IsOptionsPage(const QImage& picture) {
  const QImage banner = picture.copy(picture.width() / 2 - 80, 25, 160, 40);
  return WhiteShare(picture, picture.height() - 60, picture.height()) > 0.97 && WhiteShare(banner, 0, 40) < 0.3;
}
// The options sheet: its title row, and its tabs along its foot, which is not white.
inline bool IsOptionsSheet(const QImage& picture) {
  const QImage tabs = picture.copy(0, picture.height() - 14, 200, 12);
  return WhiteShare(tabs, 0, tabs.height()) < 0.8 && WhiteShare(picture, 40, picture.height() - 40) > 0.6;
}
// The colour chooser: many strong colours (its palette and colour field).
inline bool IsColourChooser(const QImage& picture) {
  int strong = 0;
  for (int y = 0; y < picture.height(); y += 2)
    for (int x = 0; x < picture.width(); x += 2) strong += QColor(picture.pixel(x, y)).hsvSaturation() > 150 ? 1 : 0;
  return strong > 400;
}
// The story: blue text on white.
inline bool IsStory(const QImage& picture) {
  int blue = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb pixel = picture.pixel(x, y);
      blue += qBlue(pixel) > 200 && qRed(pixel) < 120 && qGreen(pixel) < 120 ? 1 : 0;
    }
  return blue > 100 && WhiteShare(picture, 0, picture.height()) > 0.5;
}

}  // namespace journey_look

// One run of the program on the desktop, and the journeys through it.
class Journey {
 public:
  Journey(JourneyDesktop& desktop, JourneyMode mode) : desktop(desktop), mode(mode) {
    ServiceOptions options;
    options.content = std::make_shared<DemoContent>(1);
    server = std::make_unique<PageServer>(options, 0);
  }
  ~Journey() {
    // Beside the pictures, what the program said.
    if (const QString folder = qEnvironmentVariable("GLIMLINE_JOURNEY_PICTURES"); !folder.isEmpty()) {
      QFile said(QString("%1/%2-%3.txt").arg(folder, desktop.Name(), QString(ModeName(mode)).replace(' ', '-')));
      if (said.open(QIODevice::WriteOnly)) said.write(Said().toUtf8());
    }
    if (today.state() == QProcess::NotRunning) return;
    today.kill();
    today.waitForFinished(10000);
  }
  Journey(const Journey&) = delete;
  Journey& operator=(const Journey&) = delete;

  // Only headlines, fastest: a double tap soon finds one.
  static void ShowOnlyNews() {
    HKEY misc = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, MISC_KEY, 0, nullptr, 0, KEY_WRITE, nullptr, &misc, nullptr);
    const DWORD off = 0, fastest = 4;
    for (const WCHAR* name : {u"Weather", u"Batter Power", u"Time"})
      RegSetValueExW(misc, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&off), sizeof off);
    RegSetValueExW(misc, u"Ticker Speed", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&fastest), sizeof fastest);
    RegCloseKey(misc);
  }
  static std::optional<DWORD> MiscValue(const WCHAR* name) {
    HKEY misc = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, MISC_KEY, 0, 0, &misc) != ERROR_SUCCESS) return std::nullopt;
    DWORD value = 0, size = sizeof value;
    const bool read =
        RegQueryValueExW(misc, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS;
    RegCloseKey(misc);
    return read ? std::optional<DWORD>(value) : std::nullopt;
  }

  // Starts the program and waits until its ticker runs; false (with the failure said) if not.
  bool Start() {
    ShowOnlyNews();
    QProcessEnvironment environment = desktop.Environment();
    environment.insert("GLIMLINE_SERVICE_HOST", QString("127.0.0.1:%1").arg(server->Port()));
    environment.insert("GLIMLINE_DEBUG", "window");
    today.setProcessEnvironment(environment);
    today.setStandardErrorFile(errors);
    QStringList arguments{"--device-root", QString::fromStdString(deviceRoot.Path().string()), "--seconds", "600"};
    if (mode == JourneyMode::TopBar) arguments << "--strip";
    if (mode == JourneyMode::BottomBar) arguments << "--strip=bottom";
    today.start(TODAY_PROGRAM, arguments);
    EXPECT_TRUE(today.waitForStarted());
    const bool shown = WaitFor([&] { return Newest("Today").has_value(); }, 20000);
    EXPECT_TRUE(shown) << Said().toStdString();
    if (!shown) return false;
    // Its place once the desktop has settled it (a compositor places and tiles it meanwhile).
    WaitFor(
        [&] {
          const QRect before = Client("Today");
          QThread::msleep(300);
          return Client("Today") == before;
        },
        5000);
    strip = StripArea();
    // The line moves once the items are loaded and the first line is composed.
    const QRect line = strip.adjusted(40, 2, -2, -2);
    const bool moving = WaitFor(
        [&] {
          const QImage before = desktop.Picture(line);
          QThread::msleep(300);
          return desktop.Picture(line) != before;
        },
        30000);
    EXPECT_TRUE(moving) << "the ticker runs\n" << Said().toStdString();
    KeepPicture("the ticker");
    return moving;
  }

  // Right-click, "Settings of glimLine", the page's OK.
  void SettingsAndOk() {
    ASSERT_TRUE(OpenSettingsFromMenu());
    CloseWithOk("GlimLine Options");
  }

  // Settings, Options, each of the sheet's pages, the colour chooser; the first time the
  // chooser and the sheet are left with Escape (Cancel), the second time a colour is picked
  // and the Date segment switched, and both are left with OK.
  void OptionsSheetAndChooser(bool accept) {
    ASSERT_TRUE(OpenSettingsFromMenu());
    const QRect page = Client("GlimLine Options");
    // The Options button: 90 x 25 at ((W - 210) / 2 + 120, 150), W the width laid out for.
    desktop.Click(page.topLeft() + QPoint((page.width() - 210) / 2 + 120 + 45, 162));
    ASSERT_TRUE(ExpectShown("the options sheet", "GlimLine Options", journey_look::IsOptionsSheet, 2));
    const QRect sheet = Client("GlimLine Options");
    QImage last = desktop.Picture(sheet);
    for (const int tabX : {STOCK_TAB_X, MISC_TAB_X, NEWS_TAB_X, MISC_TAB_X}) {
      desktop.Click(QPoint(sheet.left() + tabX, sheet.bottom() - TAB_FROM_FOOT));
      const bool changed = WaitFor([&] { return desktop.Picture(sheet) != last; }, 5000);
      EXPECT_TRUE(changed) << "the sheet shows the page of the tab at x " << tabX;
      QThread::msleep(200);
      last = desktop.Picture(sheet);
      EXPECT_TRUE(journey_look::IsOptionsSheet(last)) << "the sheet stays on top";
    }
    // On the Misc page: the Font Color button opens the chooser.
    desktop.Click(sheet.topLeft() + QPoint(FONT_COLOUR_X, FONT_COLOUR_Y));
    ASSERT_TRUE(ExpectShown("the colour chooser", "", journey_look::IsColourChooser, 1, "QColorDialog"));
    const QRect chooser = Client("", "QColorDialog");
    if (accept) desktop.Click(chooser.topLeft() + QPoint(BASIC_COLOUR_X, BASIC_COLOUR_Y));
    QThread::msleep(200);
    desktop.Press(accept ? JourneyDesktop::Key::Return : JourneyDesktop::Key::Escape);
    EXPECT_TRUE(WaitFor([&] { return !Newest("", "QColorDialog"); }, 5000)) << "the chooser closes";
    ExpectOnTop("the options sheet", "GlimLine Options", journey_look::IsOptionsSheet);
    if (accept) {
      desktop.Click(sheet.topLeft() + QPoint(DATE_BOX_X, DATE_BOX_Y));
      dateSwitched = !dateSwitched;
      colourPicked = true;
      QThread::msleep(200);
      desktop.Click(QPoint(sheet.right() - SHEET_OK_FROM_RIGHT, sheet.top() + SHEET_OK_Y));
    } else {
      desktop.Press(JourneyDesktop::Key::Escape);
    }
    EXPECT_TRUE(WaitFor([&] { return Count("GlimLine Options") == 1; }, 5000)) << "the sheet closes";
    ExpectOnTop("the options page", "GlimLine Options", journey_look::IsOptionsPage);
    CloseWithOk("GlimLine Options");
  }

  // A double tap on a headline, the story's next page and back, its OK.
  void StoryPages() {
    bool opened = false;
    for (int attempt = 0; attempt < 12 && !opened; ++attempt) {
      tap = QPoint(TextOnTheLine(), strip.center().y());
      desktop.DoubleClick(tap);
      opened = WaitFor([&] { return Newest("glimReel News").has_value(); }, 2000) &&
               WaitFor([&] { return journey_look::IsStory(desktop.Picture(Client("glimReel News"))); }, 8000);
      if (!opened && Newest("glimReel News")) {
        desktop.Press(JourneyDesktop::Key::Escape);
        WaitFor([&] { return !Newest("glimReel News"); }, 3000);
      }
    }
    if (!opened) KeepPicture("no story");
    ASSERT_TRUE(opened) << "no story opened from a double tap on the line at " << tap.x() << "," << tap.y() << "\n"
                        << Said().toStdString();
    ASSERT_TRUE(ExpectShown("the story", "glimReel News", journey_look::IsStory, 1));
    const QRect story = Client("glimReel News");
    const QImage first = desktop.Picture(story);
    // The next-page arrow (16 x 16 at W / 2 + 25, H - 49 of the dialog's W x H), where the
    // story has more than one page.
    const QPoint next = story.topLeft() + QPoint(story.width() / 2 + 25 + 8, story.height() - 49 + 8);
    desktop.Click(next);
    QThread::msleep(500);
    const QImage second = desktop.Picture(story);
    EXPECT_TRUE(journey_look::IsStory(second));
    if (second != first) {
      desktop.Click(story.topLeft() + QPoint(story.width() / 2 - 41 + 8, story.height() - 49 + 8));
      // The text is the first page's again (the arrows below it show how they were pressed).
      const auto text = [&](const QImage& picture) {
        return picture.copy(0, 0, picture.width(), picture.height() - 60);
      };
      EXPECT_TRUE(WaitFor([&] { return text(desktop.Picture(story)) == text(first); }, 3000))
          << "back to the first page";
    }
    CloseWithOk("glimReel News");
  }

  // A place on the line with text on both sides of it (the middle of the longest stretch of
  // text, where a tap lands on a headline even as the line moves on).
  int TextOnTheLine() {
    const QImage line = desktop.Picture(strip);
    std::vector<bool> inked(static_cast<std::size_t>(std::max(line.width(), 0)), false);
    for (int x = 40; x < line.width(); ++x)
      for (int y = 2; y < line.height() - 2; ++y)
        if (qRed(line.pixel(x, y)) > 150 || qGreen(line.pixel(x, y)) > 150) inked[static_cast<std::size_t>(x)] = true;
    // Text runs on over the blanks between words (up to 12 columns).
    int best = strip.center().x(), longest = 0, start = -1, lastInk = -100;
    for (int x = 0; x <= line.width(); ++x) {
      const bool ink = x < line.width() && inked[static_cast<std::size_t>(x)];
      if (ink && start < 0) start = x;
      if (ink) lastInk = x;
      if (start >= 0 && (x == line.width() || (!ink && x - lastInk > 12))) {
        if (lastInk - start > longest) {
          longest = lastInk - start;
          best = strip.left() + (start + lastInk) / 2;
        }
        start = -1;
      }
    }
    return best;
  }

  // F2 opens the settings page (once the bar or window was tapped, so that keys go to it),
  // Escape closes it.
  void F2AndEscape() {
    ASSERT_TRUE(F2());
    desktop.Press(JourneyDesktop::Key::Escape);
    EXPECT_TRUE(WaitFor([&] { return !Newest("GlimLine Options"); }, 5000)) << "Escape closes the page";
  }

  bool F2() {
    tap = QPoint(strip.left() + 10, strip.center().y());
    desktop.Click(tap);  // the icon: keys to the window
    QThread::msleep(300);
    desktop.Press(JourneyDesktop::Key::F2);
    return ExpectShown("the options page", "GlimLine Options", journey_look::IsOptionsPage, 1);
  }

  // SIGTERM ends the program at once, through its unload path: the settings changed on the
  // way are in the registry.
  void StopAndCheckSettings(std::optional<DWORD> dateBefore, std::optional<DWORD> colourBefore) {
    ASSERT_TRUE(Alive()) << Said().toStdString();
    QElapsedTimer clock;
    clock.start();
    today.terminate();
    ASSERT_TRUE(today.waitForFinished(10000));
    stopMilliseconds = clock.elapsed();
    EXPECT_EQ(today.exitStatus(), QProcess::NormalExit) << Said().toStdString();
    EXPECT_EQ(today.exitCode(), 0) << Said().toStdString();
    const std::optional<DWORD> date = MiscValue(u"Date");
    ASSERT_TRUE(date.has_value()) << "the settings were written";
    EXPECT_EQ(*date != 0, (dateBefore.value_or(1) != 0) != dateSwitched) << "the Date segment as switched";
    if (colourPicked) {
      EXPECT_NE(MiscValue(u"Font Color"), colourBefore) << "the colour picked was kept";
    }
  }

  qint64 StopMilliseconds() const { return stopMilliseconds; }
  QString Said() const {
    QFile file(errors);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
  QProcess& Program() { return today; }
  // Where the strip (the item) is on the desktop.
  QRect Strip() const { return strip; }

  static constexpr const WCHAR* MISC_KEY = u"Software\\Quenmoor Works\\glimLine v1.0\\Options\\Misc";

 private:
  // Places in the sheet and the chooser, from their layout.
  static constexpr int NEWS_TAB_X = 25, STOCK_TAB_X = 105, MISC_TAB_X = 185, TAB_FROM_FOOT = 10;
  static constexpr int FONT_COLOUR_X = 138, FONT_COLOUR_Y = 137, DATE_BOX_X = 15, DATE_BOX_Y = 75;
  static constexpr int SHEET_OK_FROM_RIGHT = 20, SHEET_OK_Y = 11;
  static constexpr int BASIC_COLOUR_X = 40, BASIC_COLOUR_Y = 45;
  static constexpr QSize HANDHELD{240, 320};
  // A person's pause between one step and the next.
  static constexpr int SETTLE_MS = 300;

  // Whether the program still runs (the process is asked, as no event loop runs here).
  bool Alive() { return today.state() != QProcess::NotRunning && !today.waitForFinished(0); }

  std::optional<ShownWindow> Newest(const QString& title, const QString& kind = "DeviceWindow") const {
    const std::vector<ShownWindow> open = OpenWindows(Said());
    for (auto window = open.rbegin(); window != open.rend(); ++window)
      if (window->kind == kind && (title.isEmpty() || window->title == title)) return *window;
    return std::nullopt;
  }
  int Count(const QString& title) const {
    const std::vector<ShownWindow> open = OpenWindows(Said());
    return static_cast<int>(std::count_if(open.begin(), open.end(), [&](const ShownWindow& window) {
      return window.kind == "DeviceWindow" && window.title == title;
    }));
  }
  QRect Frame(const QString& title, const QString& kind = "DeviceWindow") {
    const std::optional<ShownWindow> window = Newest(title, kind);
    return window ? desktop.FrameOf(*window, today.processId()) : QRect();
  }
  QRect Client(const QString& title, const QString& kind = "DeviceWindow") {
    const std::optional<ShownWindow> window = Newest(title, kind);
    return window ? desktop.ClientOf(*window, today.processId()) : QRect();
  }

  QRect StripArea() {
    const QRect screen = desktop.Screen();
    if (mode == JourneyMode::TopBar) return QRect(screen.left(), screen.top(), screen.width(), 20);
    if (mode == JourneyMode::BottomBar) return QRect(screen.left(), screen.bottom() - 19, screen.width(), 20);
    const QRect client = Client("Today");
    return QRect(client.left(), client.top() + 28, client.width(), 20);
  }

  // The program is alive, and the newest window of the title (count of them open) is shown,
  // whole on its screen, clear of the bar, and on top: the desktop shows it as `looks` says.
  bool ExpectShown(const char* what, const QString& title, bool (*looks)(const QImage&), int count,
                   const QString& kind = "DeviceWindow") {
    const bool shown = WaitFor(
        [&] {
          const std::vector<ShownWindow> open = OpenWindows(Said());
          return std::count_if(open.begin(), open.end(), [&](const ShownWindow& window) {
                   return window.kind == kind && (title.isEmpty() || window.title == title);
                 }) >= count;
        },
        5000);
    EXPECT_TRUE(Alive()) << what << ": the program ended\n" << Said().toStdString();
    EXPECT_TRUE(shown) << what << " is shown\n" << Said().toStdString();
    if (!shown) return false;
    const QRect frame = Frame(title, kind);
    const QRect screen = desktop.Screen();
    EXPECT_TRUE(screen.contains(frame)) << what << " is whole on its screen: " << frame.x() << "," << frame.y() << " "
                                        << frame.width() << "x" << frame.height();
    if (mode != JourneyMode::TodayWindow) {
      EXPECT_FALSE(frame.intersects(strip)) << what << " leaves the bar clear: " << frame.y() << " " << frame.height();
    }
    if (mode != JourneyMode::TodayWindow && kind == "DeviceWindow") {
      // The device's screen of a bar: a handheld's, against the bar, under the tap.
      const int left = std::clamp(tap.x() - HANDHELD.width() / 2, screen.left(), screen.right() + 1 - HANDHELD.width());
      const int top = mode == JourneyMode::TopBar ? strip.bottom() + 1 : strip.top() - HANDHELD.height();
      const QRect handheld(QPoint(left, top), HANDHELD);
      EXPECT_TRUE(handheld.adjusted(-1, -1, 1, 1).contains(frame))
          << what << " opens on the handheld's screen beside the bar, under the tap at " << tap.x() << ": " << frame.x()
          << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    }
    return ExpectOnTop(what, title, looks, kind);
  }

  bool ExpectOnTop(const char* what, const QString& title, bool (*looks)(const QImage&),
                   const QString& kind = "DeviceWindow") {
    const bool onTop = WaitFor([&] { return looks(desktop.Picture(Client(title, kind))); }, 5000);
    EXPECT_TRUE(onTop) << what << " is on top: the desktop shows it where it is";
    KeepPicture(what);
    return onTop;
  }

  // With GLIMLINE_JOURNEY_PICTURES=FOLDER, the desktop's picture at each dialog is kept there
  // for a person to look at.
  void KeepPicture(const char* what) {
    const QString folder = qEnvironmentVariable("GLIMLINE_JOURNEY_PICTURES");
    if (folder.isEmpty()) return;
    const QString name = QString("%1/%2-%3-%4.png")
                             .arg(folder, desktop.Name(), QString(ModeName(mode)).replace(' ', '-'))
                             .arg(++pictures, 3, 10, QChar('0'));
    desktop.FullPicture().save(name.left(name.size() - 4) + "-" + QString(what).replace(' ', '-') + ".png");
  }

  // Right-click on the line; the menu's first entry, "Settings of glimLine"; the page shows.
  bool OpenSettingsFromMenu() {
    const QPoint at(strip.left() + strip.width() / 3, strip.center().y());
    tap = at;
    desktop.RightClick(at);
    const bool menu = WaitFor([&] { return Newest("", "QMenu").has_value(); }, 5000);
    EXPECT_TRUE(menu) << "the menu opens\n" << Said().toStdString();
    if (!menu) return false;
    QThread::msleep(300);
    const QRect entries = Frame("", "QMenu");
    // Its first entry, at its top (below the pointer, or above it along a bottom bar).
    desktop.Click(QPoint(entries.left() + 30, entries.top() + 12));
    return ExpectShown("the options page", "GlimLine Options", journey_look::IsOptionsPage, 1);
  }

  // The dialog's OK, in its top-right corner, closes it.
  void CloseWithOk(const QString& title) {
    const QRect client = Client(title);
    desktop.Click(QPoint(client.right() - 9, client.top() + 9));
    EXPECT_TRUE(WaitFor([&] { return !Newest(title); }, 5000)) << title.toStdString() << " closes with its OK";
    QThread::msleep(SETTLE_MS);
    EXPECT_TRUE(Alive()) << Said().toStdString();
  }

  JourneyDesktop& desktop;
  JourneyMode mode;
  ScopedDeviceRoot deviceRoot;
  std::unique_ptr<PageServer> server;
  QProcess today;
  const QString errors = QString::fromStdString((deviceRoot.Path() / "today.err").string());
  QRect strip;
  QPoint tap;  // the last place the line was tapped
  bool dateSwitched = false;
  bool colourPicked = false;
  qint64 stopMilliseconds = -1;
  int pictures = 0;
};

// Every journey, on one run of the program.
inline void RunJourneys(JourneyDesktop& desktop, JourneyMode mode) {
  SCOPED_TRACE(ModeName(mode));
  Journey journey(desktop, mode);
  const std::optional<DWORD> dateBefore = Journey::MiscValue(u"Date");
  const std::optional<DWORD> colourBefore = Journey::MiscValue(u"Font Color");
  ASSERT_TRUE(journey.Start());
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    journey.SettingsAndOk();
    if (::testing::Test::HasFatalFailure()) return;
  }
  for (bool accept : {false, true}) {
    journey.OptionsSheetAndChooser(accept);
    if (::testing::Test::HasFatalFailure()) return;
  }
  for (int i = 0; i < 2; ++i) {
    journey.StoryPages();
    if (::testing::Test::HasFatalFailure()) return;
  }
  journey.F2AndEscape();
  // The stop comes with the page open: it ends as its Cancel does, and the program at once.
  journey.F2();
  journey.StopAndCheckSettings(dateBefore, colourBefore);
  std::printf("%s: SIGTERM with the options page open ended the program in %lld ms\n", ModeName(mode),
              static_cast<long long>(journey.StopMilliseconds()));
}
