// Fonts, text colours and text drawing and measuring on a drawing surface (gdi.h).
// Fonts come from the system's font configuration; a face that is not installed falls
// back to "DejaVu Sans", which is also the face of the surfaces' default font.
#pragma once

#include "coredll/types.h"

constexpr int LF_FACESIZE = 32;

// Font weights.
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;

struct LOGFONTW {
  LONG lfHeight;  // > 0: character cell height in pixels; < 0: character height; 0: default
  LONG lfWidth;   // average character width in pixels, honoured as closely as the font allows; 0: natural
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;  // 100 to 900; 0 is normal (400), 700 bold
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  WCHAR lfFaceName[LF_FACESIZE];
};

struct TEXTMETRICW {
  LONG tmHeight;  // ascent + descent: the cell height
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
};

DEVICE_API HFONT CreateFontIndirectW(const LOGFONTW* font);
DEVICE_API BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics);

// Text attributes of a surface; each setter answers the previous value.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;  // the default: text cells are filled with the background colour
DEVICE_API COLORREF SetTextColor(HDC dc, COLORREF colour);  // default black
DEVICE_API COLORREF GetTextColor(HDC dc);
DEVICE_API COLORREF SetBkColor(HDC dc, COLORREF colour);  // default white
DEVICE_API int SetBkMode(HDC dc, int mode);

// DrawTextW flags.
constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;  // with DT_SINGLELINE only
constexpr UINT DT_BOTTOM = 0x0008;   // with DT_SINGLELINE only
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_EXPANDTABS = 0x0040;
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_NOPREFIX = 0x0800;

// Draws count characters of text (count -1: up to the terminator) in the rectangle, with
// the surface's font and text colour. DT_WORDBREAK breaks lines between words; line feeds
// start new lines unless DT_SINGLELINE; without DT_NOPREFIX an ampersand underlines the
// next character. Without DT_NOCLIP the text is clipped to the rectangle.
// DT_CALCRECT draws nothing: it sets the rectangle's right and bottom to fit the text
// (breaking lines at the rectangle's width with DT_WORDBREAK).
// Answers the height of the text in pixels, 0 on failure.
DEVICE_API int DrawTextW(HDC dc, LPCWSTR text, int count, RECT* rect, UINT format);

// The width and height of count characters of text; with fit, also how many leading
// characters fit into maxExtent pixels; with extents, the width of each leading part
// (extents[i] = width of the first i + 1 characters).
DEVICE_API BOOL GetTextExtentExPointW(HDC dc, LPCWSTR text, int count, int maxExtent, int* fit, int* extents,
                                      SIZE* size);
DEVICE_API BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size);
