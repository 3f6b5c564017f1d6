/*
 * Exercises the window calls on real windows whose procedure logs what it receives, then compares
 * that log with the expected messages and their order. Both test classes share RecordingProc,
 * which appends to one global list; MessagesOf filters the list by window and message. A typical
 * test makes a window, lets the event loop settle, clears the list, acts, checks what arrived
 * synchronously, and then pumps messages for what should come later. Top-level windows made by the
 * fixture are destroyed in TearDown, and children go with their parents.
 */
#include "coredll/windows.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <vector>

#include "coredll/gdi.h"
#include "coredll/host.h"
#include "coredll/test_hooks.h"
#include "coredll/timers.h"

namespace {

// One logged message. The handle serves only for comparison, since the window may be gone by the
// time the log is read.
struct Received {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// Global because a window procedure is a plain function and cannot reach the fixture; SetUp
// empties it for each test.
std::vector<Received> received;
// The creation data WM_CREATE carried; its record lives only during the creation.
LPVOID createParams = nullptr;
// Messages the test procedure posts to itself while handling WM_USER.
constexpr UINT POST_TWICE = WM_USER;
// Runs a nested event loop for 200 ms, as a modal dialog does.
constexpr UINT NESTED_LOOP = WM_USER + 10;

// Logs a message before acting on it, so anything sent while it is handled lands after it in the
// list.
LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  received.push_back({window, message, wParam, lParam});
  if (message == WM_CREATE) createParams = reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams;
  if (message == POST_TWICE) {
    PostMessageW(window, WM_USER + 1, 1, 0);
    PostMessageW(window, WM_USER + 2, 2, 0);
    received.push_back({window, WM_NULL, 0, 0});  // marks the end of this message
    return 42;
  }
  // The marker is logged once the inner loop has ended, so whatever stands before it for the
  // window arrived before the loop was left.
  if (message == NESTED_LOOP) {
    QEventLoop loop;
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();
    received.push_back({window, WM_NULL, 0, 0});
    return 0;
  }
  // Turns each timer tick into a paint request, which lets a test see from one timer that both
  // ticks and paints get through.
  if (message == WM_TIMER) InvalidateRect(window, nullptr, FALSE);
  return DefWindowProcW(window, message, wParam, lParam);
}

// Keeps arrival order and duplicates, so comparing the result with a vector checks both the
// sequence and the number of messages.
std::vector<UINT> MessagesOf(HWND window, std::initializer_list<UINT> wanted) {
  std::vector<UINT> messages;
  for (const Received& r : received)
    if (r.window == window && std::find(wanted.begin(), wanted.end(), r.message) != wanted.end())
      messages.push_back(r.message);
  return messages;
}

// Registers two classes with the same procedure: TapWindow has a brush, redraws on size changes
// and takes double clicks, while PlainWindow does none of this.
class WindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    received.clear();
    brush = CreateSolidBrush(RGB(10, 20, 30));
    WNDCLASSW tapping{CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS,
                      RecordingProc,
                      0,
                      0,
                      nullptr,
                      nullptr,
                      nullptr,
                      brush,
                      nullptr,
                      u"TapWindow"};
    // The 8 is the count of extra window bytes: indexes 0 and 4 are usable and 8 is already past
    // the end.
    WNDCLASSW plain{0, RecordingProc, 0, 8, nullptr, nullptr, nullptr, nullptr, nullptr, u"PlainWindow"};
    ASSERT_NE(RegisterClassW(&tapping), 0);
    ASSERT_NE(RegisterClassW(&plain), 0);
  }
  // Windows go before their classes, and the brush goes last because the class and its windows
  // hold its handle.
  void TearDown() override {
    for (HWND window : windows) DestroyWindow(window);
    PumpMessages(5);
    UnregisterClassW(u"TapWindow", nullptr);
    UnregisterClassW(u"PlainWindow", nullptr);
    DeleteObject(brush);
  }
  HWND Make(LPCWSTR className, int x, int y, int width, int height, HWND parent = nullptr, DWORD style = WS_VISIBLE) {
    HWND window = CreateWindowExW(0, className, u"", style, x, y, width, height, parent, nullptr, nullptr, nullptr);
    // Only top-level windows are remembered, because destroying a parent destroys its children.
    if (!parent) windows.push_back(window);
    return window;
  }
  // Lets every pending message, paint and show arrive.
  static void Settle() { PumpMessages(30); }

  HBRUSH brush = nullptr;
  std::vector<HWND> windows;
};

