// The painting's variables and constants: the line being scrolled and how far it has moved,
// the double tap waiting to be resolved, the ticker font, and the copies of the Today
// background that every frame is drawn on.
#pragma once

#include <cstdint>

#include "coredll/text_drawing.h"
#include "coredll/types.h"
#include "ticker/ticker_state.h"

constexpr int ICON_AREA_WIDTH = 30;          // the text slides under the icon area at the left
constexpr int SPINNER_X = 1, SPINNER_Y = 1;  // where the 16 x 16 icon is drawn
constexpr int SPINNER_SIZE = 16;
constexpr std::uint32_t FAST_ENTRY_STEP = 10;  // pixels per frame while a new line enters
constexpr std::uint32_t FRAMES_PER_PICTURE = 5;
constexpr std::int32_t EXTRA_CAPTURES = 5;  // captures after the one a move brings
// One line, vertically centred, left-aligned, not clipped, no prefix characters.
constexpr UINT TICKER_TEXT_FLAGS = DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOCLIP | DT_NOPREFIX;
static_assert(TICKER_TEXT_FLAGS == 2340);

// Pixels per frame by Ticker Speed ("Slowest" to "Fastest").
constexpr int TICKER_SPEED_COUNT = 5;
extern const std::uint32_t tickerSpeedSteps[TICKER_SPEED_COUNT];
// Character cell height by Font Size ("Small", "Normal", "Large"); the width is
// height * 6 / 10 and the weight bold.
constexpr int FONT_SIZE_COUNT = 3;
extern const LONG fontHeights[FONT_SIZE_COUNT];

// Width of the item window at the last check before any check was made: no window has it,
// so the first check always reports a move and the first paint captures the background.
constexpr std::int32_t WIDTH_UNCHECKED = -1;

// An off-screen surface holding a bitmap, and the bitmap it replaced.
struct SurfaceCopy {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ previous = nullptr;
};

extern WCHAR displayLine[LINE_CHARS];  // the line being scrolled, copied at each composition
extern std::uint32_t scrollOffset;     // pixels the line has moved in from the right edge
extern std::uint32_t scrollStep;       // pixels per frame: FAST_ENTRY_STEP or the Ticker Speed's
extern std::uint32_t scrollLimit;      // scrollOffset at which the line has vanished
extern std::uint32_t paused;
extern std::uint32_t tapEnabled;      // 1 while a double tap may start an action
extern std::uint32_t tapX;            // x of the last recorded double tap; 0 once consumed
extern std::uint32_t tapCharIndex;    // index in displayLine of the last resolved double tap
extern std::uint32_t spinnerCounter;  // icon frames drawn
extern HFONT tickerFont;
extern std::int32_t currentFontIndex;   // Font Size that tickerFont was last made for
extern std::int32_t lastFontIndex;      // Font Size that displayLine was measured with
extern POINT itemOrigin;                // the item's top-left in the Today window at the last check
extern std::int32_t lastItemWidth;      // width at the last check, WIDTH_UNCHECKED before the first
extern SurfaceCopy backgroundCopy;      // the Today background under the whole item
extern SurfaceCopy iconAreaCopy;        // the Today background under the icon area
extern std::uint32_t recapturePending;  // 1 from a detected move until the next capture
extern std::int32_t recaptureCount;     // extra captures done after a move, 0 to 5
extern std::uint32_t tickerStarted;     // 1 once the first frame has set the step and font index

// The current width of the item window (hwndItem), read from its window rectangle.
std::int32_t ItemWidth();
// The width the item's dialogs are laid out from: the item window's, but no more than the
// device's screen on which they open (an item docked as a desktop's bar is wider than that).
std::int32_t DialogLayoutWidth(std::int32_t itemWidth);
// The icon of the current animation picture; advances spinnerCounter.
HICON SpinnerFrame();
