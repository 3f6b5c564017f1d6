/*
 * Builds and runs the Today window: a gradient background with the child windows of plug-in
 * libraries stacked on it, and, unless it is a strip, a dated header above them and an optional
 * notice at the foot. The constructor creates the window and starts two timers, and LoadItems then
 * loads the libraries and lets each create its child window. Window messages reach the object
 * through a pointer stored in the window at WM_CREATE. Heights pass through each item's listItem:
 * the item is handed its address in a query, and LayOutItems stacks the windows by the cyp found
 * there. The destructor undoes all this in an order that keeps library code loaded while its
 * windows exist.
 */
#include "today_screen.h"

#include <QDate>
#include <QLocale>
#include <QWidget>

#include <algorithm>
#include <cassert>
#include <cstdio>

#include "coredll/dialogs.h"
#include "coredll/host.h"
#include "coredll/text_drawing.h"
#include "coredll/timers.h"
#include "today_run.h"

namespace {

const WCHAR TODAY_CLASS[] = u"glimLine Today screen";
constexpr COLORREF TEXT_COLOUR = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF HIGHLIGHT_COLOUR = RGB(0x3A, 0x6E, 0xA5);
// The background runs from a deep blue at the top to a dark teal at the bottom.
constexpr int TOP_RGB[3] = {0x12, 0x2A, 0x4C}, BOTTOM_RGB[3] = {0x0B, 0x4F, 0x55};
constexpr int GRADIENT_BAND = 2;
constexpr UINT QUERY_TIMER = 1;  // every two seconds each item is asked for its height
constexpr UINT QUERY_PERIOD = 2000;
constexpr UINT CLOCK_TIMER = 2;  // the header follows the date
constexpr UINT CLOCK_PERIOD = 60000;

// The locale is fixed to English, so the header does not follow the system's language. FollowDate
// compares this text to notice a new day.
std::u16string CurrentDateText() {
  return QLocale(QLocale::English)
      .toString(QDate::currentDate(), QStringLiteral("dddd, MMMM d, yyyy"))
      .toStdU16String();
}

// Each band blends the two end colours by its distance from the top. With a height of 320, the
// band at y = 160 gets 18 + (11 - 18) * 160 / 320 = 15 for red, 60 for green and 80 for blue. The
// multiplication must come before the division, as y / height alone is 0 in integers.
void PaintBackground(HDC dc, const RECT& client) {
  int height = std::max<int>(client.bottom, 1);
  for (int y = 0; y < client.bottom; y += GRADIENT_BAND) {
    int c[3];
    for (int i = 0; i < 3; ++i) c[i] = TOP_RGB[i] + (BOTTOM_RGB[i] - TOP_RGB[i]) * y / height;
    HBRUSH band = CreateSolidBrush(RGB(c[0], c[1], c[2]));
    // The last band is cut at the window's edge: with a height of 321 it starts at 320 and is one
    // row high.
    RECT line{client.left, y, client.right, std::min<LONG>(y + GRADIENT_BAND, client.bottom)};
    FillRect(dc, &line, band);
    DeleteObject(band);
  }
}

// Answers an item that asks its parent for a colour. Plain and highlighted text are both white,
// and an index not listed gets 0, which is black.
LRESULT AnswerColour(WPARAM which) {
  switch (which) {
    case TODAYCOLOR_TEXT:
    case TODAYCOLOR_HIGHLIGHTEDTEXT:
      return TEXT_COLOUR;
    case TODAYCOLOR_HIGHLIGHT:
      return HIGHLIGHT_COLOUR;
    default:
      return 0;
  }
}

}  // namespace