TEST_F(WindowsTest, CreationSendsCreateThenSizeAndPassesTheCreationData) {
  int data = 7;
  // The class was registered as TapWindow; the lower-case name shows that the lookup ignores case.
  HWND window = CreateWindowExW(0, u"tapwindow", u"Title", WS_VISIBLE, 5, 6, 120, 40, nullptr, nullptr, nullptr, &data);
  windows.push_back(window);
  ASSERT_NE(window, nullptr);
  // Must hold before the first two entries are read by index below.
  ASSERT_GE(received.size(), 2u);
  EXPECT_EQ(received[0].message, WM_CREATE);
  EXPECT_EQ(createParams, &data);
  EXPECT_EQ(received[1].message, WM_SIZE);
  EXPECT_EQ(LOWORD(received[1].lParam), 120);
  EXPECT_EQ(HIWORD(received[1].lParam), 40);
  EXPECT_TRUE(IsWindowVisible(window));
  WCHAR title[16];
  // A capacity of 3 leaves room for two characters and the closing zero, so Title comes back as Ti
  // with a count of 2.
  EXPECT_EQ(GetWindowTextW(window, title, 3), 2);
  EXPECT_EQ(std::u16string(title), u"Ti");
  EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(WindowsTest, PostedMessagesArriveAfterTheCurrentMessageInPostingOrder) {
  HWND window = Make(u"PlainWindow", 0, 0, 50, 50);
  Settle();
  received.clear();
  EXPECT_EQ(SendMessageW(window, POST_TWICE, 0, 0), 42);
  EXPECT_EQ(MessagesOf(window, {WM_USER + 1, WM_USER + 2}).size(), 0u) << "a posted message ran inside the sender";
  ASSERT_TRUE(PumpMessagesUntil([&] { return MessagesOf(window, {WM_USER + 2}).size() == 1; }, 1000));
  // The marker comes first, which shows that the procedure had finished with the sent message
  // before either posted one was delivered.
  EXPECT_EQ(MessagesOf(window, {WM_NULL, WM_USER + 1, WM_USER + 2}),
            (std::vector<UINT>{WM_NULL, WM_USER + 1, WM_USER + 2}));
}

TEST_F(WindowsTest, AStaleHandleFailsEverywhereAndDropsItsPostedMessages) {
  HWND parent = Make(u"PlainWindow", 0, 0, 50, 50);
  HWND child = Make(u"PlainWindow", 0, 0, 10, 10, parent);
  // Still queued when the window is destroyed. The widget outlives the handle for a while, but
  // with its record detached it drops the message.
  PostMessageW(child, WM_USER + 5, 0, 0);
  ASSERT_TRUE(DestroyWindow(parent));
  EXPECT_EQ(MessagesOf(parent, {WM_DESTROY}).size(), 1u);
  EXPECT_EQ(MessagesOf(child, {WM_DESTROY}).size(), 1u);
  Settle();
  EXPECT_TRUE(MessagesOf(child, {WM_USER + 5}).empty());
  RECT rect{};
  PAINTSTRUCT paint{};
  // The child was never destroyed by a call of its own, yet its handle must be refused just like
  // its parent's.
  for (HWND stale : {parent, child}) {
    EXPECT_FALSE(IsWindow(stale));
    EXPECT_EQ(SendMessageW(stale, WM_USER, 0, 0), 0);
    EXPECT_FALSE(PostMessageW(stale, WM_USER, 0, 0));
    EXPECT_FALSE(ShowWindow(stale, SW_SHOW));
    EXPECT_FALSE(GetWindowRect(stale, &rect));
    EXPECT_FALSE(InvalidateRect(stale, nullptr, TRUE));
    EXPECT_FALSE(UpdateWindow(stale));
    EXPECT_EQ(BeginPaint(stale, &paint), nullptr);
    EXPECT_EQ(GetDC(stale), nullptr);
    EXPECT_EQ(SetTimer(stale, 1, 10, nullptr), 0u);
    EXPECT_FALSE(DestroyWindow(stale));
  }
  // Both handles are dead already, so TearDown is left nothing to destroy.
  windows.clear();
}

TEST_F(WindowsTest, TimersAndPaintsGoOnWhileAPostedMessageRunsANestedLoop) {
  HWND window = Make(u"PlainWindow", 0, 0, 50, 20);
  Settle();
  // A 23 ms period fits about eight times into the 200 ms loop; asking for only three ticks and
  // paints leaves room for a slow machine.
  SetTimer(window, 1, 23, nullptr);
  received.clear();
  PostMessageW(window, NESTED_LOOP, 0, 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return !MessagesOf(window, {WM_NULL}).empty(); }, 2000));
  std::vector<UINT> during = MessagesOf(window, {NESTED_LOOP, WM_TIMER, WM_PAINT, WM_NULL});
  auto end = std::find(during.begin(), during.end(), WM_NULL);
  EXPECT_GE(std::count(during.begin(), end, WM_TIMER), 3);
  EXPECT_GE(std::count(during.begin(), end, WM_PAINT), 3);
  KillTimer(window, 1);
}

