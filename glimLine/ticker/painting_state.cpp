/*
 * Defines the variables that painting and tap handling share, with starting values that make the
 * first frame compose a line and capture the background. Three small helpers read the item
 * window's width, cap it to the screen and step the icon animation.
 */
#include "ticker/painting_state.h"

#include <algorithm>

#include "coredll/windows.h"
#include "host/host_variables.h"

const std::uint32_t tickerSpeedSteps[TICKER_SPEED_COUNT] = {1, 2, 3, 4, 5};
const LONG fontHeights[FONT_SIZE_COUNT] = {10, 12, 15};

WCHAR displayLine[LINE_CHARS] = {};
std::uint32_t scrollOffset = 1000;  // with scrollLimit 0 the first frame composes a line
std::uint32_t scrollStep = 0;
std::uint32_t scrollLimit = 0;
std::uint32_t paused = 0;
std::uint32_t tapEnabled = 1;
std::uint32_t tapX = 0;
std::uint32_t tapCharIndex = 0;
std::uint32_t spinnerCounter = 0;
HFONT tickerFont = nullptr;
std::int32_t currentFontIndex = 0;
std::int32_t lastFontIndex = 0;
POINT itemOrigin = {0, 0};
std::int32_t lastItemWidth = WIDTH_UNCHECKED;
SurfaceCopy backgroundCopy;
SurfaceCopy iconAreaCopy;
std::uint32_t recapturePending = 0;
std::int32_t recaptureCount = 0;
std::uint32_t tickerStarted = 0;

HICON SpinnerFrame() {
  // Integer division holds a picture for five calls: counter values 0 to 4 give the first, 5 to 9
  // the next.
  const std::uint32_t picture = (spinnerCounter / FRAMES_PER_PICTURE) % SPINNER_ICON_COUNT;
  ++spinnerCounter;
  return spinnerIcons[picture];
}

std::int32_t ItemWidth() {
  RECT rect = {};
  GetWindowRect(hwndItem, &rect);
  return rect.right - rect.left;
}

std::int32_t DialogLayoutWidth(std::int32_t itemWidth) { return std::min(itemWidth, GetSystemMetrics(SM_CXSCREEN)); }
