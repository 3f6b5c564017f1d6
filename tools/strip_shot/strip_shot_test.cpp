// The strip on denser screens, as a person sees it: glimline-strip-shot draws the strip over
// a plain white Today window in a program of its own on a screen of 1, 2 and 1.5 device pixels
// per logical pixel (QT_SCALE_FACTOR is read when the program's application starts), and the
// pictures it saves are measured.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <map>

namespace {

constexpr int STRIP_HEIGHT = 20;
constexpr int ICON_AREA = 30;  // logical pixels at the strip's left, under the icon

struct Shot {
  QImage today, strip;
};

Shot TakeShot(const char* scale) {
  QTemporaryDir folder;
  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(scale));
  program.setProcessEnvironment(environment);
  program.start(QStringLiteral(STRIP_SHOT_PROGRAM),
                {QStringLiteral("--plain"), folder.filePath("today.png"), folder.filePath("strip.png")});
  const bool ended = program.waitForFinished(60000);
  EXPECT_TRUE(ended && program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0)
      << "at scale " << scale << ": " << program.readAllStandardError().toStdString();
  return {QImage(folder.filePath("today.png")), QImage(folder.filePath("strip.png"))};
}

// The strip's text edge pixels: those right of the icon area that are neither the white
// background nor the text's own colour (the anti-aliased edges of the glyphs), divided by the
// scale. The strip shows the same glyphs at every scale, so this is the edge pixels per glyph
// in proportion. Drawn at the screen's density, a glyph's outline is scale times as long and
// its blurred rim stays about one device pixel wide: the measure stays close to scale 1's. A
// picture drawn at scale 1 and enlarged has rims scale pixels wide, smooth or in blocks of
// scale x scale: the measure grows with the scale.
double EdgePixelsPerScale(const QImage& strip, int scale, QRgb text) {
  int edge = 0;
  for (int y = 0; y < strip.height(); ++y)
    for (int x = ICON_AREA * scale; x < strip.width(); ++x) {
      const QRgb pixel = strip.pixel(x, y) | 0xFF000000;
      edge += pixel != qRgb(255, 255, 255) && pixel != text;
    }
  return static_cast<double>(edge) / scale;
}

// The colour most of the inked pixels have: the text's.
QRgb TextColour(const QImage& strip) {
  std::map<QRgb, int> counts;
  for (int y = 0; y < strip.height(); ++y)
    for (int x = ICON_AREA; x < strip.width(); ++x) ++counts[strip.pixel(x, y) | 0xFF000000];
  counts.erase(qRgb(255, 255, 255));
  QRgb most = 0;
  int mostCount = 0;
  for (auto [colour, count] : counts)
    if (count > mostCount) std::tie(most, mostCount) = std::pair{colour, count};
  return most;
}

TEST(StripShotTest, AtScaleTwoTheStripIsFortyPixelsHighWithTextDrawnSharpNotEnlarged) {
  const Shot one = TakeShot("1"), two = TakeShot("2");
  ASSERT_EQ(one.strip.size(), QSize(320, STRIP_HEIGHT));
  ASSERT_EQ(two.strip.size(), QSize(640, 2 * STRIP_HEIGHT));
  EXPECT_EQ(two.today.size(), QSize(640, 120));
  const QRgb text = TextColour(one.strip);

  const double atOne = EdgePixelsPerScale(one.strip, 1, text);
  const double atTwo = EdgePixelsPerScale(two.strip, 2, text);
  const QSize doubled = one.strip.size() * 2;
  const double smoothlyEnlarged =
      EdgePixelsPerScale(one.strip.scaled(doubled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), 2, text);
  const double blockEnlarged =
      EdgePixelsPerScale(one.strip.scaled(doubled, Qt::IgnoreAspectRatio, Qt::FastTransformation), 2, text);
  ASSERT_GT(atOne, 100) << "the text has edges to measure";
  EXPECT_GT(atTwo, 0.7 * atOne);
  EXPECT_LT(atTwo, 1.3 * atOne);
  EXPECT_GT(smoothlyEnlarged, 1.7 * atOne);
  EXPECT_GT(blockEnlarged, 1.7 * atOne);
  RecordProperty("edgePixelsAtOne", std::to_string(atOne));
  RecordProperty("edgePixelsAtTwo", std::to_string(atTwo));
  RecordProperty("edgePixelsEnlarged", std::to_string(smoothlyEnlarged));
}

// Between whole ratios the strip is drawn at 2 and shown scaled down: the program runs, the
// strip has its height, and the plain background holds no seam: the rows above the text are
// white from the icon area to the right end.
TEST(StripShotTest, AtScaleOneAndAHalfTheStripIsWholeAndSeamless) {
  const Shot shot = TakeShot("1.5");
  ASSERT_EQ(shot.strip.size(), QSize(480, 30));
  ASSERT_EQ(shot.today.size(), QSize(480, 90));
  int other = 0;
  for (int y = 0; y < 3; ++y)
    for (int x = ICON_AREA * 3 / 2; x < shot.strip.width(); ++x)
      other += (shot.strip.pixel(x, y) | 0xFF000000) != qRgb(255, 255, 255);
  EXPECT_EQ(other, 0);
  EXPECT_NE(TextColour(shot.strip), 0u) << "the text is shown";
}

}  // namespace