TEST_F(WindowsTest, InvalidateWithEraseThenUpdatePaintsAtOnceWithTheClassBrush) {
  HWND window = Make(u"TapWindow", 0, 0, 60, 30);
  Settle();
  received.clear();
  InvalidateRect(window, nullptr, TRUE);
  // Paints without returning to the event loop, so both messages are in the log on the next line.
  UpdateWindow(window);
  EXPECT_EQ(MessagesOf(window, {WM_ERASEBKGND, WM_PAINT}), (std::vector<UINT>{WM_ERASEBKGND, WM_PAINT}));
  Settle();
  // The count still includes the paint above; a second one would mean that the default handling
  // had not emptied the invalid region.
  EXPECT_EQ(MessagesOf(window, {WM_PAINT}).size(), 1u) << "the default paint left the window invalid";
  HDC dc = GetDC(window);
  EXPECT_EQ(GetPixel(dc, 30, 15), RGB(10, 20, 30));
  ReleaseDC(window, dc);
  // What the screen shows: colours are 0x00BBGGRR.
  QImage shown = WindowWidget(window)->grab().toImage();
  EXPECT_EQ(QColor(shown.pixel(30, 15)), QColor(10, 20, 30));
}

TEST_F(WindowsTest, InvalidationsWithoutEraseCoalesceIntoOneLaterPaint) {
  HWND window = Make(u"TapWindow", 0, 0, 60, 30);
  Settle();
  received.clear();
  RECT left{0, 0, 10, 10}, right{40, 0, 50, 10};
  InvalidateRect(window, &left, FALSE);
  InvalidateRect(window, &right, FALSE);
  EXPECT_TRUE(received.empty()) << "painting must wait for the message loop";
  RECT update{};
  EXPECT_TRUE(GetUpdateRect(window, &update, FALSE));
  // The update rectangle is the box around both areas, 0 to 50, although the strip from 10 to 40
  // was never invalidated.
  EXPECT_EQ(update.left, 0);
  EXPECT_EQ(update.right, 50);
  Settle();
  EXPECT_EQ(MessagesOf(window, {WM_ERASEBKGND, WM_PAINT}), (std::vector<UINT>{WM_PAINT}));
}

