// Numbers of the plug-in's resources and of the controls in its dialog templates.
#pragma once

#include "coredll/types.h"

// Strings.
constexpr WORD STRING_ITEM_CLASS_NAME = 1;    // "glimLine main program"
constexpr WORD STRING_ITEM_WINDOW_TITLE = 2;  // "glimLine"

// Icons: the spinner's frames in order, then the arrow buttons of the article viewer, each
// as normal, pressed and disabled.
constexpr WORD ICON_SPINNER_FIRST = 263;
constexpr WORD ICON_SPINNER_LAST = 289;
constexpr WORD ICON_RIGHT_ARROW = 290;  // 291 pressed, 292 disabled
constexpr WORD ICON_LEFT_ARROW = 293;   // 294 pressed, 295 disabled

// Bitmaps.
constexpr WORD BITMAP_BANNER = 130;  // 187 x 52, on the item's options page

// Dialog templates.
constexpr WORD DIALOG_NEWS_PAGE = 123;
constexpr WORD DIALOG_STOCK_PAGE = 124;
constexpr WORD DIALOG_MISC_PAGE = 125;
constexpr WORD DIALOG_ARTICLE_VIEWER = 137;
constexpr WORD DIALOG_TODAY_OPTIONS = 500;

// Controls of the item's options page.
constexpr WORD CONTROL_OPTIONS_BUTTON = 1055;

// Controls of the article viewer.
constexpr WORD CONTROL_PREVIOUS_PAGE = 1072;
constexpr WORD CONTROL_NEXT_PAGE = 1073;

// Controls of the News page.
constexpr WORD CONTROL_NEWS_WORLD = 1042;
constexpr WORD CONTROL_NEWS_LOCAL = 1043;  // shown as "National"
constexpr WORD CONTROL_NEWS_BUSINESS = 1056;
constexpr WORD CONTROL_NEWS_ENTERTAINMENT = 1027;
constexpr WORD CONTROL_NEWS_SPORTS = 1044;
constexpr WORD CONTROL_NEWS_APPLY = 1046;
constexpr WORD CONTROL_NEWS_CANCEL = 1047;

// Controls of the Stock Quotes page.
constexpr WORD CONTROL_STOCK_STATUS = 1018;
constexpr WORD CONTROL_STOCK_SYMBOLS = 1010;
constexpr WORD CONTROL_UPDATE_INTERVAL = 1054;
constexpr WORD CONTROL_STOCK_APPLY = 1049;
constexpr WORD CONTROL_STOCK_CANCEL = 1050;

// Controls of the Misc page.
constexpr WORD CONTROL_SHOW_PDA_STATUS = 1015;
constexpr WORD CONTROL_SHOW_WEATHER = 1014;
constexpr WORD CONTROL_SHOW_DATE = 1016;
constexpr WORD CONTROL_SHOW_TIME = 1017;
constexpr WORD CONTROL_ZIP_CODE = 1010;
constexpr WORD CONTROL_TICKER_SPEED = 1060;
constexpr WORD CONTROL_FONT_SIZE = 1059;
constexpr WORD CONTROL_FONT_COLOR = 1032;
constexpr WORD CONTROL_MISC_APPLY = 1051;
constexpr WORD CONTROL_MISC_CANCEL = 1052;
