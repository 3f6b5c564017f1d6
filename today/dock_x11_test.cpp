// The strip's dock hints as a window manager reads them: the program runs on the test's
// virtual X server, and the test reads the window properties of its strip from that server.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <optional>
#include <vector>

#include "x11_client.h"

namespace {

TEST(StripDockOnX11, TheStripIsADockThatReservesItsEdge) {
  X11Client x;
  ASSERT_TRUE(x.Ok());
  const int screenWidth = x.Screen().width_in_pixels;
  const xcb_atom_t dock = x.Atom("_NET_WM_WINDOW_TYPE_DOCK");

  const struct Case {
    const char* option;
    bool bottom;
  } cases[] = {{"--strip", false}, {"--strip=bottom", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    QTemporaryDir deviceRoot;
    QProcess today;
    today.start(TODAY_PROGRAM, {c.option, "--seconds", "30", "--device-root", deviceRoot.path()});
    // The strip once it has its strut: its place and height are final then.
    std::optional<std::vector<std::uint32_t>> strut;
    for (int i = 0; i < 200 && !strut; ++i) {
      QThread::msleep(50);
      for (xcb_window_t window : x.TopLevels()) {
        const Property type = x.Read(window, "_NET_WM_WINDOW_TYPE");
        const Property partial = x.Read(window, "_NET_WM_STRUT_PARTIAL");
        if (type.values != std::vector<std::uint32_t>{dock} || partial.values.size() != 12) continue;
        strut = partial.values;
        EXPECT_EQ(x.Read(window, "_NET_WM_STRUT").values,
                  std::vector<std::uint32_t>(partial.values.begin(), partial.values.begin() + 4));
        EXPECT_EQ(x.Read(window, "_NET_WM_DESKTOP").values, std::vector<std::uint32_t>{0xFFFFFFFF});
      }
    }
    today.terminate();
    EXPECT_TRUE(today.waitForFinished(30000));
    ASSERT_TRUE(strut.has_value()) << today.readAllStandardError().toStdString();
    // 20 pixels along the strip's edge, across the whole width.
    const std::uint32_t last = static_cast<std::uint32_t>(screenWidth - 1);
    const std::vector<std::uint32_t> expected =
        c.bottom ? std::vector<std::uint32_t>{0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0, last}
                 : std::vector<std::uint32_t>{0, 0, 20, 0, 0, 0, 0, 0, 0, last, 0, 0};
    EXPECT_EQ(*strut, expected);
  }
}

}  // namespace
