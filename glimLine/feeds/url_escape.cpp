/*
 * Percent-encodes a wide text one character at a time. Each character is converted to UTF-8, its
 * encoded length is worked out, and it is written only if it fits whole.
 */
#include "feeds/url_escape.h"

#include <cstring>

#include "coredll/codepage.h"

namespace {
// strchr also finds the terminator of keep, so a zero byte is ruled out before the search.
bool IsUnreserved(unsigned char c, const char* keep) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~' || (c != 0 && std::strchr(keep, c) != nullptr);
}
}  // namespace

void EscapeUrlValue(const WCHAR* text, WCHAR* output, std::size_t capacity, const char* keep) {
  if (capacity == 0) return;
  output[0] = 0;
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::size_t length = 0;
  for (const WCHAR* c = text; *c != 0; ++c) {
    // One wide character as UTF-8 (a lone surrogate counts as one unit of its own).
    char bytes[4] = {};
    const int count = WideCharToMultiByte(CP_UTF8, 0, c, 1, bytes, sizeof bytes, nullptr, nullptr);
    if (count <= 0) continue;
    std::size_t needed = 0;
    for (int i = 0; i < count; ++i) needed += IsUnreserved(static_cast<unsigned char>(bytes[i]), keep) ? 1 : 3;
    // The 1 is room for the terminator; testing before writing means that no %XX group is ever
    // left incomplete.
    if (length + needed + 1 > capacity) break;
    for (int i = 0; i < count; ++i) {
      const unsigned char byte = static_cast<unsigned char>(bytes[i]);
      if (IsUnreserved(byte, keep)) {
        output[length++] = byte;
      } else {
        output[length++] = '%';
        output[length++] = HEX[byte >> 4];
        output[length++] = HEX[byte & 0xF];
      }
    }
  }
  output[length] = 0;
}
