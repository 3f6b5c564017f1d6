// One frame of the strip: the pending double tap resolved, the line moved (or a new one
// composed), and the whole frame drawn off-screen, then copied to the window in one block.
#include "ticker/paint_ticker.h"

#include <algorithm>

#include "coredll/gdi.h"
#include "coredll/icons.h"
#include "coredll/strings.h"
#include "coredll/windows.h"
#include "host/host_variables.h"
#include "settings/settings_store.h"
#include "ticker/compose_line.h"
#include "ticker/painting_state.h"

namespace {

std::uint32_t NormalStep() {
  return tickerSpeedSteps[std::clamp(tickerState.tickerSpeeds.selected, 0, TICKER_SPEED_COUNT - 1)];
}

// The line's left edge is at x = W - scrollOffset, so the pixel under a tap at tapX lies
// scrollOffset - (W - tapX) pixels into the line.
void ResolveDoubleTap(HWND item, HDC frame, std::int32_t width) {
  if (tapEnabled != 1 || tapX <= static_cast<std::uint32_t>(ICON_AREA_WIDTH)) return;
  const std::uint32_t d = static_cast<std::uint32_t>(width) - tapX;
  tapX = 0;
  if (d >= scrollOffset || scrollOffset - d >= scrollLimit) return;
  int fit = 0;
  SIZE size = {};
  GetTextExtentExPointW(frame, displayLine, static_cast<int>(wcslen(displayLine)), static_cast<int>(scrollOffset - d),
                        &fit, nullptr, &size);
  tapCharIndex = static_cast<std::uint32_t>(fit);
  tapEnabled = 0;
  const TapTarget target = HitTestTicker(tickerState, tapCharIndex, nullptr);
  PostMessageW(item, TapActionMessage, static_cast<WPARAM>(target), 0);
}

// Copies the next line into displayLine and measures it once, for all of its frames.
void StartLine(HDC frame, std::int32_t width) {
  lastFontIndex = currentFontIndex;
  scrollOffset = 0;
  wcsncpy(displayLine, ComposeTickerLine(tickerState), LINE_CHARS - 1);
  displayLine[LINE_CHARS - 1] = 0;
  SIZE size = {};
  GetTextExtentExPointW(frame, displayLine, static_cast<int>(wcslen(displayLine)), 0, nullptr, nullptr, &size);
  scrollStep = FAST_ENTRY_STEP;
  scrollLimit = static_cast<std::uint32_t>(width) + static_cast<std::uint32_t>(size.cx) - ICON_AREA_WIDTH;
}

void MoveLine(HDC frame, std::int32_t width) {
  if (paused == 0) scrollOffset += scrollStep;
  if (scrollOffset >= scrollLimit || lastFontIndex != currentFontIndex) {
    StartLine(frame, width);
    return;
  }
  // The fast entry ends once the line's left edge is about 50 pixels from the strip's left.
  const std::uint32_t entryEnd = static_cast<std::uint32_t>(width) - ICON_AREA_WIDTH;
  if (scrollStep != FAST_ENTRY_STEP || scrollOffset + 2 * scrollStep >= entryEnd) scrollStep = NormalStep();
}

void DrawFrame(HWND item, HDC frame, std::int32_t width) {
  RECT text = {};
  GetClientRect(item, &text);
  text.left = static_cast<LONG>(static_cast<std::uint32_t>(width) - scrollOffset);
  BitBlt(frame, 0, 0, width, itemHeight, backgroundCopy.dc, 0, 0, SRCCOPY);
  DrawTextW(frame, displayLine, -1, &text, TICKER_TEXT_FLAGS);
  BitBlt(frame, 0, 0, ICON_AREA_WIDTH, itemHeight, iconAreaCopy.dc, 0, 0, SRCCOPY);
  DrawIconEx(frame, SPINNER_X, SPINNER_Y, SpinnerFrame(), SPINNER_SIZE, SPINNER_SIZE, 0, nullptr, DI_NORMAL);
}

}  // namespace

void PaintTicker(HWND item, HDC surface) {
  if (tickerStarted == 0) {
    tickerStarted = 1;
    scrollStep = NormalStep();
    lastFontIndex = currentFontIndex;
  }
  const std::int32_t width = ItemWidth();
  HDC frame = CreateCompatibleDC(surface);
  HBITMAP bitmap = CreateCompatibleBitmap(surface, width, itemHeight);
  HGDIOBJ previous = SelectObject(frame, bitmap);
  SetTextColor(frame, GetFontColor(tickerState));
  SetBkMode(frame, TRANSPARENT);
  if (tickerFont) SelectObject(frame, tickerFont);

  ResolveDoubleTap(item, frame, width);
  MoveLine(frame, width);
  DrawFrame(item, frame, width);

  BitBlt(surface, 0, 0, width, itemHeight, frame, 0, 0, SRCCOPY);
  SelectObject(frame, previous);
  DeleteObject(bitmap);
  DeleteDC(frame);
}
