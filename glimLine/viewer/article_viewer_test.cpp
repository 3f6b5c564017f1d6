// The article viewer as the item window runs it: a modal dialog over a 240-pixel item,
// with stories from the services stand-in on loopback.
#include "viewer/article_viewer.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <QtMath>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "coredll/dialogs.h"
#include "coredll/gdi.h"
#include "coredll/host.h"
#include "coredll/strings.h"
#include "coredll/test_hooks.h"
#include "coredll/text_drawing.h"
#include "coredll/timers.h"
#include "feeds/feed_requests.h"
#include "feeds/headline_extraction.h"
#include "feeds/service_settings.h"
#include "host/host_variables.h"
#include "host/load_item_icons.h"
#include "ole32/com.h"
#include "resources/resource_ids.h"
#include "testing/icon_pixels.h"
#include "testing/stand_in_services.h"
#include "testing/widget_input.h"
#include "ticker/painting_state.h"
#include "ticker/ticker_state.h"

namespace {
// Makes the dialog 240 - 60 = 180 pixels wide and the text measured at 240 - 80 = 160.
constexpr int ITEM_WIDTH = 240;
constexpr UINT_PTR SCRIPT_TIMER = 77;
constexpr DWORD WAIT_MS = 10000;

// The open dialog, noted by RecordingViewer; the script and the fixture's helpers reach the
// buttons through it.
HWND viewer = nullptr;
// Held here because a timer callback is a plain function and cannot carry captured variables.
std::function<void()> script;

// DialogBoxParamW does not return before the dialog closes, so the handle is picked up from the
// first message that the tests need. Messages then go on unchanged to the real procedure.
LRESULT RecordingViewer(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) viewer = dialog;
  return ArticleViewer(dialog, message, wParam, lParam);
}

// Runs the script once inside the viewer's modal loop, then cancels the viewer if the
// script left it open (the viewer closes itself with IDOK).
void RunScript(HWND window, UINT, UINT_PTR id, DWORD) {
  // Stopped first: a timer repeats, and the script pumps messages itself, so it could otherwise be
  // entered again while still running.
  KillTimer(window, id);
  if (script) script();
  // Without this the modal loop would go on and the test would hang.
  if (IsWindowVisible(viewer)) SendMessageW(viewer, WM_COMMAND, IDCANCEL, 0);
}

// Uses the same flags as the page layout, so the heights can be compared exactly.
int MeasureWrapped(HDC dc, const WCHAR* text, int width) {
  RECT box = {0, 0, width, 0};
  return DrawTextW(dc, text, -1, &box, DT_CALCRECT | DT_WORDBREAK);
}

// What the owner-drawn button shows matches the icon wherever the icon is opaque.
bool ShowsIcon(HWND button, HICON icon) {
  // An opaque pixel looks the same over black and over white, while a transparent one takes on the
  // background. Pixels that differ between the two are therefore left out below.
  const std::vector<COLORREF> overBlack = IconPixels(icon, RGB(0, 0, 0));
  const std::vector<COLORREF> overWhite = IconPixels(icon, RGB(255, 255, 255));
  HDC dc = GetDC(button);
  int compared = 0, same = 0;
  // Walks the 16 x 16 pixels row by row: i = 35 is x 3, y 2.
  for (int i = 0; i < 256; ++i) {
    if (overBlack[i] != overWhite[i]) continue;
    ++compared;
    if (GetPixel(dc, i % 16, i / 16) == overBlack[i]) ++same;
  }
  ReleaseDC(button, dc);
  // Requires at least one opaque pixel, or an entirely transparent icon would match anything.
  return compared > 0 && same == compared;
}

class ArticleViewerTest : public ::testing::Test {
 protected:
  // Done once for the suite: the icons and the window class serve all its tests, and hInstance is
  // the module that the dialog template is later taken from.
  static void SetUpTestSuite() {
    hInstance = PluginResources();
    LoadItemIcons();
    WNDCLASSW itemClass = {};
    itemClass.lpfnWndProc = DefWindowProcW;
    itemClass.lpszClassName = u"ArticleViewerTestItem";
    RegisterClassW(&itemClass);
  }

