// Dialogs built from templates in the device's binary format, their controls, and the
// modal loop. A dialog is a window whose procedure is the dialog manager's: it hands each
// message to the dialog procedure first and runs the defaults (DefDlgProcW) when that
// procedure answers FALSE. Controls are child windows that hold a toolkit widget, so
// typing and clicking work as usual; owner-drawn buttons are painted by their dialog.
//
// Template layout: a DLGTEMPLATE header, then WORD-aligned menu (0), class (0) and caption
// text, then with DS_SETFONT the point size and the face text; each DLGITEMTEMPLATE
// follows on a DWORD boundary, then 0xFFFF and the class atom, the control text and a
// WORD count of creation data (0). Positions and sizes are dialog units: x * baseX / 4
// and y * baseY / 8 pixels, where baseX and baseY are the average character width and the
// character height of the dialog's font. The face "System" is DejaVu Sans.
#pragma once

#include <cstddef>

#include "coredll/windows.h"

using DLGPROC = LRESULT (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

#pragma pack(push, 2)
struct DLGTEMPLATE {
  DWORD style;
  DWORD dwExtendedStyle;
  WORD cdit;  // number of controls
  short x;
  short y;
  short cx;
  short cy;
};

struct DLGITEMTEMPLATE {
  DWORD style;
  DWORD dwExtendedStyle;
  short x;
  short y;
  short cx;
  short cy;
  WORD id;
};
#pragma pack(pop)

// Dialog styles.
constexpr DWORD DS_SETFONT = 0x0040;
constexpr DWORD DS_MODALFRAME = 0x0080;

// More window styles used by controls.
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_VSCROLL = 0x00200000;

// Predefined control classes, as atoms in a template.
constexpr WORD ControlClassButton = 0x0080;
constexpr WORD ControlClassEdit = 0x0081;
constexpr WORD ControlClassStatic = 0x0082;
constexpr WORD ControlClassComboBox = 0x0085;

// Button styles (the low four bits are the kind).
constexpr DWORD BS_PUSHBUTTON = 0x0;
constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
constexpr DWORD BS_AUTOCHECKBOX = 0x3;
constexpr DWORD BS_OWNERDRAW = 0xB;
constexpr DWORD BS_TYPEMASK = 0xF;

// Edit styles.
constexpr DWORD ES_LEFT = 0x0;
constexpr DWORD ES_MULTILINE = 0x4;
constexpr DWORD ES_AUTOVSCROLL = 0x40;
constexpr DWORD ES_AUTOHSCROLL = 0x80;

// Static styles.
constexpr DWORD SS_LEFT = 0x0;

// Combo box styles. A combo box is one edit line (12 dialog units) high; the height in
// its template is that of its drop-down list.
constexpr DWORD CBS_DROPDOWN = 0x2;

// Command ids of the standard buttons.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
// The id of a control nobody addresses (static text).
constexpr WORD IDC_STATIC = 0xFFFF;

// Control messages.
constexpr UINT EM_LIMITTEXT = 0x00C5;
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT WM_CLEAR = 0x0303;  // here: empties an edit control's whole text
constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147;
constexpr UINT CB_RESETCONTENT = 0x014B;
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr UINT CB_GETITEMDATA = 0x0150;
constexpr UINT CB_SETITEMDATA = 0x0151;

constexpr LRESULT BST_UNCHECKED = 0;
constexpr LRESULT BST_CHECKED = 1;
constexpr LRESULT CB_ERR = -1;
constexpr LRESULT CB_ERRSPACE = -2;

// Notification codes, in the high 16 bits of WM_COMMAND's first parameter.
constexpr WORD BN_CLICKED = 0;

inline WPARAM MAKEWPARAM(WORD low, WORD high) { return static_cast<WPARAM>(low) | (static_cast<WPARAM>(high) << 16); }

// Owner drawing: what WM_DRAWITEM's second parameter points to.
constexpr UINT ODT_BUTTON = 4;
constexpr UINT ODA_DRAWENTIRE = 0x1;
constexpr UINT ODA_SELECT = 0x2;
constexpr UINT ODS_SELECTED = 0x1;
constexpr UINT ODS_DISABLED = 0x4;
constexpr UINT ODS_FOCUS = 0x10;

struct DRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
  HDC hDC;      // the control's surface
  RECT rcItem;  // the control's client area
  std::uintptr_t itemData;
};

// The dialog window's extra cells (GetWindowLongPtrW): the answer of the last message,
// the dialog procedure and a value of the procedure's own.
constexpr int DWL_MSGRESULT = 0;
constexpr int DWL_DLGPROC = 4;
constexpr int DWL_USER = 8;

