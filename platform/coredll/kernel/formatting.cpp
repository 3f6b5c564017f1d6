// The printf-style formatting of strings.h, for wide and 8-bit text alike: a format is read
// one conversion at a time (ReadConversion) and each is written with its argument
// (PutConversion) into output that never grows past the caller's capacity.
#include <algorithm>
#include <cassert>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <type_traits>

#include "coredll/strings.h"
#include "kernel/ansi_chars.h"

namespace {

// Output bounded by the caller's capacity: what lies past capacity - 1 is dropped.
template <typename Char>
struct TextSink {
  Char* buffer;
  std::size_t capacity;
  std::size_t length;

  void Put(Char c) {
    if (length + 1 < capacity) buffer[length++] = c;
  }
  void Repeat(Char c, int count) {
    for (; count > 0 && length + 1 < capacity; --count) buffer[length++] = c;
  }
};

// One parsed conversion: %[flags][width][.precision][size]type.
struct Conversion {
  bool left = false;
  bool plus = false;
  bool blank = false;
  bool zero = false;
  int width = 0;
  int precision = -1;  // none given
  char size = 0;       // 'h', 'l', 'q' (ll) or none
  char type = 0;
};

// Widths and precisions beyond these are cut to them: no field can be longer than the
// buffers involved, and the parse cannot overflow.
constexpr int MAX_FIELD_WIDTH = 1 << 20;
constexpr int MAX_FLOAT_PRECISION = 100;

// Reads a decimal field of the format, cut to MAX_FIELD_WIDTH.
template <typename Char>
int ReadCount(const Char*& cursor) {
  int value = 0;
  while (*cursor >= '0' && *cursor <= '9') {
    value = std::min(value * 10 + (*cursor - '0'), MAX_FIELD_WIDTH);
    ++cursor;
  }
  return value;
}

// Converts one character of either width to the output's width (default code page).
template <typename Char, typename Source>
Char ConvertChar(Source c) {
  if constexpr (std::is_same_v<Char, Source>) {
    return c;
  } else if constexpr (std::is_same_v<Char, WCHAR>) {
    return DecodeAnsiByte(c);
  } else {
    char byte;
    return EncodeAnsiChar(c, &byte) ? byte : '?';
  }
}

// Writes sign, zeros and the body (body length characters from put) padded to the width.
template <typename Char, typename PutBody>
void PutField(TextSink<Char>& out, const Conversion& c, char sign, int zeros, int bodyLength, PutBody put) {
  const int length = (sign != 0 ? 1 : 0) + zeros + bodyLength;
  const int padding = c.width > length ? c.width - length : 0;
  if (!c.left) out.Repeat(' ', padding);
  if (sign != 0) out.Put(sign);
  out.Repeat('0', zeros);
  put();
  if (c.left) out.Repeat(' ', padding);
}

template <typename Char>
void PutAscii(TextSink<Char>& out, const Conversion& c, char sign, int zeros, const char* text, int length) {
  PutField(out, c, sign, zeros, length, [&] {
    for (int i = 0; i < length; ++i) out.Put(static_cast<Char>(text[i]));
  });
}

// Zeros that fill the width when the 0 flag asks for it.
int WidthZeros(const Conversion& c, char sign, int bodyLength) {
  if (!c.zero || c.left) return 0;
  const int rest = c.width - (sign != 0 ? 1 : 0) - bodyLength;
  return rest > 0 ? rest : 0;
}

char SignOf(const Conversion& c, bool negative) {
  if (negative) return '-';
  if (c.plus) return '+';
  return c.blank ? ' ' : 0;
}

template <typename Char>
void PutInteger(TextSink<Char>& out, const Conversion& c, unsigned long long magnitude, bool negative) {
  const bool hex = c.type == 'x' || c.type == 'X';
  const char* digitSet = c.type == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
  const unsigned base = hex ? 16 : 10;
  char digits[24];
  int count = 0;
  for (unsigned long long v = magnitude; v != 0; v /= base) digits[count++] = digitSet[v % base];
  if (count == 0 && c.precision != 0) digits[count++] = '0';
  char text[24];
  for (int i = 0; i < count; ++i) text[i] = digits[count - 1 - i];
  const char sign = hex || c.type == 'u' ? 0 : SignOf(c, negative);
  int zeros = c.precision > count ? c.precision - count : 0;
  if (c.precision < 0) zeros = WidthZeros(c, sign, count);
  PutAscii(out, c, sign, zeros, text, count);
}

template <typename Char>
void PutDouble(TextSink<Char>& out, const Conversion& c, double value) {
  const int precision = c.precision < 0 ? 6 : std::min(c.precision, MAX_FLOAT_PRECISION);
  const char lower = static_cast<char>(c.type | 0x20);
  const std::chars_format format = lower == 'f'   ? std::chars_format::fixed
                                   : lower == 'e' ? std::chars_format::scientific
                                                  : std::chars_format::general;
  // Large enough for the longest fixed form of a double at MAX_FLOAT_PRECISION.
  char text[512];
  const auto result = std::to_chars(text, text + sizeof text, std::fabs(value), format, precision);
  const int length = result.ec == std::errc() ? static_cast<int>(result.ptr - text) : 0;
  if (c.type != lower) {
    for (int i = 0; i < length; ++i) {
      if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 0x20);
    }
  }
  const char sign = SignOf(c, std::signbit(value));
  const int zeros = std::isfinite(value) ? WidthZeros(c, sign, length) : 0;
  PutAscii(out, c, sign, zeros, text, length);
}