  // The order matters: the services must run before headlines are requested, and hwndItem must
  // exist before the viewer reads its width.
  void SetUp() override {
    services.emplace(11);
    ASSERT_GT(services->Port(), 0);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    hwndItem = CreateWindowExW(0, u"ArticleViewerTestItem", u"", WS_VISIBLE, 0, 0, ITEM_WIDTH, 20, nullptr, nullptr,
                               nullptr, nullptr);
    ASSERT_NE(hwndItem, nullptr);
    // A failed assertion in there returns only from that method, but it still counts as fatal, so
    // the test body is then skipped.
    LoadWorldHeadlines();
  }

  void TearDown() override {
    DestroyWindow(hwndItem);
    hwndItem = nullptr;
    // The record is global, so headlines left in it would reach the next test.
    FeedOf(tickerState, World).headlines.Clear();
    CoUninitialize();
    services.reset();
  }

  // The World headlines of news service 2, shown from index 1 of the ticker line.
  void LoadWorldHeadlines() {
    tickerState.newsSource = 2;
    NewsFeed& feed = FeedOf(tickerState, World);
    RefreshNews(tickerState, World);
    // The request returns before the feed has arrived; pumping messages lets the download finish.
    // Parsing needs the complete answer.
    ASSERT_TRUE(PumpMessagesUntil([&feed] { return feed.slot.complete == 1; }, WAIT_MS));
    ASSERT_TRUE(ParseHeadlines(tickerState, World));
    // Places the headlines on the line by hand, without composing one. Offset n in the feed's text
    // is then index n + 1 of the line, which is why the tests tap at start + 1.
    tickerState.headlineCategory = World;
    tickerState.headlineStart = 1;
    tickerState.headlineEnd = static_cast<std::uint32_t>(wcslen(feed.text));
  }

  // Opens the viewer as the item window does after a double tap on the character at index.
  int OpenViewer(std::uint32_t index, std::function<void()> steps) {
    tapCharIndex = index;
    // Double taps are off while the viewer is open; its WM_DESTROY turns them on again, which the
    // tests check.
    tapEnabled = 0;
    viewer = nullptr;
    script = std::move(steps);
    // Set before the dialog opens, because the next call blocks; the dialog's own message loop
    // then delivers the timer.
    SetTimer(hwndItem, SCRIPT_TIMER, 10, RunScript);
    const int result =
        DialogBoxParamW(hInstance, MAKEINTRESOURCEW(DIALOG_ARTICLE_VIEWER), hwndItem, RecordingViewer, 0);
    // RunScript has normally stopped the timer already; this covers a dialog that failed to open.
    KillTimer(hwndItem, SCRIPT_TIMER);
    // Drops the lambda, whose captures refer to local variables of the caller.
    script = nullptr;
    return result;
  }

  // Opens the viewer on each headline in turn until one lays out to a page count that
  // passes; runs the steps there. Answers whether such a headline was found.
  bool OpenStory(const std::function<bool()>& wanted, const std::function<void()>& steps) {
    for (const Headline* node = FeedOf(tickerState, World).headlines.head; node != nullptr; node = node->next) {
      bool found = false;
      OpenViewer(node->start + 1, [&] {
        // The flag is 1 before an opening and is cleared by the first paint, so this waits for
        // that paint. On a time-out found stays false and the search goes on with the next
        // headline.
        if (!PumpMessagesUntil([] { return articleNeedsLayout == 0; }, WAIT_MS)) return;
        Settle();
        // Asked only after the layout, since pageCount and articleText keep the values of the
        // previous opening until then.
        found = wanted();
        if (found) steps();
      });
      if (found) return true;
    }
    return false;
  }