// Creates the dialog and its controls, sends WM_INITDIALOG (param as its second
// parameter) before showing it, and runs a nested event loop until EndDialog: the owner's
// top-level window is disabled meanwhile, but its timers and paints go on. The dialog is
// destroyed (WM_DESTROY) when the loop ends. Answers EndDialog's result; -1 when the
// dialog cannot be created; IDCANCEL for a dialog destroyed without EndDialog.
DEVICE_API int DialogBoxIndirectParamW(HINSTANCE instance, const DLGTEMPLATE* dialogTemplate, HWND owner,
                                       DLGPROC procedure, LPARAM param);
// The same with template number name from instance's dialog resources.
DEVICE_API int DialogBoxParamW(HINSTANCE instance, LPCWSTR name, HWND owner, DLGPROC procedure, LPARAM param);
// A modeless dialog: a child of parent when the template's style has WS_CHILD, else a
// pop-up owned by it; shown only if its style has WS_VISIBLE. Null on failure.
DEVICE_API HWND CreateDialogIndirectParamW(HINSTANCE instance, const DLGTEMPLATE* dialogTemplate, HWND parent,
                                           DLGPROC procedure, LPARAM param);
// Ends a modal dialog: hides it and leaves its loop, which then answers result.
DEVICE_API BOOL EndDialog(HWND dialog, int result);
// Defaults of the dialog manager: WM_CLOSE sends WM_COMMAND IDCANCEL; the rest as
// DefWindowProcW (the dialog's background is white).
DEVICE_API LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

DEVICE_API LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
// Turns a rectangle in dialog units into pixels with the dialog's font.
DEVICE_API BOOL MapDialogRect(HWND dialog, RECT* rect);

// A readable description of a template, turned into the binary form at compile time.
struct DialogHeader {
  DWORD style;
  short x;
  short y;
  short cx;
  short cy;
  const char16_t* caption;
  WORD pointSize;            // with DS_SETFONT
  const char16_t* fontFace;  // with DS_SETFONT
};

struct DialogItem {
  WORD classAtom;  // ControlClassButton ...
  DWORD style;     // WS_CHILD is added
  short x;
  short y;
  short cx;
  short cy;
  WORD id;
  const char16_t* text;  // null for none
};

// The bytes of one template in 16-bit words, 4-byte aligned so that it can be read as a
// DLGTEMPLATE.
template <std::size_t Capacity>
struct DialogTemplateWords {
  alignas(4) WORD words[Capacity];
  std::size_t count;
  const DLGTEMPLATE* Template() const { return reinterpret_cast<const DLGTEMPLATE*>(words); }
  constexpr DWORD Bytes() const { return static_cast<DWORD>(count * sizeof(WORD)); }
};

namespace dialog_template_detail {

template <std::size_t Capacity>
struct Writer {
  DialogTemplateWords<Capacity> out{};
  constexpr void Word(WORD value) {
    if (out.count >= Capacity) throw "dialog template larger than its capacity";
    out.words[out.count++] = value;
  }
  constexpr void Dword(DWORD value) {
    Word(static_cast<WORD>(value & 0xFFFF));
    Word(static_cast<WORD>(value >> 16));
  }
  constexpr void Text(const char16_t* text) {
    for (; text && *text; ++text) Word(static_cast<WORD>(*text));
    Word(0);
  }
  constexpr void AlignDword() {
    if (out.count % 2) Word(0);
  }
};

}  // namespace dialog_template_detail

template <std::size_t Capacity, std::size_t Count>
constexpr DialogTemplateWords<Capacity> BuildDialogTemplate(const DialogHeader& header,
                                                            const DialogItem (&items)[Count]) {
  dialog_template_detail::Writer<Capacity> writer;
  writer.Dword(header.style);
  writer.Dword(0);
  writer.Word(static_cast<WORD>(Count));
  writer.Word(static_cast<WORD>(header.x));
  writer.Word(static_cast<WORD>(header.y));
  writer.Word(static_cast<WORD>(header.cx));
  writer.Word(static_cast<WORD>(header.cy));
  writer.Word(0);  // no menu
  writer.Word(0);  // the dialog class
  writer.Text(header.caption);
  if (header.style & DS_SETFONT) {
    writer.Word(header.pointSize);
    writer.Text(header.fontFace);
  }
  for (const DialogItem& item : items) {
    writer.AlignDword();
    writer.Dword(item.style | WS_CHILD);
    writer.Dword(0);
    writer.Word(static_cast<WORD>(item.x));
    writer.Word(static_cast<WORD>(item.y));
    writer.Word(static_cast<WORD>(item.cx));
    writer.Word(static_cast<WORD>(item.cy));
    writer.Word(item.id);
    writer.Word(0xFFFF);
    writer.Word(item.classAtom);
    writer.Text(item.text);
    writer.Word(0);  // no creation data
  }
  return writer.out;
}