TodayScreen::TodayScreen(int x, int y, int width, int height, bool strip, bool bottom)
    : strip(strip), headerText(CurrentDateText()) {
  // A strip paints neither header nor notice, so it has no font, and PaintBand must not be called
  // for it.
  if (!strip) {
    LOGFONTW description{};
    description.lfHeight = 14;
    description.lfWeight = FW_BOLD;
    headerFont = CreateFontIndirectW(&description);
  }
  WNDCLASSW todayClass{};
  todayClass.lpfnWndProc = Procedure;
  todayClass.lpszClassName = TODAY_CLASS;
  RegisterClassW(&todayClass);
  window = CreateWindowExW(0, TODAY_CLASS, u"Today", 0, x, y, width, height, nullptr, nullptr, nullptr, this);
  if (window == nullptr) return;
  if (QWidget* widget = WindowWidget(window); widget && strip) {
    widget->setWindowFlags(widget->windowFlags() | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
    // The compositor's end of the bar ends the run as a stop does.
    if (!DockAsBar(window, bottom, RequestTodayStop))
      std::fprintf(stderr,
                   "glimline-today: this desktop offers programs no docked bars; the strip opens as an ordinary "
                   "window\n");
  }
  // The Today window is the device's screen: dialogs open over it, as on the device.
  if (!strip) SetDeviceScreen(window);
  // Showing comes after the flags and the docking, because changing a Qt widget's window flags
  // hides it.
  ShowWindow(window, SW_SHOW);
  SetTimer(window, QUERY_TIMER, QUERY_PERIOD, nullptr);
  SetTimer(window, CLOCK_TIMER, CLOCK_PERIOD, nullptr);
}

TodayScreen::~TodayScreen() {
  // The item windows go with the Today window; then each library is freed and writes its settings.
  SetDeviceScreen(nullptr);  // the Today window, or the area a strip's host named
  // Destroying the parent destroys the item windows too, which must happen before FreeLibrary
  // since their window procedures lie in those libraries. The class can be unregistered only once
  // its window is gone.
  if (IsWindow(window)) DestroyWindow(window);
  for (TodayItem& item : items) FreeLibrary(item.module);
  if (headerFont != nullptr) DeleteObject(headerFont);
  UnregisterClassW(TODAY_CLASS, nullptr);
}

LRESULT TodayScreen::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    auto* creating = static_cast<TodayScreen*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
    // CreateWindowExW has not returned yet, so the member is set here for Handle, which uses it
    // for messages sent during creation.
    creating->window = window;
    SetWindowLongPtrW(window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(creating));
  }
  auto* screen = reinterpret_cast<TodayScreen*>(GetWindowLongPtrW(window, GWL_USERDATA));
  // Messages that arrive before WM_CREATE find no object stored and get the default treatment.
  if (screen == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  assert(screen->window == window);
  return screen->Handle(message, wParam, lParam);
}

LRESULT TodayScreen::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      // Painting covers the whole client area, so erasing first would only add flicker.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      HDC dc = BeginPaint(window, &paint);
      RECT client{};
      GetClientRect(window, &client);
      PaintBackground(dc, client);
      if (!strip) PaintHeader(dc, client);
      if (!strip && !notice.empty()) PaintNotice(dc, client);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_SIZE:
      LayOutItems();
      return 0;
    case WM_TIMER:
      if (wParam == QUERY_TIMER) QueryItemHeights();
      if (wParam == CLOCK_TIMER) FollowDate();
      return 0;
    case TODAYM_GETCOLOR:
      return AnswerColour(wParam);
    case WM_CLOSE:  // the close button stops the program through its run, as Quit does
      // Returning without DefWindowProcW keeps the window alive, as the default handling would
      // destroy it at once.
      RequestTodayStop();
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

// A band of the window in its colour, with one text on it in the header's font.
void TodayScreen::PaintBand(HDC dc, const RECT& band, COLORREF colour, const std::u16string& text, UINT format) {
  assert(headerFont != nullptr);
  HBRUSH shade = CreateSolidBrush(colour);
  FillRect(dc, &band, shade);
  DeleteObject(shade);
  HGDIOBJ previous = SelectObject(dc, headerFont);
  SetTextColor(dc, TEXT_COLOUR);
  SetBkMode(dc, TRANSPARENT);
  RECT inside{band.left + 6, band.top, band.right - 6, band.bottom};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &inside, format | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
  // The old font goes back so that headerFont is not left selected in the device context when the
  // destructor deletes it.
  SelectObject(dc, previous);
}

void TodayScreen::PaintHeader(HDC dc, const RECT& client) {
  PaintBand(dc, RECT{client.left, 0, client.right, HEADER_HEIGHT}, RGB(0x1C, 0x3F, 0x6E), headerText, DT_SINGLELINE);
}

// An empty text takes the notice away. The whole window is repainted, as the band may appear or
// vanish.
void TodayScreen::SetNotice(std::u16string text) {
  notice = std::move(text);
  if (window != nullptr) InvalidateRect(window, nullptr, TRUE);
}

// The notice on a band of its own at the foot of the window, below the items.
void TodayScreen::PaintNotice(HDC dc, const RECT& client) {
  // In a low window the band starts no higher than the header's lower edge, so it does not cover
  // the date.
  const RECT band{client.left, std::max(client.bottom - NOTICE_HEIGHT, HEADER_HEIGHT), client.right, client.bottom};
  PaintBand(dc, band, RGB(0x8A, 0x1C, 0x1C), notice, DT_WORDBREAK);
}

// Asks every item for its height; any answer of 1 means a height changed.
void TodayScreen::QueryItemHeights() {
  // The loop does not stop at the first 1, since each item with a live window must get its chance
  // to update its height before the layout.
  bool changed = false;
  for (TodayItem& item : items)
    if (IsWindow(item.window) &&
        SendMessageW(item.window, WM_TODAYCUSTOM_QUERYREFRESHCACHE, reinterpret_cast<WPARAM>(&item.listItem), 0) == 1)
      changed = true;
  if (changed) LayOutItems();
}