  HWND Button(int id) const { return GetDlgItem(viewer, id); }
  bool Visible(int id) const { return IsWindowVisible(Button(id)) != FALSE; }
  bool Enabled(int id) const { return IsWindowEnabled(Button(id)) != FALSE; }

  // Lets the dialog and its buttons repaint.
  static void Settle() {
    // Painting the dialog also shows, hides and enables the arrows; the pumping afterwards lets
    // the buttons draw their new state.
    UpdateWindow(viewer);
    PumpMessages(30);
  }
  // Pages by tapping an arrow.
  void Tap(int id) {
    // The middle of the 16 x 16 arrow.
    InjectTap(Button(id), 8, 8);
    Settle();
  }

  std::optional<StandInServices> services;
};

TEST_F(ArticleViewerTest, ShortStoryIsOnePageWithHiddenArrowsSizedToItsText) {
  // The short stories of the stand-in fit one page on a wide screen.
  constexpr int WIDE_ITEM = 640;
  // Widened before the opening, because the viewer reads the item's width when it starts and again
  // at layout. The widths expected below, 580 for the dialog and 560 for measuring, need a screen
  // at least 640 pixels wide.
  MoveWindow(hwndItem, 0, 0, WIDE_ITEM, 20, FALSE);
  // An empty text also counts as one page, so the second condition makes sure that a story was
  // fetched.
  const bool opened = OpenStory([] { return pageCount == 1 && articleText[0] != 0; },
                                [this] {
                                  EXPECT_FALSE(Visible(CONTROL_PREVIOUS_PAGE));
                                  EXPECT_FALSE(Visible(CONTROL_NEXT_PAGE));
                                  // Measured in the dialog's font, that of its template.
                                  const auto font = reinterpret_cast<HFONT>(SendMessageW(viewer, WM_GETFONT, 0, 0));
                                  ASSERT_NE(font, nullptr);
                                  HDC dc = GetDC(viewer);
                                  // A fresh device context does not carry the dialog's font, and
                                  // another font would give other heights.
                                  HGDIOBJ previous = SelectObject(dc, font);
                                  const int measureWidth = WIDE_ITEM - 80;
                                  // For a single page the layout answers the text's height plus
                                  // one line, and the viewer adds 71 for its frame.
                                  const int textHeight = MeasureWrapped(dc, articleText, measureWidth) +
                                                         MeasureWrapped(dc, u"One Single Line", measureWidth);
                                  SelectObject(dc, previous);
                                  ReleaseDC(viewer, dc);
                                  RECT frame = {};
                                  GetWindowRect(viewer, &frame);
                                  EXPECT_EQ(frame.left, 30);
                                  EXPECT_EQ(frame.top, 30);
                                  EXPECT_EQ(frame.right - frame.left, WIDE_ITEM - 60);
                                  EXPECT_EQ(frame.bottom - frame.top, textHeight + 71);
                                  EXPECT_EQ(tapEnabled, 0u) << "double taps wait until the viewer closes";
                                  // The OK button keeps to the margin beside the page text.
                                  RECT client = {};
                                  GetClientRect(viewer, &client);
                                  // QRect takes both corners as inside, so the drawing box's edges
                                  // at right - 20 and bottom - 16 become right - 21 and bottom -
                                  // 17.
                                  const QRect pageText(QPoint(10, 10), QPoint(client.right - 21, client.bottom - 17));
                                  auto* ok = WindowWidget(viewer)->findChild<QPushButton*>("DoneButton");
                                  ASSERT_NE(ok, nullptr);
                                  EXPECT_TRUE(ok->isVisible());
                                  EXPECT_FALSE(ok->geometry().intersects(pageText));
                                });
  ASSERT_TRUE(opened) << "no World story fits one page";
  // Both flags are set back when the dialog is destroyed, ready for the next double tap.
  EXPECT_EQ(tapEnabled, 1u);
  EXPECT_EQ(articleNeedsLayout, 1u);
}

