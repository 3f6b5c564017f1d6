/*
 * Creates dialogs from binary templates and runs them modeless or modal. CreateFromTemplate reads
 * the template into a description, takes the base units from its font, and with them places the
 * window and then its controls before it sends WM_INITDIALOG. A map from window to record keeps
 * each dialog's font, units and modal run; WM_DESTROY frees the font and removes the record. A
 * modal run lives on the stack of DialogBoxIndirectParamW, which waits in a Qt event loop until
 * EndDialog or the window's destruction marks the run ended and quits the loop.
 */
#include "coredll/dialogs.h"

#include <QEventLoop>
#include <QFont>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "coredll/gdi.h"
#include "coredll/host.h"
#include "coredll/resources.h"
#include "coredll/text_drawing.h"
#include "user/dialog_controls.h"
#include "user/window_widget.h"

namespace {

// ---- Reading a template -------------------------------------------------------------

struct ItemDescription {
  DWORD style;
  short x, y, cx, cy;
  WORD id;
  std::u16string className;  // empty for a predefined class named by atom
  // Zero when the template names the class by text.
  WORD classAtom;
  std::u16string text;
};

struct DialogDescription {
  DWORD style;
  short x, y, cx, cy;
  std::u16string caption;
  // This and the face are in the template only with DS_SETFONT and otherwise keep their defaults.
  WORD pointSize = 0;
  std::u16string face;
  std::vector<ItemDescription> items;
};

// Reads the template's words in order; the bytes carry no length, as on the device.
struct TemplateReader {
  const BYTE* bytes;
  std::size_t offset = 0;