// Runs on the minute timer, so the header may lag midnight by up to a minute. Nothing is repainted
// while the text stays the same.
void TodayScreen::FollowDate() {
  std::u16string today = CurrentDateText();
  if (today == headerText) return;
  headerText = today;
  RECT client{};
  GetClientRect(window, &client);
  RECT header{0, 0, client.right, HEADER_HEIGHT};
  InvalidateRect(window, &header, TRUE);
}

// Adds the enabled entries in the order given, which is also their order on the screen. An entry
// whose library cannot be resolved or loaded is skipped and the rest still load.
void TodayScreen::LoadItems(const std::vector<ItemEntry>& entries) {
  assert(window != nullptr);
  for (const ItemEntry& entry : entries) {
    std::u16string library;
    if (!entry.enabled || entry.libraryPath.empty() || !ResolveItemLibrary(entry, &library)) continue;
    HMODULE module = LoadLibraryW(library.c_str());
    if (module == nullptr) continue;
    auto initialize = reinterpret_cast<PFNCUSTOMINITIALIZEITEM>(
        GetProcAddressW(module, MAKEINTRESOURCEW(ORDINAL_INITIALIZE_CUSTOM_ITEM)));
    TodayItem& item = items.emplace_back();
    item.entry = entry;
    item.module = module;
    item.listItem.tlit = tlitCustom;
    item.listItem.dwOrder = entry.order;
    item.listItem.fEnabled = TRUE;
    item.listItem.fOptions = entry.hasOptions;
    item.listItem.hinstDLL = module;
    // Longer names are cut to MAX_ITEMNAME - 1 characters, and paths to 259, which leaves a place
    // for the closing zero.
    std::copy_n(entry.name.c_str(), std::min<std::size_t>(entry.name.size(), MAX_ITEMNAME - 1), item.listItem.szName);
    std::copy_n(entry.libraryPath.c_str(), std::min<std::size_t>(entry.libraryPath.size(), 259),
                item.listItem.szDLLPath);
    // An item without the initialize function, or whose call returns null, stays in the list
    // without a window. Layout and queries pass over it, but its library is still freed at the
    // end.
    item.window = initialize ? initialize(&item.listItem, window) : nullptr;
    item.listItem.hwndCustom = item.window;
    if (item.window)
      SendMessageW(item.window, WM_TODAYCUSTOM_QUERYREFRESHCACHE, reinterpret_cast<WPARAM>(&item.listItem), 0);
  }
  LayOutItems();
}

// Stacks the live item windows at full width. In a strip, heights of 20 and 36 put the first item
// at 0, the second at 20 and a third at 56; a height of 0 takes no room.
void TodayScreen::LayOutItems() {
  if (!IsWindow(window)) return;
  RECT client{};
  GetClientRect(window, &client);
  int y = strip ? 0 : HEADER_HEIGHT;
  for (TodayItem& item : items) {
    if (!IsWindow(item.window)) continue;
    int height = static_cast<int>(item.listItem.cyp);
    RECT now{};
    GetWindowRect(item.window, &now);
    // GetWindowRect gives screen coordinates, so the corner is converted before it is compared
    // with the place wanted. Windows already in place are not moved, which spares them needless
    // sizing and repainting on every layout.
    POINT origin{now.left, now.top};
    ScreenToClient(window, &origin);
    if (origin.x != 0 || origin.y != y || now.right - now.left != client.right || now.bottom - now.top != height)
      MoveWindow(item.window, 0, y, client.right, height, TRUE);
    y += height;
  }
}

// Caches are cleared before the query, so that items answer from fresh data. The layout then runs
// even if no item reports a change.
void TodayScreen::RefreshItems() {
  for (TodayItem& item : items)
    if (IsWindow(item.window)) SendMessageW(item.window, WM_TODAYCUSTOM_CLEARCACHE, 0, 0);
  QueryItemHeights();
  LayOutItems();
  InvalidateRect(window, nullptr, TRUE);
}

// Does nothing for an item without options or without the dialog procedure. The dialog template is
// resource 500 in the item's own library, and the call returns only when the dialog ends.
void TodayScreen::ShowItemSettings(TodayItem& item) {
  if (!item.listItem.fOptions || item.module == nullptr) return;
  auto procedure =
      reinterpret_cast<DLGPROC>(GetProcAddressW(item.module, MAKEINTRESOURCEW(ORDINAL_CUSTOM_ITEM_OPTIONS_DLG_PROC)));
  if (procedure) DialogBoxParamW(item.module, MAKEINTRESOURCEW(500), window, procedure, 0);
}