// The first page shows the story and nothing else: the blue text on white, with no pixel of
// the "Connecting ..." that stood there while the story downloaded (its ends once stayed as
// dark specks under the title). Runs again on a screen of two device pixels per pixel.
TEST_F(ArticleViewerTest, TheFirstPageShowsOnlyTheStory) {
  const bool opened = OpenStory([] { return articleText[0] != 0; },
                                [] {
                                  const QImage shown = WindowWidget(viewer)->grab().toImage();
                                  const qreal ratio = shown.devicePixelRatio();
                                  RECT client = {};
                                  GetClientRect(viewer, &client);
                                  // The page's text box, above the arrows.
                                  const QRect box(QPoint(10, 10), QPoint(client.right - 21, client.bottom - 50));
                                  int stray = 0;
                                  QPoint first;
                                  // Turns the box into device pixels, rounded inwards so that
                                  // nothing outside it is tested: at a ratio of 1.25 the left edge
                                  // 10 becomes 12.5 and then 13.
                                  const QRect pixels(QPoint(qCeil(box.left() * ratio), qCeil(box.top() * ratio)),
                                                     QPoint(qFloor(box.right() * ratio), qFloor(box.bottom() * ratio)));
                                  // White and the text's blue both have a blue channel of 255, and
                                  // so do the blends at smoothed letter edges. A clearly lower
                                  // value must come from some other colour.
                                  for (int y = pixels.top(); y <= pixels.bottom(); ++y)
                                    for (int x = pixels.left(); x <= pixels.right(); ++x)
                                      if (qBlue(shown.pixel(x, y)) < 240 && stray++ == 0) first = QPoint(x, y);
                                  EXPECT_EQ(stray, 0) << "pixels neither white nor the text's blue, the first at "
                                                      << first.x() << "," << first.y() << " (ratio " << ratio << ")";
                                });
  ASSERT_TRUE(opened) << "no World story opened";
}

TEST_F(ArticleViewerTest, LongStoryPagesForwardAndBackWithTheArrows) {
  // Three pages or more give one that is neither first nor last, where both arrows are enabled.
  const bool opened = OpenStory([] { return pageCount > 2; },
                                [this] {
                                  RECT frame = {};
                                  GetWindowRect(viewer, &frame);
                                  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
                                  // Both arrows keep 25 pixels from the middle: in a dialog 180
                                  // wide the previous arrow covers 49 to 65 and the next one
                                  // starts at 115.
                                  for (const auto& [id, x] : {std::pair{CONTROL_NEXT_PAGE, width / 2 + 25},
                                                              std::pair{CONTROL_PREVIOUS_PAGE, width / 2 - 41}}) {
                                    RECT button = {};
                                    GetWindowRect(Button(id), &button);
                                    EXPECT_EQ(button.left - frame.left, x) << id;
                                    EXPECT_EQ(button.top - frame.top, height - 49) << id;
                                    EXPECT_EQ(button.right - button.left, 16) << id;
                                  }
                                  // First page: next enabled, previous shown but disabled.
                                  EXPECT_TRUE(Visible(CONTROL_NEXT_PAGE) && Enabled(CONTROL_NEXT_PAGE));
                                  EXPECT_TRUE(Visible(CONTROL_PREVIOUS_PAGE));
                                  EXPECT_FALSE(Enabled(CONTROL_PREVIOUS_PAGE));
                                  // Left arrows are icons 0 to 2 and right arrows 3 to 5, each
                                  // normal, pressed, disabled. So 3 is a normal next arrow and 2 a
                                  // disabled previous one.
                                  EXPECT_TRUE(ShowsIcon(Button(CONTROL_NEXT_PAGE), arrowIcons[3]));
                                  EXPECT_TRUE(ShowsIcon(Button(CONTROL_PREVIOUS_PAGE), arrowIcons[2]));

                                  Tap(CONTROL_PREVIOUS_PAGE);
                                  EXPECT_EQ(currentPage, 0);
                                  Tap(CONTROL_NEXT_PAGE);
                                  EXPECT_EQ(currentPage, 1);
                                  EXPECT_TRUE(Enabled(CONTROL_PREVIOUS_PAGE) && Enabled(CONTROL_NEXT_PAGE));
                                  while (currentPage + 1 < pageCount) Tap(CONTROL_NEXT_PAGE);
                                  // Last page: previous enabled, next shown but disabled.
                                  EXPECT_TRUE(Visible(CONTROL_NEXT_PAGE));
                                  EXPECT_FALSE(Enabled(CONTROL_NEXT_PAGE));
                                  EXPECT_TRUE(Visible(CONTROL_PREVIOUS_PAGE) && Enabled(CONTROL_PREVIOUS_PAGE));
                                  EXPECT_TRUE(ShowsIcon(Button(CONTROL_NEXT_PAGE), arrowIcons[5]));
                                  EXPECT_TRUE(ShowsIcon(Button(CONTROL_PREVIOUS_PAGE), arrowIcons[0]));
                                  // On the last page it is the disabled button that stops the tap;
                                  // the command itself is bounded by the table size, as checked
                                  // below.
                                  Tap(CONTROL_NEXT_PAGE);
                                  EXPECT_EQ(currentPage, pageCount - 1);
                                  Tap(CONTROL_PREVIOUS_PAGE);
                                  EXPECT_EQ(currentPage, pageCount - 2);

                                  // Sends the command directly, past the disabled button, from the
                                  // last index of the table: the page stays at 19 and the command
                                  // still counts as handled.
                                  currentPage = PAGE_TABLE_SIZE - 1;
                                  EXPECT_EQ(SendMessageW(viewer, WM_COMMAND, CONTROL_NEXT_PAGE, 0), TRUE);
                                  EXPECT_EQ(currentPage, PAGE_TABLE_SIZE - 1);
                                  // Put back so that a later paint does not start from a page this
                                  // story may not have.
                                  currentPage = 0;
                                });
  ASSERT_TRUE(opened) << "no World story runs over two pages";
}

