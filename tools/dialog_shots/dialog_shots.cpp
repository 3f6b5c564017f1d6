// Usage: glimline-dialog-shots FOLDER
// Runs the plug-in's dialogs over a 240 x 320 Today window and saves what the screen shows:
// viewer.png (a World story of the services stand-in, started in this program on a free
// loopback port), options-news.png, options-stock.png, options-misc.png (the options sheet's
// pages) and options-page.png (the item's page in the Today settings). The registry is a
// temporary one, so the user's options are neither read nor changed.
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "coredll/dialogs.h"
#include "coredll/gdi.h"
#include "coredll/host.h"
#include "coredll/module.h"
#include "coredll/strings.h"
#include "coredll/timers.h"
#include "coredll/windows.h"
#include "feeds/feed_requests.h"
#include "feeds/headline_extraction.h"
#include "feeds/service_settings.h"
#include "host/host_variables.h"
#include "host/load_item_icons.h"
#include "host/options_page.h"
#include "ole32/com.h"
#include "resources/resource_ids.h"
#include "settings/options_sheet.h"
#include "testing/plugin_resources.h"
#include "testing/stand_in_services.h"
#include "testing/widget_input.h"
#include "ticker/painting_state.h"
#include "ticker/ticker_state.h"
#include "viewer/article_viewer.h"

namespace {

// Photographs modal dialogs from the inside. A shooting function hands its steps to ShootInside,
// which keeps them in shoot and starts a timer, and then opens a dialog that blocks. RunShot fires
// within that dialog's message loop, and the steps save the picture and close the dialog so that
// the caller can go on. The wrapper procedures pass the dialog's handle to the steps through
// shown. main first sets up the registry folder, the services, the resources and the two windows,
// since the dialogs depend on them.
constexpr int TODAY_WIDTH = 240;
constexpr int TODAY_HEIGHT = 320;
constexpr DWORD WAIT_MS = 10000;
constexpr UINT_PTR SHOT_TIMER = 1;

QString folder;
bool failed = false;
HWND shown = nullptr;  // the dialog being photographed
std::function<void()> shoot;

// A picture that cannot be saved only sets failed, so the remaining ones are still made and main
// returns 1 at the end. Messages are pumped before the grab so that pending updates reach the
// widget.
void Save(HWND window, const char* name) {
  PumpMessages(100);
  const QString path = QDir(folder).filePath(QString::fromLatin1(name));
  QWidget* widget = WindowWidget(window);
  if (!widget || !widget->grab().save(path, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", path.toLocal8Bit().constData());
    failed = true;
  }
}

// DialogBoxParamW gives its caller no handle while the dialog is open, so the handle is taken from
// WM_INITDIALOG here before the message goes on to the real procedure.
LRESULT RecordingViewer(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) shown = dialog;
  return ArticleViewer(dialog, message, wParam, lParam);
}

LRESULT RecordingOptionsPage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) shown = dialog;
  return CustomItemOptionsDlgProc(dialog, message, wParam, lParam);
}

void RunShot(HWND window, UINT, UINT_PTR id, DWORD) {
  // Timers repeat, and the steps pump messages themselves, so without this the same shot could
  // start again inside itself.
  KillTimer(window, id);
  if (shoot) shoot();
}

// Arms the shot to run inside the modal loop that the caller starts next.
void ShootInside(std::function<void()> steps) {
  shoot = std::move(steps);
  // hwndItem must exist by now. The timer message is delivered once a loop dispatches messages,
  // which is the dialog's own loop.
  SetTimer(hwndItem, SHOT_TIMER, 50, RunShot);
}

// The World headlines of news service 2, shown from index 1 of the ticker line.
bool LoadWorldHeadlines() {
  tickerState.newsSource = 2;
  NewsFeed& feed = FeedOf(tickerState, World);
  RefreshNews(tickerState, World);
  if (!PumpMessagesUntil([&feed] { return feed.slot.complete == 1; }, WAIT_MS)) return false;
  if (!ParseHeadlines(tickerState, World) || feed.headlines.head == nullptr) return false;
  tickerState.headlineCategory = World;
  tickerState.headlineStart = 1;
  tickerState.headlineEnd = static_cast<std::uint32_t>(wcslen(feed.text));
  return true;
}