TEST_F(WindowsTest, HidingAChildInvalidatesTheParentUnderItAndShowingRepaintsTheChild) {
  HWND parent = Make(u"TapWindow", 0, 0, 100, 60);
  HWND child = Make(u"PlainWindow", 10, 5, 50, 20, parent);
  Settle();
  // Empties the parent's invalid region so that what is found below comes from hiding the child
  // alone.
  ValidateRect(parent, nullptr);
  received.clear();
  EXPECT_TRUE(ShowWindow(child, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(child));
  RECT update{};
  ASSERT_TRUE(GetUpdateRect(parent, &update, FALSE));
  // The child sits at 10,5 and is 50 by 20, so its right and bottom edges are 60 and 25.
  EXPECT_EQ((std::vector<LONG>{update.left, update.top, update.right, update.bottom}),
            (std::vector<LONG>{10, 5, 60, 25}));
  UpdateWindow(parent);
  EXPECT_EQ(MessagesOf(parent, {WM_ERASEBKGND, WM_PAINT}), (std::vector<UINT>{WM_ERASEBKGND, WM_PAINT}));
  // ShowWindow answers whether the window was visible before, hence false for the hidden child.
  EXPECT_FALSE(ShowWindow(child, SW_SHOW));
  Settle();
  // PlainWindow has no brush, so the erase is answered with 0; it must still be sent only once per
  // paint.
  EXPECT_EQ(MessagesOf(child, {WM_ERASEBKGND, WM_PAINT}), (std::vector<UINT>{WM_ERASEBKGND, WM_PAINT}));
}

TEST_F(WindowsTest, TapsBecomeButtonMessagesAndDoubleClicksOnlyForDoubleClickClasses) {
  struct Case {
    LPCWSTR className;
    std::vector<UINT> doubleTap;
  };
  const Case cases[] = {
      {u"TapWindow", {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}},
      {u"PlainWindow", {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}},
  };
  for (const Case& c : cases) {
    HWND window = Make(c.className, 0, 0, 240, 20);
    Settle();
    received.clear();
    ASSERT_TRUE(InjectDoubleTap(window, 123, 7));
    EXPECT_EQ(MessagesOf(window, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK}), c.doubleTap);
    // Goes through the whole log rather than the button messages alone, so any other message would
    // have to carry the tap's position too.
    for (const Received& r : received) {
      EXPECT_EQ(LOWORD(r.lParam), 123);
      EXPECT_EQ(HIWORD(r.lParam), 7);
    }
  }
}

TEST_F(WindowsTest, PlacementMapsBetweenChildParentAndScreen) {
  HWND parent = Make(u"PlainWindow", 100, 200, 240, 320);
  // A default position means 0,0 in the parent.
  HWND child = Make(u"TapWindow", CW_USEDEFAULT, CW_USEDEFAULT, 240, 20, parent);
  EXPECT_EQ(GetParent(child), parent);
  ASSERT_TRUE(MoveWindow(child, 0, 40, 200, 20, TRUE));
  EXPECT_EQ(LOWORD(received.back().lParam), 200) << "a size change sends WM_SIZE";
  RECT rect{};
  GetWindowRect(child, &rect);
  // The parent's 100,200 plus the child's 0,40 gives 100,240; adding the size of 200 by 20 gives
  // 300,260.
  EXPECT_EQ((std::vector<LONG>{rect.left, rect.top, rect.right, rect.bottom}), (std::vector<LONG>{100, 240, 300, 260}));
  GetClientRect(child, &rect);
  EXPECT_EQ((std::vector<LONG>{rect.left, rect.top, rect.right, rect.bottom}), (std::vector<LONG>{0, 0, 200, 20}));
  POINT origin{0, 0};
  int offset = MapWindowPoints(child, parent, &origin, 1);
  EXPECT_EQ(origin.x, 0);
  EXPECT_EQ(origin.y, 40);
  // The offset is returned packed, with the vertical part in the high word.
  EXPECT_EQ(HIWORD(offset), 40);
  POINT screen{3, 4};
  ScreenToClient(child, &screen);
  EXPECT_EQ(screen.x, 3 - 100);
  EXPECT_EQ(screen.y, 4 - 240);
}

