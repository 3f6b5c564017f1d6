// The values kept with a window: its procedure, id, styles, user data and the class's extra
// bytes.
#include <cstddef>

#include "coredll/windows.h"
#include "user/window_record.h"

// Cut to a LONG, so a pointer wider than that does not survive; the LongPtr form keeps it whole.
LONG GetWindowLongW(HWND window, int index) { return static_cast<LONG>(GetWindowLongPtrW(window, index)); }

LONG SetWindowLongW(HWND window, int index, LONG value) {
  return static_cast<LONG>(SetWindowLongPtrW(window, index, value));
}

// Indexes outside the named ones are byte offsets into the extra bytes.
LONG_PTR GetWindowLongPtrW(HWND window, int index) {
  if (!FindWindowRecord(window)) return 0;
  switch (index) {
    case GWL_WNDPROC:
      return reinterpret_cast<LONG_PTR>(window->procedure);
    case GWL_ID:
      return window->id;
    case GWL_STYLE:
      return static_cast<LONG>(window->style);
    case GWL_EXSTYLE:
      return static_cast<LONG>(window->exStyle);
    case GWL_USERDATA:
      return window->userData;
  }
  // Offset 8 is cell 2. A negative index becomes a huge cell number here, and the test of index
  // below turns it away with 0.
  std::size_t cell = static_cast<std::size_t>(index) / 4;
  return index >= 0 && cell < window->extra.size() ? window->extra[cell] : 0;
}

LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
  if (!FindWindowRecord(window)) return 0;
  LONG_PTR previous = GetWindowLongPtrW(window, index);
  switch (index) {
    case GWL_WNDPROC:
      window->procedure = reinterpret_cast<WNDPROC>(value);
      break;
    case GWL_ID:
      window->id = static_cast<int>(value);
      break;
    case GWL_STYLE:
      // The visible bit is kept from the record, because ShowWindow changes it together with the
      // widget; taken from the value, it could disagree with what is shown.
      window->style = (static_cast<DWORD>(value) & ~WS_VISIBLE) | (window->style & WS_VISIBLE);
      break;
    case GWL_EXSTYLE:
      window->exStyle = static_cast<DWORD>(value);
      break;
    case GWL_USERDATA:
      window->userData = value;
      break;
    default: {
      std::size_t cell = static_cast<std::size_t>(index) / 4;
      // Outside the extra bytes nothing is stored and the answer is 0.
      if (index < 0 || cell >= window->extra.size()) return 0;
      window->extra[cell] = value;
    }
  }
  return previous;
}
