/*
 * Describes five dialogs as tables of controls and packs each at compile time into a binary
 * template. A table row gives the control's class, style, left, top, width, height, identifier and
 * text, with null for no text. BuildDialogTemplate joins a table with the dialog's own style,
 * size, title and font. Positions are in dialog units, so their size in pixels depends on that
 * font.
 */
#include "resources/dialog_templates.h"

#include "resources/resource_ids.h"

namespace {

// Every template names this font, and dialog units scale with it: another face or size resizes and
// moves all controls. The dialog style needs DS_SETFONT for the font to be read.
constexpr char16_t fontFace[] = u"System";
constexpr WORD fontPoints = 8;

// The options sheet's pages are child dialogs; the sheet gives them their place and size.
constexpr DWORD pageStyle = WS_CHILD | DS_SETFONT;
// Rows follow in tab order, since the Tab key visits WS_TABSTOP controls in the order of the
// template. Labels leave the flag out.
constexpr DWORD shown = WS_VISIBLE | WS_TABSTOP;
constexpr DWORD checkBox = BS_AUTOCHECKBOX | shown;
constexpr DWORD pushButton = BS_PUSHBUTTON | shown;
constexpr DWORD label = SS_LEFT | WS_VISIBLE;
// A drop-down's height in the tables includes its opened list, not just the closed field.
constexpr DWORD comboBox = CBS_DROPDOWN | WS_VSCROLL | shown;

// The check boxes stand 11 units apart, from 8 to 52; a further one would need the buttons at 67
// moved down.
constexpr DialogItem newsPageItems[] = {
    {ControlClassButton, checkBox, 7, 8, 101, 9, CONTROL_NEWS_WORLD, u"World"},
    {ControlClassButton, checkBox, 7, 19, 101, 10, CONTROL_NEWS_LOCAL, u"National"},
    {ControlClassButton, checkBox, 7, 30, 43, 10, CONTROL_NEWS_BUSINESS, u"Business"},
    {ControlClassButton, checkBox, 7, 41, 101, 10, CONTROL_NEWS_ENTERTAINMENT, u"Entertainment"},
    {ControlClassButton, checkBox, 7, 52, 37, 10, CONTROL_NEWS_SPORTS, u"Sports"},
    {ControlClassButton, pushButton, 7, 67, 43, 14, CONTROL_NEWS_APPLY, u"Apply"},
    {ControlClassButton, pushButton, 56, 67, 44, 14, CONTROL_NEWS_CANCEL, u"Cancel"},
};

// The interval's 55 units reach from 66 to 121, past the buttons at 85, because they count the
// opened list.
constexpr DialogItem stockPageItems[] = {
    {ControlClassStatic, label, 7, 7, 129, 12, CONTROL_STOCK_STATUS, nullptr},
    {ControlClassEdit, ES_MULTILINE | ES_AUTOVSCROLL | WS_BORDER | shown, 7, 20, 104, 42, CONTROL_STOCK_SYMBOLS,
     nullptr},
    {ControlClassStatic, label, 7, 66, 52, 8, IDC_STATIC, u"Update Interval"},
    {ControlClassComboBox, comboBox, 67, 66, 44, 55, CONTROL_UPDATE_INTERVAL, nullptr},
    {ControlClassButton, pushButton, 7, 85, 46, 14, CONTROL_STOCK_APPLY, u"Apply"},
    {ControlClassButton, pushButton, 66, 85, 46, 14, CONTROL_STOCK_CANCEL, u"Cancel"},
};

// Both captions and the zip code label share IDC_STATIC, so they cannot be told apart by
// identifier. The speed list, 16 to 62, covers the Font Size label at 35 only while open.
constexpr DialogItem miscPageItems[] = {
    {ControlClassButton, checkBox, 7, 7, 52, 10, CONTROL_SHOW_PDA_STATUS, u"PDA Status"},
    {ControlClassButton, checkBox, 7, 17, 41, 10, CONTROL_SHOW_WEATHER, u"Weather"},
    {ControlClassButton, checkBox, 7, 27, 31, 10, CONTROL_SHOW_DATE, u"Date"},
    {ControlClassButton, checkBox, 7, 37, 31, 10, CONTROL_SHOW_TIME, u"Time"},
    {ControlClassStatic, label, 7, 49, 38, 8, IDC_STATIC, u"Zip Code:"},
    {ControlClassEdit, ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | shown, 7, 58, 38, 12, CONTROL_ZIP_CODE, nullptr},
    {ControlClassStatic, label, 66, 7, 48, 8, IDC_STATIC, u"Ticker Speed"},
    {ControlClassComboBox, comboBox, 66, 16, 48, 46, CONTROL_TICKER_SPEED, nullptr},
    {ControlClassStatic, label, 66, 35, 38, 8, IDC_STATIC, u"Font Size"},
    {ControlClassComboBox, comboBox, 66, 46, 48, 46, CONTROL_FONT_SIZE, nullptr},
    {ControlClassButton, pushButton, 73, 64, 41, 12, CONTROL_FONT_COLOR, u"Font Color"},
    {ControlClassButton, BS_DEFPUSHBUTTON | shown, 7, 80, 40, 11, CONTROL_MISC_APPLY, u"Apply"},
    {ControlClassButton, pushButton, 73, 80, 41, 11, CONTROL_MISC_CANCEL, u"Cancel"},
};

// The arrows start hidden; the viewer shows them when a story has more than one page.
constexpr DialogItem articleViewerItems[] = {
    {ControlClassButton, BS_OWNERDRAW | WS_TABSTOP, 6, 82, 8, 8, CONTROL_PREVIOUS_PAGE, nullptr},
    {ControlClassButton, BS_OWNERDRAW | WS_TABSTOP, 88, 82, 8, 8, CONTROL_NEXT_PAGE, nullptr},
};

// A starting place only: the page's painting moves the button and sets its size in pixels.
constexpr DialogItem todayOptionsItems[] = {
    {ControlClassButton, pushButton, 76, 85, 50, 14, CONTROL_OPTIONS_BUTTON, u"Options"},
};

}  // namespace

// These constants would be local to this source if the header had not declared them extern first,
// so its include has to stay. The 512 has to match the DialogTemplate alias there.
constexpr DialogTemplate newsPageTemplate =
    BuildDialogTemplate<512>({pageStyle, 0, 0, 148, 89, u"News", fontPoints, fontFace}, newsPageItems);
constexpr DialogTemplate stockPageTemplate =
    BuildDialogTemplate<512>({pageStyle, 0, 0, 150, 118, u"Stock Quotes", fontPoints, fontFace}, stockPageItems);
constexpr DialogTemplate miscPageTemplate =
    BuildDialogTemplate<512>({pageStyle, 0, 0, 152, 183, u"Misc", fontPoints, fontFace}, miscPageItems);
constexpr DialogTemplate articleViewerTemplate =
    BuildDialogTemplate<512>({0x80C000C0, 0, 0, 124, 100, u"glimReel News", fontPoints, fontFace}, articleViewerItems);
// A popup with a caption, since this dialog runs on its own and not as a child page of the sheet.
constexpr DialogTemplate todayOptionsTemplate = BuildDialogTemplate<512>(
    {WS_POPUP | WS_CAPTION | DS_SETFONT, 0, 0, 185, 138, u"GlimLine Options", fontPoints, fontFace}, todayOptionsItems);
