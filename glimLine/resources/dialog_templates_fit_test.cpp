// Every text of the five dialog templates fits its control as the dialog shows it: each
// control's text, in the control's font, within the room its style leaves for text.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QWidget>

#include <functional>

#include "aygshell/aygshell.h"
#include "coredll/dialogs.h"
#include "coredll/host.h"
#include "coredll/resources.h"
#include "host/options_page.h"
#include "resources/resource_ids.h"
#include "settings/options_sheet.h"
#include "testing/plugin_resources.h"
#include "ticker/ticker_state.h"

namespace {

// What the dialog's own procedure does to its controls before the user sees them.
std::function<void(HWND)> preparing;

// Calls the preparation while the dialog is being created, so filled-in texts are there before it
// is shown. Answering 0 to other messages leaves them to the default handling.
LRESULT PreparingProcedure(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG && preparing) preparing(dialog);
  return message == WM_INITDIALOG;
}

// Only the room's width and height are compared, so its position does not matter.
struct TextRoom {
  QStringList texts;
  QRect room;
};

// The texts a control shows and the room its style leaves them.
TextRoom TextsAndRoom(QWidget* widget) {
  // Asks the widget's style for the room, because borders, the check mark and the drop-down arrow
  // take part of the control's width.
  QStyle* style = widget->style();
  if (auto* box = qobject_cast<QCheckBox*>(widget)) {
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    return {{box->text()}, style->subElementRect(QStyle::SE_CheckBoxContents, &option, box)};
  }
  if (auto* button = qobject_cast<QPushButton*>(widget)) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    return {{button->text()}, style->subElementRect(QStyle::SE_PushButtonContents, &option, button)};
  }
  if (auto* label = qobject_cast<QLabel*>(widget)) return {{label->text()}, label->contentsRect()};
  if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    // Collects all entries, not just the selected one, as the user may pick whichever is longest.
    QStringList entries;
    for (int i = 0; i < combo->count(); ++i) entries << combo->itemText(i);
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    return {entries, style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo)};
  }
  // Other widgets, such as edit fields, give no texts and so pass unmeasured.
  return {};
}

// Opens each dialog from its resource, lets it fill and paint, then measures the texts of its
// visible controls. The four dialogs using PreparingProcedure get their contents from a prepare
// step; the options page runs its real procedure, which lays it out while painting.
TEST(DialogFit, EveryTextOfEveryTemplateFitsItsControl) {
  // The prepare steps hold a reference to this, so it has to outlive the loop.
  TickerState state;
  const struct Case {
    WORD dialog;
    DLGPROC procedure;
    std::function<void(HWND)> prepare;
  } cases[] = {
      {DIALOG_NEWS_PAGE, PreparingProcedure, [&state](HWND page) { FillNewsPage(page, state); }},
      {DIALOG_STOCK_PAGE, PreparingProcedure, [&state](HWND page) { FillStockPage(page, state); }},
      {DIALOG_MISC_PAGE, PreparingProcedure, [&state](HWND page) { FillMiscPage(page, state); }},
      {DIALOG_ARTICLE_VIEWER, PreparingProcedure, [](HWND viewer) { SHDoneButton(viewer, SHDB_SHOW); }},
      {DIALOG_TODAY_OPTIONS, CustomItemOptionsDlgProc, nullptr},
  };
  HINSTANCE resources = PluginResources();
  WNDCLASSW todayClass{};
  todayClass.lpfnWndProc = DefWindowProcW;
  todayClass.lpszClassName = u"dialog fit Today";
  RegisterClassW(&todayClass);
  // The sheet's pages are WS_CHILD dialogs, which cannot be created without a parent window.
  HWND today =
      CreateWindowExW(0, u"dialog fit Today", u"", WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr, nullptr, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialog);
    // Has to be set before the creation call, which sends WM_INITDIALOG before it returns.
    preparing = c.prepare;
    HRSRC found = FindResourceW(resources, MAKEINTRESOURCEW(c.dialog), RT_DIALOG);
    auto* dialogTemplate = static_cast<const DLGTEMPLATE*>(LockResource(LoadResource(resources, found)));
    HWND dialog = CreateDialogIndirectParamW(resources, dialogTemplate, today, c.procedure, 0);
    ASSERT_NE(dialog, nullptr);
    ShowWindow(dialog, SW_SHOW);
    PumpMessages(50);  // the first paint lays some dialogs out
    int checked = 0;
    for (QWidget* widget : WindowWidget(dialog)->findChildren<QWidget*>()) {
      // Hidden controls, such as the viewer's arrows, are skipped. Visibility is judged relative
      // to the dialog, whatever the state of the windows above it.
      if (!widget->isVisibleTo(WindowWidget(dialog))) continue;
      const TextRoom control = TextsAndRoom(widget);
      const QFontMetrics metrics = widget->fontMetrics();
      for (const QString& text : control.texts) {
        // Empty texts do not count, so the check after the loop fails for a dialog in which
        // nothing was measured.
        if (text.isEmpty()) continue;
        ++checked;
        EXPECT_LE(metrics.horizontalAdvance(text), control.room.width())
            << text.toStdString() << " in " << widget->width() << " pixels";
        // Compares the height of one line, so a text that needs wrapping already fails on its
        // width above.
        EXPECT_LE(metrics.height(), control.room.height()) << text.toStdString();
      }
    }
    EXPECT_GT(checked, 0);
    DestroyWindow(dialog);
  }
  // Cleared while state still exists, since a kept step would refer to a local that is gone after
  // the test.
  preparing = nullptr;
  DestroyWindow(today);
  UnregisterClassW(u"dialog fit Today", nullptr);
}

}  // namespace