TEST_F(ArticleViewerTest, TapNoLongerOnAHeadlineClosesAtTheFirstPaint) {
  // Leftover text, so that finding it empty afterwards proves the viewer cleared it before the hit
  // test.
  wcscpy(articleText, u"an earlier story");
  const int result = OpenViewer(tickerState.headlineEnd + 10, [] {
    PumpMessagesUntil([] { return articleNeedsLayout == 0; }, WAIT_MS);
    // Leaves time for the close, which follows the paint that cleared the flag.
    PumpMessages(30);
  });
  // IDOK shows that the viewer closed itself; the script's fallback would have given IDCANCEL.
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(articleText[0], 0);
  EXPECT_EQ(tapEnabled, 1u);
  EXPECT_EQ(articleNeedsLayout, 1u);
}

TEST_F(ArticleViewerTest, ReopeningTheSameHeadlineFetchesAgain) {
  const std::uint32_t index = FeedOf(tickerState, World).headlines.head->start + 1;
  std::u16string first;
  const int result = OpenViewer(index, [&first] {
    ASSERT_TRUE(PumpMessagesUntil([] { return articleNeedsLayout == 0; }, WAIT_MS));
    first = articleText;
    // Closes the dialog from within the script, so RunScript finds it no longer visible and sends
    // no cancel.
    EXPECT_TRUE(TapDoneButton(viewer));
  });
  EXPECT_EQ(result, IDOK) << "the title bar's OK button closes the viewer";
  // Two failed fetches would also be equal, so the first text must not be empty.
  ASSERT_FALSE(first.empty());
  // Overwrites the story, so an equal text can only come from fetching it again.
  wcscpy(articleText, u"left over");
  std::u16string second;
  OpenViewer(index, [&second] {
    ASSERT_TRUE(PumpMessagesUntil([] { return articleNeedsLayout == 0; }, WAIT_MS));
    second = articleText;
  });
  EXPECT_EQ(second, first);
}

}  // namespace
