#include "ticker/ticker_font.h"

#include "coredll/gdi.h"
#include "ticker/painting_state.h"

namespace {

// The font this file made last; a font handed over by the set-font message is not ours.
HFONT madeFont = nullptr;

LONG FontHeight(std::int32_t fontSize) {
  return fontSize == 0 || fontSize == 2 ? fontHeights[fontSize] : fontHeights[1];
}

}  // namespace

// The window's default font with the Font Size's cell height and width, bold.
void CreateTickerFont(HWND item) {
  HDC dc = GetDC(item);
  LOGFONTW font = {};
  HGDIOBJ current = GetCurrentObject(dc, OBJ_FONT);
  if (!current || GetObjectW(current, sizeof font, &font) == 0) {
    ReleaseDC(item, dc);
    return;
  }
  const std::int32_t fontSize = tickerState.fontSizes.selected;
  const LONG height = FontHeight(fontSize);
  currentFontIndex = fontSize;
  font.lfHeight = height;
  font.lfWidth = height * 6 / 10;
  font.lfWeight = FW_BOLD;
  if (madeFont) DeleteObject(madeFont);
  madeFont = CreateFontIndirectW(&font);
  tickerFont = madeFont;
  ReleaseDC(item, dc);
}

void DeleteTickerFont() {
  if (tickerFont == madeFont) tickerFont = nullptr;
  if (madeFont) DeleteObject(madeFont);
  madeFont = nullptr;
}