void ShootViewer() {
  // One past the start places the tap inside the first headline. LoadWorldHeadlines must have
  // succeeded, because head is dereferenced without a test.
  tapCharIndex = FeedOf(tickerState, World).headlines.head->start + 1;
  tapEnabled = 0;
  ShootInside([] {
    PumpMessagesUntil([] { return articleNeedsLayout == 0; }, WAIT_MS);
    Save(shown, "viewer.png");
    SendMessageW(shown, WM_COMMAND, IDOK, 0);
  });
  DialogBoxParamW(hInstance, MAKEINTRESOURCEW(DIALOG_ARTICLE_VIEWER), hwndItem, RecordingViewer, 0);
}

void ShootSheet() {
  ParseSymbolText(tickerState, u"MSFT IBM DJI ORCL");
  ShootInside([] {
    HWND sheet = nullptr;
    // The sheet is not open yet when the timer is armed, so its handle is looked up repeatedly
    // instead of being recorded by a wrapper procedure.
    PumpMessagesUntil([&sheet] { return (sheet = FrontSheet()) != nullptr; }, WAIT_MS);
    if (!sheet) return;
    const char* names[] = {"options-news.png", "options-stock.png", "options-misc.png"};
    for (int tab = 0; tab < 3; ++tab) {
      OpenSheetTab(sheet, tab);
      Save(sheet, names[tab]);
    }
    TapDoneButton(sheet);
  });
  OptionsSheet(hwndParent, hInstance);
}

void ShootOptionsPage() {
  ShootInside([] {
    Save(shown, "options-page.png");
    TapDoneButton(shown);
  });
  DialogBoxParamW(hInstance, MAKEINTRESOURCEW(DIALOG_TODAY_OPTIONS), hwndParent, RecordingOptionsPage, 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: glimline-dialog-shots FOLDER\n");
    return 2;
  }
  // Qt picks its platform plug-in while QApplication is constructed, so this has to come first.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  folder = QString::fromLocal8Bit(argv[1]);
  QTemporaryDir deviceRoot;
  if (!deviceRoot.isValid() || !QDir().mkpath(folder)) {
    std::fprintf(stderr, "cannot make the folders\n");
    return 1;
  }
  // Must come before anything that uses the registry. The temporary folder is deleted when
  // deviceRoot goes out of scope.
  SetDeviceRoot(deviceRoot.path().toStdString());

  StandInServices services;
  if (services.Port() <= 0) {
    std::fprintf(stderr, "cannot start the services stand-in\n");
    return 1;
  }
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

  hInstance = PluginResources();
  LoadItemIcons();
  WNDCLASSW today{0,       DefWindowProcW, 0, 0, nullptr, nullptr, nullptr, GetStockObject(WHITE_BRUSH),
                  nullptr, u"ShotToday"};
  RegisterClassW(&today);
  hwndParent = CreateWindowExW(0, u"ShotToday", u"", WS_VISIBLE, 0, 0, TODAY_WIDTH, TODAY_HEIGHT, nullptr, nullptr,
                               nullptr, nullptr);
  hwndItem = CreateWindowExW(0, u"ShotToday", u"", WS_CHILD | WS_VISIBLE, 0, 40, TODAY_WIDTH, 20, hwndParent, nullptr,
                             nullptr, nullptr);

  // Without headlines there is no story to tap, so only the viewer is skipped; the options
  // pictures do not need them.
  if (!LoadWorldHeadlines()) {
    std::fprintf(stderr, "no World headlines from the services stand-in\n");
    failed = true;
  } else {
    ShootViewer();
  }
  ShootSheet();
  ShootOptionsPage();

  DestroyWindow(hwndParent);
  CoUninitialize();
  return failed ? 1 : 0;
}