template <typename Char, typename Source>
void PutText(TextSink<Char>& out, const Conversion& c, const Source* text) {
  static constexpr Source NULL_TEXT[] = {'(', 'n', 'u', 'l', 'l', ')', 0};
  if (text == nullptr) text = NULL_TEXT;
  int length = 0;
  while ((c.precision < 0 || length < c.precision) && text[length] != 0) ++length;
  PutField(out, c, 0, 0, length, [&] {
    for (int i = 0; i < length; ++i) out.Put(ConvertChar<Char>(text[i]));
  });
}

// Whether a %s/%c/%S/%C conversion takes wide text: the lower-case forms take text of the
// output's width, the upper-case forms the other width; h and l choose explicitly.
template <typename Char>
bool TakesWideText(const Conversion& c) {
  if (c.size == 'l') return true;
  if (c.size == 'h') return false;
  const bool sameWidth = c.type == 's' || c.type == 'c';
  return sameWidth == std::is_same_v<Char, WCHAR>;
}

// The arguments still to be read, shared by the steps of one formatting (a copy of the
// caller's list, so that the steps can each take from it).
struct ArgumentList {
  va_list items;
};

template <typename Char>
void ReadFlags(const Char*& cursor, Conversion& c) {
  for (;; ++cursor) {
    if (*cursor == '-')
      c.left = true;
    else if (*cursor == '+')
      c.plus = true;
    else if (*cursor == ' ')
      c.blank = true;
    else if (*cursor == '0')
      c.zero = true;
    else
      return;
  }
}

// A width from the format or, for '*', from the arguments (negative: left-aligned).
template <typename Char>
void ReadWidth(const Char*& cursor, ArgumentList& arguments, Conversion& c) {
  if (*cursor != '*') {
    c.width = ReadCount(cursor);
    return;
  }
  ++cursor;
  const int width = va_arg(arguments.items, int);
  if (width < 0) c.left = true;
  c.width = std::min(std::abs(width == INT_MIN ? INT_MAX : width), MAX_FIELD_WIDTH);
}

// A precision after '.', from the format or, for '*', from the arguments (negative: none).
template <typename Char>
void ReadPrecision(const Char*& cursor, ArgumentList& arguments, Conversion& c) {
  if (*cursor != '.') return;
  ++cursor;
  if (*cursor != '*') {
    c.precision = ReadCount(cursor);
    return;
  }
  ++cursor;
  const int precision = va_arg(arguments.items, int);
  c.precision = precision < 0 ? -1 : std::min(precision, MAX_FIELD_WIDTH);
}

template <typename Char>
void ReadSize(const Char*& cursor, Conversion& c) {
  if (*cursor == 'h') {
    c.size = 'h';
    ++cursor;
  } else if (*cursor == 'l') {
    c.size = 'l';
    if (*++cursor == 'l') {
      c.size = 'q';
      ++cursor;
    }
  }
}