  WORD Word() {
    WORD value;
    // Copied byte by byte, so the template may start at any address.
    std::memcpy(&value, bytes + offset, sizeof value);
    offset += sizeof value;
    return value;
  }
  DWORD Dword() {
    // Read in a statement of its own because the operands of | have no fixed order, and the low
    // word comes first.
    DWORD low = Word();
    return low | (static_cast<DWORD>(Word()) << 16);
  }
  short Short() { return static_cast<short>(Word()); }
  std::u16string Text() {
    std::u16string text;
    // The terminating zero is consumed too, which leaves the offset at the next field.
    for (WORD c = Word(); c; c = Word()) text.push_back(static_cast<char16_t>(c));
    return text;
  }
  // A field that is 0 (none), 0xFFFF and a number, or a text. Answers the number or 0.
  WORD NameOrNumber(std::u16string* text) {
    WORD first = Word();
    if (first == 0xFFFF) return Word();
    if (first == 0) return 0;
    // The word was already the text's first character, so the reader steps back and reads the text
    // from its start.
    offset -= sizeof first;
    *text = Text();
    return 0;
  }
  // Rounds up to a multiple of four, counted from the template's start: 26 becomes 28, and 28
  // stays.
  void AlignDword() { offset = (offset + 3) & ~std::size_t{3}; }
};

// Each read moves the offset, so the calls have to follow the template's layout exactly, and
// fields without use here, such as the extended style, are still read to get past them.
DialogDescription ReadTemplate(const DLGTEMPLATE* dialogTemplate) {
  TemplateReader reader{reinterpret_cast<const BYTE*>(dialogTemplate)};
  DialogDescription dialog;
  dialog.style = reader.Dword();
  reader.Dword();
  WORD count = reader.Word();
  dialog.x = reader.Short();
  dialog.y = reader.Short();
  dialog.cx = reader.Short();
  dialog.cy = reader.Short();
  std::u16string ignored;
  reader.NameOrNumber(&ignored);  // menu
  reader.NameOrNumber(&ignored);  // class
  dialog.caption = reader.Text();
  // Without this flag the template has no font fields, and reading them would swallow the start of
  // the first item.
  if (dialog.style & DS_SETFONT) {
    dialog.pointSize = reader.Word();
    dialog.face = reader.Text();
  }
  for (WORD i = 0; i < count; ++i) {
    reader.AlignDword();
    ItemDescription item;
    item.style = reader.Dword();
    reader.Dword();
    item.x = reader.Short();
    item.y = reader.Short();
    item.cx = reader.Short();
    item.cy = reader.Short();
    item.id = reader.Word();
    item.classAtom = reader.NameOrNumber(&item.className);
    WORD textNumber = reader.NameOrNumber(&item.text);
    if (textNumber) item.text.clear();
    reader.offset += reader.Word();  // creation data
    dialog.items.push_back(std::move(item));
  }
  return dialog;
}

// ---- Fonts and dialog units ---------------------------------------------------------

// The face of the templates' "System" font: a narrow sans whose base units at 8 points are the
// 6 x 13 pixels that the templates were laid out for (fonts-dejavu-extra); its wide sister
// stands in where it is missing.
const QString SYSTEM_FACE = QStringLiteral("DejaVu Sans Condensed");
const QString FALLBACK_FACE = QStringLiteral("DejaVu Sans");

struct ModalRun {
  QEventLoop loop;
  // Needed beside the loop because quitting a QEventLoop that does not run yet has no effect: an
  // EndDialog during WM_INITDIALOG is remembered only here.
  bool ended = false;
  // The answer for a dialog that is destroyed without EndDialog.
  int result = IDCANCEL;
};

struct DialogRecord {
  HFONT font = nullptr;
  // With 4 and 8 a dialog unit is one pixel each way; these values stay if the font cannot be
  // measured.
  int baseX = 4;
  int baseY = 8;
  // Not owned; null for a modeless dialog, which EndDialog therefore refuses.
  ModalRun* modal = nullptr;
};

std::map<HWND, DialogRecord>& Dialogs() {
  static std::map<HWND, DialogRecord> dialogs;
  return dialogs;
}

// The pointer stays valid until WM_DESTROY erases the entry, as other insertions do not move a
// map's elements.
DialogRecord* FindDialog(HWND dialog) {
  auto found = Dialogs().find(dialog);
  return found == Dialogs().end() || !IsWindow(dialog) ? nullptr : &found->second;
}

// Point size to pixels at the device's 96 dots per inch, rounded.
int PixelHeight(WORD points) { return (points * 96 + 36) / 72; }

// The dialog's font and its base units; the system font without DS_SETFONT.
void RealizeDialogFont(const DialogDescription& dialog, DialogRecord* record, QFont* widgetFont) {
  HGDIOBJ font = GetStockObject(SYSTEM_FONT);
  if (dialog.style & DS_SETFONT) {
    LOGFONTW description{};
    // A negative height asks for the character height without the internal leading. 8 points give
    // (768 + 36) / 72 = 11 pixels.
    description.lfHeight = -PixelHeight(dialog.pointSize);
    description.lfWeight = FW_NORMAL;
    std::u16string face = dialog.face == u"System" || dialog.face.empty() ? SYSTEM_FACE.toStdU16String() : dialog.face;
    // Leaves the last place of the zeroed name array as its terminator.
    face.resize(std::min<std::size_t>(face.size(), LF_FACESIZE - 1));
    std::copy(face.begin(), face.end(), description.lfFaceName);
    // From here the record owns the font. If it cannot be made, the stock font is measured
    // instead.
    record->font = CreateFontIndirectW(&description);
    if (record->font) font = record->font;
    widgetFont->setFamilies({QString::fromStdU16String(face), SYSTEM_FACE, FALLBACK_FACE});
    widgetFont->setPixelSize(PixelHeight(dialog.pointSize));
  }
  // The base units as the device takes them from the font: the average width of the 52
  // letters, rounded to a whole pixel, and the character cell's height.
  HDC dc = GetDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, font);
  TEXTMETRICW metrics{};
  SIZE letters{};
  const WCHAR ALPHABET[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  if (GetTextMetricsW(dc, &metrics) && GetTextExtentPoint32W(dc, ALPHABET, 52, &letters) && letters.cx > 0 &&
      metrics.tmHeight > 0) {
    // Dividing by 26 gives twice the average of the 52 letters, and adding one before halving
    // rounds it: a width of 312 gives 12, then 6; 338 gives 13, then 7.
    record->baseX = (letters.cx / 26 + 1) / 2;
    record->baseY = metrics.tmHeight;
  }
  // The dialog's font lives on in the record, so it is taken out of the device context before that
  // is released.
  SelectObject(dc, previous);
  ReleaseDC(nullptr, dc);
}

// Multiplies first so that only the end result is truncated: 7 units at a base of 6 are 42 / 4 =
// 10 pixels.
int UnitsToPixelsX(const DialogRecord& record, int x) { return x * record.baseX / 4; }
int UnitsToPixelsY(const DialogRecord& record, int y) { return y * record.baseY / 8; }

// ---- The dialog window --------------------------------------------------------------

constexpr char16_t DIALOG_CLASS[] = u"Dialog";

// The dialog's own procedure is asked first, and only an answer of zero goes on to DefDlgProcW.
// The procedure sees WM_DESTROY while the record and font still exist; they are released after it
// returns.
LRESULT DialogWindowProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until CreateFromTemplate stores it, so messages sent while the window is being created
  // get the default handling.
  auto procedure = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(dialog, DWL_DLGPROC));
  LRESULT answer = procedure ? procedure(dialog, message, wParam, lParam) : FALSE;
  if (message == WM_DESTROY) {
    auto found = Dialogs().find(dialog);
    if (found != Dialogs().end()) {
      // A modal dialog destroyed without EndDialog still ends its loop.
      if (ModalRun* run = found->second.modal; run && !run->ended) {
        run->ended = true;
        run->loop.quit();
      }
      if (found->second.font) DeleteObject(found->second.font);
      Dialogs().erase(found);
    }
  }
  return answer ? answer : DefDlgProcW(dialog, message, wParam, lParam);
}

