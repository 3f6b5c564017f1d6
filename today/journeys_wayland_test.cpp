// The journeys through the menu and dialogs (journeys.h) on a real Wayland compositor
// (headless sway), with the compositor's virtual pointer and keyboard: the Today window (a
// window sway tiles), a top bar and a bottom bar (layer surfaces, their dialogs placed
// beside them). What is on top is what sway's own picture of its output shows. Skipped, and
// said so, where sway or grim is not installed.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include <optional>

#include "journeys.h"
#include "testing/headless_sway.h"

namespace {

// The window of the process with the title in sway's tree: its frame and its client area.
std::optional<std::pair<QRect, QRect>> FindInTree(const QJsonObject& node, qint64 process, const QString& title) {
  if (node["pid"].toInteger() == process && node["name"].toString() == title) {
    const QJsonObject rect = node["rect"].toObject(), content = node["window_rect"].toObject();
    const QJsonObject deco = node["deco_rect"].toObject();
    const QRect frame(rect["x"].toInt(), rect["y"].toInt() - deco["height"].toInt(), rect["width"].toInt(),
                      rect["height"].toInt() + deco["height"].toInt());
    const QRect client(rect["x"].toInt() + content["x"].toInt(), rect["y"].toInt() + content["y"].toInt(),
                       content["width"].toInt(), content["height"].toInt());
    return std::make_pair(frame, client);
  }
  for (const char* children : {"nodes", "floating_nodes"})
    for (const QJsonValue child : node[children].toArray())
      if (auto found = FindInTree(child.toObject(), process, title)) return found;
  return std::nullopt;
}

// The output in the program's own pixels: with a scale, sway's logical pixels (the places it
// reports), pictures brought down to them.
class SwayDesktop : public JourneyDesktop {
 public:
  SwayDesktop(HeadlessSway& sway, int scale) : sway(sway), scale(scale) {
    if (scale != 1) sway.Command(QString("output HEADLESS-1 scale %1").arg(scale));
  }
  QProcessEnvironment Environment() const override { return sway.ProgramEnvironment(); }
  QString Name() const override { return scale == 1 ? "sway" : QString("sway-scale%1").arg(scale); }
  QRect Screen() const override { return QRect(0, 0, HeadlessSway::WIDTH / scale, HeadlessSway::HEIGHT / scale); }
  QImage Picture(const QRect& area) override {
    if (area.isEmpty()) return QImage();
    const QImage picture = sway.Picture(area);
    return scale == 1 ? picture : picture.scaled(area.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
  }
  QImage FullPicture() override { return sway.Picture(Screen()); }
  // The pointer's places are the output's pixels at scale 1 (the extent the virtual pointer is
  // told), spread over the logical output.
  void Click(QPoint at) override { sway.Click(at.x() * scale, at.y() * scale); }
  void RightClick(QPoint at) override {
    lastRightClick = at;
    sway.Click(at.x() * scale, at.y() * scale, HeadlessSway::RIGHT_BUTTON);
  }
  void DoubleClick(QPoint at) override { sway.DoubleClick(at.x() * scale, at.y() * scale); }
  void Press(Key key) override {
    sway.Key(key == Key::F2       ? HeadlessSway::F2_KEY
             : key == Key::Escape ? HeadlessSway::ESCAPE_KEY
                                  : HeadlessSway::RETURN_KEY);
  }
  QRect FrameOf(const ShownWindow& window, qint64 process) override { return Place(window, process).first; }
  QRect ClientOf(const ShownWindow& window, qint64 process) override { return Place(window, process).second; }

 private:
  // Windows sway manages are in its tree; a menu opens at the pointer (above it where there
  // is no room below); the others are layer surfaces at the places the program gave them.
  std::pair<QRect, QRect> Place(const ShownWindow& window, qint64 process) {
    if (auto managed = FindInTree(sway.Ask("get_tree").object(), process, window.title)) return *managed;
    if (window.kind == "QMenu") {
      QRect menu(lastRightClick, window.frame.size());
      if (menu.bottom() >= Screen().height()) menu.moveBottom(lastRightClick.y() - 1);
      return {menu, menu};
    }
    return {window.frame, window.client};
  }

  HeadlessSway& sway;
  int scale;
  QPoint lastRightClick;
};

class JourneysOnWayland : public ::testing::TestWithParam<JourneyMode> {
 protected:
  void SetUp() override {
    const QString missing = HeadlessSway::Missing();
    if (!missing.isEmpty()) GTEST_SKIP() << "skipped: " << missing.toStdString();
    sway.emplace();
    ASSERT_TRUE(sway->Running()) << sway->Problem().toStdString();
    if (sway->Picture(QRect(0, 0, 1, 1)).isNull()) GTEST_SKIP() << "skipped: grim is not installed";
  }

  std::optional<HeadlessSway> sway;
};

TEST_P(JourneysOnWayland, MenuSettingsSheetChooserStoryAndKeysAgainAndAgain) {
  SwayDesktop desktop(*sway, JourneyScale());
  RunJourneys(desktop, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Modes, JourneysOnWayland,
                         ::testing::Values(JourneyMode::TodayWindow, JourneyMode::TopBar, JourneyMode::BottomBar),
                         JourneyTestName);

}  // namespace