// Reads a conversion after its '%': flags, width, precision, size and the type character
// (0 when it is not ASCII, which no conversion is).
template <typename Char>
Conversion ReadConversion(const Char*& cursor, ArgumentList& arguments) {
  Conversion c;
  ReadFlags(cursor, c);
  ReadWidth(cursor, arguments, c);
  ReadPrecision(cursor, arguments, c);
  ReadSize(cursor, c);
  c.type = *cursor < 0x80 ? static_cast<char>(*cursor) : 0;
  if (c.type != 0) ++cursor;
  return c;
}

template <typename Char>
void PutSignedArgument(TextSink<Char>& out, const Conversion& c, ArgumentList& arguments) {
  long long value = c.size == 'q' ? va_arg(arguments.items, long long) : va_arg(arguments.items, int);
  if (c.size == 'h') value = static_cast<short>(value);
  const unsigned long long magnitude =
      value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  PutInteger(out, c, magnitude, value < 0);
}

template <typename Char>
void PutUnsignedArgument(TextSink<Char>& out, const Conversion& c, ArgumentList& arguments) {
  unsigned long long value =
      c.size == 'q' ? va_arg(arguments.items, unsigned long long) : va_arg(arguments.items, unsigned);
  if (c.size == 'h') value = static_cast<unsigned short>(value);
  PutInteger(out, c, value, false);
}

template <typename Char>
void PutCharArgument(TextSink<Char>& out, const Conversion& c, ArgumentList& arguments) {
  const int value = va_arg(arguments.items, int);
  const Char converted = TakesWideText<Char>(c) ? ConvertChar<Char>(static_cast<WCHAR>(value))
                                                : ConvertChar<Char>(static_cast<char>(value));
  PutField(out, c, 0, 0, 1, [&] { out.Put(converted); });
}

template <typename Char>
void PutTextArgument(TextSink<Char>& out, const Conversion& c, ArgumentList& arguments) {
  if (TakesWideText<Char>(c)) {
    PutText(out, c, va_arg(arguments.items, const WCHAR*));
  } else {
    PutText(out, c, va_arg(arguments.items, const char*));
  }
}

// Writes a conversion, taking its argument; false when the type makes no conversion.
template <typename Char>
bool PutConversion(TextSink<Char>& out, const Conversion& c, ArgumentList& arguments) {
  switch (c.type) {
    case 'd':
    case 'i':
      PutSignedArgument(out, c, arguments);
      return true;
    case 'u':
    case 'x':
    case 'X':
      PutUnsignedArgument(out, c, arguments);
      return true;
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
      PutDouble(out, c, va_arg(arguments.items, double));
      return true;
    case 'c':
    case 'C':
      PutCharArgument(out, c, arguments);
      return true;
    case 's':
    case 'S':
      PutTextArgument(out, c, arguments);
      return true;
    case '%':
      out.Put('%');
      return true;
    default:
      return false;
  }
}

template <typename Char>
int FormatText(Char* buffer, std::size_t capacity, const Char* format, va_list list) {
  static constexpr Char EMPTY[1] = {0};
  TextSink<Char> out{buffer, buffer != nullptr ? capacity : 0, 0};
  ArgumentList arguments;
  va_copy(arguments.items, list);
  for (const Char* cursor = format != nullptr ? format : EMPTY; *cursor != 0;) {
    if (*cursor != '%') {
      out.Put(*cursor++);
      continue;
    }
    const Char* start = cursor++;
    const Conversion c = ReadConversion(cursor, arguments);
    // Not a conversion: the text stands as written.
    if (!PutConversion(out, c, arguments)) {
      while (start != cursor) out.Put(*start++);
    }
  }
  va_end(arguments.items);
  assert(out.capacity == 0 || out.length < out.capacity);
  if (out.capacity > 0) buffer[out.length] = 0;
  return static_cast<int>(out.length);
}

}  // namespace

int wvnsprintfW(WCHAR* buffer, std::size_t capacity, const WCHAR* format, va_list arguments) {
  return FormatText(buffer, capacity, format, arguments);
}

int wnsprintfW(WCHAR* buffer, std::size_t capacity, const WCHAR* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int written = FormatText(buffer, capacity, format, arguments);
  va_end(arguments);
  return written;
}

int vnsprintfA(char* buffer, std::size_t capacity, const char* format, va_list arguments) {
  return FormatText(buffer, capacity, format, arguments);
}

int nsprintfA(char* buffer, std::size_t capacity, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int written = FormatText(buffer, capacity, format, arguments);
  va_end(arguments);
  return written;
}