LPCWSTR DialogClass() {
  WNDCLASSW existing;
  if (!GetClassInfoW(nullptr, DIALOG_CLASS, &existing)) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DialogWindowProcedure;
    // DWL_DLGPROC is an offset into these extra bytes, so they must reach past the pointer stored
    // there.
    windowClass.cbWndExtra = 12;
    windowClass.hbrBackground = GetStockObject(WHITE_BRUSH);
    windowClass.lpszClassName = DIALOG_CLASS;
    RegisterClassW(&windowClass);
  }
  return DIALOG_CLASS;
}

// A pop-up with a parent is merely owned by it and counts as a top-level window.
bool IsChild(HWND window) { return GetParent(window) && !(GetWindowLongW(window, GWL_STYLE) & WS_POPUP); }

HWND TopLevelOf(HWND window) {
  while (window && IsChild(window)) window = GetParent(window);
  return window;
}

// Escape in a dialog window does what its close box does (the shell's OK, where it has one);
// the toolkit's own pop-ups (a combo box's list, a menu) take their Escape first.
void CloseOnEscape(HWND dialog) {
  QWidget* widget = WindowWidget(dialog);
  // The shortcut is a child of the dialog's widget, which deletes it.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), widget);
  QObject::connect(escape, &QShortcut::activated, widget, &QWidget::close);
}

HWND CreateControl(HWND dialog, const DialogRecord& record, const ItemDescription& item, HINSTANCE instance) {
  LPCWSTR className = item.className.empty() ? ControlClassName(item.classAtom) : item.className.c_str();
  if (!className) return nullptr;
  // A predefined combo box's template height includes its dropped list, while its window is one
  // edit line of 12 units: 19 pixels at a base of 13.
  int height = item.classAtom == ControlClassComboBox && item.className.empty() ? 12 : item.cy;
  return CreateWindowExW(0, className, item.text.c_str(), item.style | WS_CHILD, UnitsToPixelsX(record, item.x),
                         UnitsToPixelsY(record, item.y), UnitsToPixelsX(record, item.cx),
                         UnitsToPixelsY(record, height), dialog,
                         reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(item.id)), instance, nullptr);
}

// Creates the dialog and its controls and sends WM_INITDIALOG; null on failure. A modal
// dialog is always a pop-up and is registered with its run before WM_INITDIALOG, so that
// EndDialog works from there.
HWND CreateFromTemplate(HINSTANCE instance, const DLGTEMPLATE* dialogTemplate, HWND parent, DLGPROC procedure,
                        LPARAM param, ModalRun* modal) {
  if (!dialogTemplate || (parent && !IsWindow(parent))) return nullptr;
  DialogDescription description = ReadTemplate(dialogTemplate);
  // Kept hidden until WM_INITDIALOG has been handled; the callers show the dialog afterwards.
  DWORD style = description.style & ~WS_VISIBLE;
  if (modal || !parent) style = (style & ~WS_CHILD) | WS_POPUP;
  bool child = parent && (style & WS_CHILD);

  DialogRecord record;
  QFont widgetFont;
  RealizeDialogFont(description, &record, &widgetFont);
  POINT origin{UnitsToPixelsX(record, description.x), UnitsToPixelsY(record, description.y)};
  // A pop-up is placed in screen coordinates, though its template counts from the parent's client
  // area. A child keeps the parent's coordinates.
  if (parent && !child) ClientToScreen(parent, &origin);
  HWND dialog = CreateWindowExW(0, DialogClass(), description.caption.c_str(), style, origin.x, origin.y,
                                UnitsToPixelsX(record, description.cx), UnitsToPixelsY(record, description.cy), parent,
                                nullptr, instance, nullptr);
  if (!dialog) {
    // The record is not in the map yet, so WM_DESTROY could not free this font.
    if (record.font) DeleteObject(record.font);
    return nullptr;
  }
  record.modal = modal;
  // Stored before the controls are made and WM_INITDIALOG is sent, so that calls such as
  // MapDialogRect and WM_GETFONT find the record from then on.
  Dialogs()[dialog] = record;
  if (description.style & DS_SETFONT) WindowWidget(dialog)->setFont(widgetFont);
  SetWindowLongPtrW(dialog, DWL_DLGPROC, reinterpret_cast<LONG_PTR>(procedure));

  HWND first = nullptr;
  for (const ItemDescription& item : description.items) {
    HWND control = CreateControl(dialog, record, item, instance);
    if (!control) {
      // WM_DESTROY frees the font and the record here.
      DestroyWindow(dialog);
      return nullptr;
    }
    if (!first) first = control;
  }
  if (!child) CloseOnEscape(dialog);
  SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
  // The procedure may have destroyed the dialog while it handled WM_INITDIALOG.
  return IsWindow(dialog) ? dialog : nullptr;
}

}  // namespace

