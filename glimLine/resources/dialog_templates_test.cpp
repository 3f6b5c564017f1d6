/*
 * Checks the plug-in's dialog templates in two ways against one table, EXPECTED. ReadDialog
 * decodes a raw resource through a Reader whose offset moves on with each field, so fields have to
 * be read in stored order, even those whose value is dropped. The first test compares the decoded
 * Dialog and its controls with the table entry and checks that the bytes read make up the whole
 * resource. The second hands the same resources to the window system and looks up the resulting
 * child windows by id and text.
 */
#include "resources/dialog_templates.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "resources/resource_ids.h"
#include "testing/icon_pixels.h"

namespace {

// Serves both decoded and expected controls. EXPECTED fills it by position, so the member order
// matters there; it differs from the stored order, where the style comes first and the id precedes
// the class. Position and size are in dialog units.
struct Control {
  WORD classAtom;
  DWORD style;  // bits that must be set; the button kind and WS_VISIBLE must match exactly
  short x, y, cx, cy;
  WORD id;
  std::u16string text;
};

// Filled by position in EXPECTED, like Control. The style here is also a set of bits that must be
// present, not an exact value.
struct Dialog {
  DWORD style;
  short cx, cy;
  std::u16string caption;
  WORD points;
  std::u16string face;
  std::vector<Control> controls;
};

// Reads a template the way the device lays it out.
struct Reader {
  // Not owned: points into the locked resource.
  const BYTE* bytes;
  // Byte offset from the start of the template; the alignment of controls and the final size check
  // both rest on it.
  std::size_t at = 0;
  // The copy through memcpy needs no alignment of the source address.
  WORD Word() {
    WORD value;
    std::memcpy(&value, bytes + at, 2);
    at += 2;
    return value;
  }
  // The low word is stored first: 0x00C0 followed by 0x80C0 gives 0x80C000C0. It is read in a
  // statement of its own because the operands of | have no fixed order of evaluation.
  DWORD Dword() {
    DWORD low = Word();
    return low | (DWORD{Word()} << 16);
  }
  // Consumes the terminating zero as well, so an empty text still takes one word and u"News" takes
  // five.
  std::u16string Text() {
    std::u16string text;
    for (WORD c = Word(); c; c = Word()) text.push_back(static_cast<char16_t>(c));
    return text;
  }
};

// Without resource bytes it returns early and leaves *bytesRead as it was, so the caller sets that
// to 0 first.
Dialog ReadDialog(WORD id, DWORD* bytesRead, DWORD* size) {
  HRSRC resource = FindResourceW(PluginResources(), MAKEINTRESOURCEW(id), RT_DIALOG);
  *size = SizeofResource(PluginResources(), resource);
  Reader reader{static_cast<const BYTE*>(LockResource(LoadResource(PluginResources(), resource)))};
  Dialog dialog;
  if (!reader.bytes) return dialog;
  dialog.style = reader.Dword();
  // The extended style, read only to step over it.
  reader.Dword();
  WORD count = reader.Word();
  // The dialog's x and y, both expected to be 0.
  EXPECT_EQ(reader.Word(), 0);
  EXPECT_EQ(reader.Word(), 0);
  dialog.cx = static_cast<short>(reader.Word());
  dialog.cy = static_cast<short>(reader.Word());
  // A zero word means "none" for the menu and the default for the class. Any other value would
  // bring further words that this reader does not parse.
  EXPECT_EQ(reader.Word(), 0) << "no menu";
  EXPECT_EQ(reader.Word(), 0) << "the dialog class";
  dialog.caption = reader.Text();
  // Point size and face are stored only under DS_SETFONT, a bit that every style in EXPECTED
  // contains.
  dialog.points = reader.Word();
  dialog.face = reader.Text();
  for (WORD i = 0; i < count; ++i) {
    // Each control starts on a multiple of four bytes from the template's start. In the News page
    // the first one starts at 48, which stays 48; the second ends at 126, so the third starts at
    // 128.
    reader.at = (reader.at + 3) & ~std::size_t{3};
    Control control;
    control.style = reader.Dword();
    reader.Dword();
    control.x = static_cast<short>(reader.Word());
    control.y = static_cast<short>(reader.Word());
    control.cx = static_cast<short>(reader.Word());
    control.cy = static_cast<short>(reader.Word());
    control.id = reader.Word();
    // 0xFFFF announces a class atom in the next word; otherwise a class name would stand here as
    // text.
    EXPECT_EQ(reader.Word(), 0xFFFF) << "a predefined class";
    control.classAtom = reader.Word();
    control.text = reader.Text();
    EXPECT_EQ(reader.Word(), 0) << "no creation data";
    dialog.controls.push_back(control);
  }
  *bytesRead = static_cast<DWORD>(reader.at);
  return dialog;
}

constexpr DWORD SHOWN = WS_VISIBLE;
constexpr WORD BUTTON = ControlClassButton, EDIT = ControlClassEdit, STATIC = ControlClassStatic,
               COMBO = ControlClassComboBox;
// The label kind adds no bit of its own, so a plain label is just a visible static.
constexpr DWORD CHECK = BS_AUTOCHECKBOX | SHOWN, PUSH = BS_PUSHBUTTON | SHOWN, LABEL = SHOWN,
                LIST = CBS_DROPDOWN | WS_VSCROLL | SHOWN;

struct Expected {
  WORD id;
  Dialog dialog;
};

// Controls stand in template order because they are compared by index. The article viewer's two
// buttons lack SHOWN and so must be hidden. The height of a combo box includes its dropped list,
// which is why it can reach over the controls below it.
const Expected EXPECTED[] = {
    {DIALOG_NEWS_PAGE,
     {DS_SETFONT,
      148,
      89,
      u"News",
      8,
      u"System",
      {{BUTTON, CHECK, 7, 8, 101, 9, 1042, u"World"},
       {BUTTON, CHECK, 7, 19, 101, 10, 1043, u"National"},
       {BUTTON, CHECK, 7, 30, 43, 10, 1056, u"Business"},
       {BUTTON, CHECK, 7, 41, 101, 10, 1027, u"Entertainment"},
       {BUTTON, CHECK, 7, 52, 37, 10, 1044, u"Sports"},
       {BUTTON, PUSH, 7, 67, 43, 14, 1046, u"Apply"},
       {BUTTON, PUSH, 56, 67, 44, 14, 1047, u"Cancel"}}}},
    {DIALOG_STOCK_PAGE,
     {DS_SETFONT,
      150,
      118,
      u"Stock Quotes",
      8,
      u"System",
      {{STATIC, LABEL, 7, 7, 129, 12, 1018, u""},
       {EDIT, ES_MULTILINE | ES_AUTOVSCROLL | WS_BORDER | SHOWN, 7, 20, 104, 42, 1010, u""},
       {STATIC, LABEL, 7, 66, 52, 8, IDC_STATIC, u"Update Interval"},
       {COMBO, LIST, 67, 66, 44, 55, 1054, u""},
       {BUTTON, PUSH, 7, 85, 46, 14, 1049, u"Apply"},
       {BUTTON, PUSH, 66, 85, 46, 14, 1050, u"Cancel"}}}},
    {DIALOG_MISC_PAGE,
     {DS_SETFONT,
      152,
      183,
      u"Misc",
      8,
      u"System",
      {{BUTTON, CHECK, 7, 7, 52, 10, 1015, u"PDA Status"},
       {BUTTON, CHECK, 7, 17, 41, 10, 1014, u"Weather"},
       {BUTTON, CHECK, 7, 27, 31, 10, 1016, u"Date"},
       {BUTTON, CHECK, 7, 37, 31, 10, 1017, u"Time"},
       {STATIC, LABEL, 7, 49, 38, 8, IDC_STATIC, u"Zip Code:"},
       {EDIT, ES_AUTOHSCROLL | WS_BORDER | SHOWN, 7, 58, 38, 12, 1010, u""},
       {STATIC, LABEL, 66, 7, 48, 8, IDC_STATIC, u"Ticker Speed"},
       {COMBO, LIST, 66, 16, 48, 46, 1060, u""},
       {STATIC, LABEL, 66, 35, 38, 8, IDC_STATIC, u"Font Size"},
       {COMBO, LIST, 66, 46, 48, 46, 1059, u""},
       {BUTTON, PUSH, 73, 64, 41, 12, 1032, u"Font Color"},
       {BUTTON, BS_DEFPUSHBUTTON | SHOWN, 7, 80, 40, 11, 1051, u"Apply"},
       {BUTTON, PUSH, 73, 80, 41, 11, 1052, u"Cancel"}}}},
    {DIALOG_ARTICLE_VIEWER,
     {0x80C000C0,
      124,
      100,
      u"glimReel News",
      8,
      u"System",
      {{BUTTON, BS_OWNERDRAW, 6, 82, 8, 8, 1072, u""}, {BUTTON, BS_OWNERDRAW, 88, 82, 8, 8, 1073, u""}}}},
    {DIALOG_TODAY_OPTIONS,
     {WS_POPUP | WS_CAPTION | DS_SETFONT,
      185,
      138,
      u"GlimLine Options",
      8,
      u"System",
      {{BUTTON, PUSH, 76, 85, 50, 14, 1055, u"Options"}}}},
};

TEST(DialogTemplatesTest, EveryTemplateHoldsExactlyItsControls) {
  for (const Expected& expected : EXPECTED) {
    SCOPED_TRACE(expected.id);
    DWORD read = 0, size = 0;
    Dialog actual = ReadDialog(expected.id, &read, &size);
    // Stops before the decoded fields are looked at when there is no resource.
    ASSERT_GT(size, 0u);
    // The reader ends right behind the last control's creation word, so trailing padding would
    // also fail here.
    EXPECT_EQ(read, size) << "the resource is exactly the template";
    EXPECT_EQ(actual.style & expected.dialog.style, expected.dialog.style);
    EXPECT_EQ(actual.cx, expected.dialog.cx);
    EXPECT_EQ(actual.cy, expected.dialog.cy);
    EXPECT_EQ(actual.caption, expected.dialog.caption);
    EXPECT_EQ(actual.points, expected.dialog.points);
    EXPECT_EQ(actual.face, expected.dialog.face);
    // Must hold before the loop indexes both lists with the same i.
    ASSERT_EQ(actual.controls.size(), expected.dialog.controls.size());
    for (std::size_t i = 0; i < actual.controls.size(); ++i) {
      const Control& a = actual.controls[i];
      const Control& e = expected.dialog.controls[i];
      SCOPED_TRACE(e.id);
      EXPECT_EQ(a.id, e.id);
      EXPECT_EQ(a.classAtom, e.classAtom);
      EXPECT_EQ(a.style & e.style, e.style);
      // The subset check above cannot see an extra bit, so a button that should be hidden but is
      // visible needs this one.
      EXPECT_EQ(a.style & WS_VISIBLE, e.style & WS_VISIBLE);
      EXPECT_TRUE(a.style & WS_CHILD);
      if (e.classAtom == BUTTON) {
        // Button kinds are numbers, not flags: BS_PUSHBUTTON is 0 and would pass the subset check
        // against any kind, and BS_DEFPUSHBUTTON (1) would pass against BS_AUTOCHECKBOX (3).
        EXPECT_EQ(a.style & BS_TYPEMASK, e.style & BS_TYPEMASK);
      }
      if (e.classAtom == EDIT) {
        // Catches a multi-line edit where a single-line one is expected.
        EXPECT_EQ(a.style & ES_MULTILINE, e.style & ES_MULTILINE);
      }
      EXPECT_EQ(a.x, e.x);
      EXPECT_EQ(a.y, e.y);
      EXPECT_EQ(a.cx, e.cx);
      EXPECT_EQ(a.cy, e.cy);
      EXPECT_EQ(a.text, e.text);
    }
  }
}

TEST(DialogTemplatesTest, EveryTemplateMakesADialogWithItsControls) {
  for (const Expected& expected : EXPECTED) {
    SCOPED_TRACE(expected.id);
    HRSRC resource = FindResourceW(PluginResources(), MAKEINTRESOURCEW(expected.id), RT_DIALOG);
    const auto* dialogTemplate =
        static_cast<const DLGTEMPLATE*>(LockResource(LoadResource(PluginResources(), resource)));
    // No dialog procedure is given, so the texts found below come from the template alone.
    HWND dialog = CreateDialogIndirectParamW(PluginResources(), dialogTemplate, nullptr, nullptr, 0);
    ASSERT_NE(dialog, nullptr);
    for (const Control& control : expected.dialog.controls) {
      // Several labels share this id, and GetDlgItem could not tell them apart.
      if (control.id == IDC_STATIC) continue;
      HWND window = GetDlgItem(dialog, control.id);
      ASSERT_NE(window, nullptr) << control.id;
      WCHAR text[64];
      GetWindowTextW(window, text, 64);
      EXPECT_EQ(std::u16string(text), control.text);
    }
    DestroyWindow(dialog);
  }
}

}  // namespace