// Positions on the screen are kept between moves; every kind of move shows in them at once.
TEST_F(WindowsTest, ScreenPositionsFollowEveryMove) {
  HWND parent = Make(u"PlainWindow", 100, 200, 240, 320);
  HWND child = Make(u"TapWindow", 0, 40, 240, 20, parent);
  ShowWindow(parent, SW_SHOW);
  ShowWindow(child, SW_SHOW);
  Settle();
  auto childAt = [child] {
    RECT rect{};
    GetWindowRect(child, &rect);
    return std::pair<LONG, LONG>{rect.left, rect.top};
  };
  ASSERT_EQ(childAt(), (std::pair<LONG, LONG>{100, 240}));
  // 100 + 5 and 200 + 60 give 105,260.
  MoveWindow(child, 5, 60, 240, 20, FALSE);
  EXPECT_EQ(childAt(), (std::pair<LONG, LONG>{105, 260})) << "the child moved";
  MoveWindow(parent, 10, 20, 240, 320, FALSE);
  EXPECT_EQ(childAt(), (std::pair<LONG, LONG>{15, 80})) << "its parent moved";
  // Goes round MoveWindow, so the kept positions can only be renewed through the widget's own move
  // event. The child stays at 5,60 in its parent, which makes 35,110.
  WindowWidget(parent)->setGeometry(30, 50, 240, 320);  // as a window manager would
  Settle();
  EXPECT_EQ(childAt(), (std::pair<LONG, LONG>{35, 110})) << "its parent was moved from outside";
  ShowWindow(child, SW_HIDE);
  // The toolkit holds back move events for a hidden widget, so MoveWindow itself has to mark the
  // kept position as out of date.
  MoveWindow(child, 0, 0, 240, 20, FALSE);
  EXPECT_EQ(childAt(), (std::pair<LONG, LONG>{30, 50})) << "a hidden child moved";
}

TEST_F(WindowsTest, AnOwnedPopupStaysUsableWhileItsOwnerIsDisabledAndDiesWithIt) {
  HWND owner = Make(u"PlainWindow", 0, 0, 240, 320);
  HWND item = Make(u"TapWindow", 0, 40, 240, 20, owner);
  // The pop-up's owner is the child item, not the top-level window, so disabling and destroying
  // the outer window must work through one level more.
  HWND popup =
      CreateWindowExW(0, u"TapWindow", u"", WS_POPUP | WS_VISIBLE, 30, 30, 180, 75, item, nullptr, nullptr, nullptr);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(GetParent(popup), item);
  EnableWindow(owner, FALSE);
  EXPECT_TRUE(WindowWidget(popup)->isEnabled());
  received.clear();
  InjectTap(popup, 20, 20);
  EXPECT_EQ(MessagesOf(popup, {WM_LBUTTONUP}).size(), 1u);
  RECT rect{};
  GetWindowRect(popup, &rect);
  EXPECT_EQ(rect.left, 30);
  // The top at 30 plus the height of 75.
  EXPECT_EQ(rect.bottom, 105);
  // Destroying the owner reaches the item as its child, and the pop-up as a window owned by that
  // item.
  DestroyWindow(owner);
  EXPECT_FALSE(IsWindow(popup));
  windows.clear();
}

TEST_F(WindowsTest, WindowDataAndEnablingKeepTheirValues) {
  HWND window = Make(u"PlainWindow", 0, 0, 50, 50);
  // For a child window the menu argument carries its identifier.
  HWND child = CreateWindowExW(0, u"PlainWindow", u"", WS_VISIBLE, 0, 0, 5, 5, window, reinterpret_cast<HMENU>(1072),
                               nullptr, nullptr);
  EXPECT_EQ(GetDlgItem(window, 1072), child);
  EXPECT_EQ(GetDlgCtrlID(child), 1072);
  int marker = 0;
  // Indexes advance by four, yet the cell at 4 keeps a whole pointer and the write at 0 leaves it
  // untouched.
  SetWindowLongPtrW(window, 4, reinterpret_cast<LONG_PTR>(&marker));
  SetWindowLongW(window, 0, -5);
  EXPECT_EQ(GetWindowLongPtrW(window, 4), reinterpret_cast<LONG_PTR>(&marker));
  EXPECT_EQ(GetWindowLongW(window, 0), -5);
  EXPECT_EQ(GetWindowLongW(window, 8), 0) << "past the class's extra bytes";
  // EnableWindow answers whether the window was disabled before the call: false here, true when it
  // is enabled again below.
  EXPECT_FALSE(EnableWindow(child, FALSE));
  EXPECT_FALSE(IsWindowEnabled(child));
  EXPECT_TRUE(EnableWindow(child, TRUE));
}

}  // namespace