int DialogBoxIndirectParamW(HINSTANCE instance, const DLGTEMPLATE* dialogTemplate, HWND owner, DLGPROC procedure,
                            LPARAM param) {
  ModalRun run;
  HWND dialog = CreateFromTemplate(instance, dialogTemplate, owner, procedure, param, &run);
  // A dialog destroyed during WM_INITDIALOG has marked its run ended and answers the run's result.
  // If no window came into being, the answer is -1.
  if (!dialog) return run.ended ? run.result : -1;
  HWND disabled = nullptr;
  // A dialog that was ended during WM_INITDIALOG is neither shown nor waited for.
  if (!run.ended) {
    HWND top = TopLevelOf(owner);
    // Only a window that was enabled is disabled and later enabled again, so a window that
    // something else had disabled stays so.
    if (top && IsWindowEnabled(top)) {
      EnableWindow(top, FALSE);
      disabled = top;
    }
    ShowWindow(dialog, SW_SHOW);
    // Run when modal loops are cancelled: WM_CLOSE gives the procedure the chance to end the
    // dialog its own way, and EndDialog follows if it did not. The mark exists only around the
    // loop.
    const ModalLoopMark mark([&run, dialog] {
      if (!run.ended) SendMessageW(dialog, WM_CLOSE, 0, 0);
      if (!run.ended) EndDialog(dialog, IDCANCEL);
    });
    run.loop.exec();
  }
  // Enabled before the dialog goes, so that the owner can become active again.
  if (disabled) EnableWindow(disabled, TRUE);
  // This has to come before the return, as the dialog's record points to the local run.
  DestroyWindow(dialog);
  return run.result;
}

int DialogBoxParamW(HINSTANCE instance, LPCWSTR name, HWND owner, DLGPROC procedure, LPARAM param) {
  HRSRC resource = FindResourceW(instance, name, RT_DIALOG);
  if (!resource) return -1;
  const void* bytes = LockResource(LoadResource(instance, resource));
  return DialogBoxIndirectParamW(instance, static_cast<const DLGTEMPLATE*>(bytes), owner, procedure, param);
}

HWND CreateDialogIndirectParamW(HINSTANCE instance, const DLGTEMPLATE* dialogTemplate, HWND parent, DLGPROC procedure,
                                LPARAM param) {
  HWND dialog = CreateFromTemplate(instance, dialogTemplate, parent, procedure, param, nullptr);
  // The template is read only if a dialog was made, so a null template is not dereferenced.
  if (dialog && (dialogTemplate->style & WS_VISIBLE)) ShowWindow(dialog, SW_SHOW);
  return dialog;
}

// Only for modal dialogs. It hides the dialog and quits the loop but does not destroy the window,
// which the modal call does later, so the procedure can go on using it. A second call before that
// replaces the result.
BOOL EndDialog(HWND dialog, int result) {
  DialogRecord* record = FindDialog(dialog);
  if (!record || !record->modal) return FALSE;
  record->modal->ended = true;
  record->modal->result = result;
  ShowWindow(dialog, SW_HIDE);
  record->modal->loop.quit();
  return TRUE;
}

LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_GETFONT: {  // the template's font; null (the system font) without one
      const DialogRecord* record = FindDialog(dialog);
      return record ? reinterpret_cast<LRESULT>(record->font) : 0;
    }
    case WM_CLOSE:
      // Closing only sends the cancel command; whether the dialog ends is up to its procedure. The
      // control handle belongs to the IDCANCEL item.
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
      return 0;
  }
  return DefWindowProcW(dialog, message, wParam, lParam);
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  return SendMessageW(GetDlgItem(dialog, id), message, wParam, lParam);
}

// Each value is scaled from zero and truncated by itself: at bases of 6 and 13, {7, 8, 101, 9}
// becomes {10, 13, 151, 14}.
BOOL MapDialogRect(HWND dialog, RECT* rect) {
  DialogRecord* record = FindDialog(dialog);
  if (!record || !rect) return FALSE;
  *rect = RECT{UnitsToPixelsX(*record, rect->left), UnitsToPixelsY(*record, rect->top),
               UnitsToPixelsX(*record, rect->right), UnitsToPixelsY(*record, rect->bottom)};
  return TRUE;
}
