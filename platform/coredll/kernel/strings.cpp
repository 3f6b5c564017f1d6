#include "coredll/strings.h"

#include <QChar>

#include <charconv>

#include <locale.h>

std::size_t wcslen(const WCHAR* text) {
  const WCHAR* end = text;
  while (*end != 0) ++end;
  return static_cast<std::size_t>(end - text);
}

WCHAR* wcscpy(WCHAR* destination, const WCHAR* source) {
  WCHAR* out = destination;
  while ((*out++ = *source++) != 0) {
  }
  return destination;
}

WCHAR* wcsncpy(WCHAR* destination, const WCHAR* source, std::size_t count) {
  std::size_t i = 0;
  for (; i < count && source[i] != 0; ++i) destination[i] = source[i];
  for (; i < count; ++i) destination[i] = 0;
  return destination;
}

WCHAR* wcscat(WCHAR* destination, const WCHAR* source) {
  wcscpy(destination + wcslen(destination), source);
  return destination;
}

int wcscmp(const WCHAR* a, const WCHAR* b) {
  while (*a != 0 && *a == *b) {
    ++a;
    ++b;
  }
  return static_cast<int>(*a) - static_cast<int>(*b);
}

const WCHAR* wcsstr(const WCHAR* text, const WCHAR* pattern) {
  if (*pattern == 0) return text;
  for (; *text != 0; ++text) {
    std::size_t i = 0;
    while (pattern[i] != 0 && text[i] == pattern[i]) ++i;
    if (pattern[i] == 0) return text;
  }
  return nullptr;
}

WCHAR* wcsstr(WCHAR* text, const WCHAR* pattern) {
  return const_cast<WCHAR*>(wcsstr(static_cast<const WCHAR*>(text), pattern));
}

WCHAR* _wcsupr(WCHAR* text) {
  for (WCHAR* c = text; *c != 0; ++c) {
    // Simple one-to-one case mapping only, so the text keeps its length.
    const char32_t upper = QChar::toUpper(static_cast<char32_t>(*c));
    if (upper <= 0xFFFF) *c = static_cast<WCHAR>(upper);
  }
  return text;
}

bool iswalpha(WCHAR c) { return QChar(c).isLetter(); }

double atof_c(const char* text) {
  if (text == nullptr) return 0.0;
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
  const bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  // A number begins with a digit, or a point followed by a digit (no "inf", "nan" or hex).
  const char* digits = text[0] == '.' ? text + 1 : text;
  if (*digits < '0' || *digits > '9') return 0.0;
  // The number lies within the run of characters a number can hold; from there the
  // conversion takes the longest prefix that is one.
  const char* end = text;
  while ((*end >= '0' && *end <= '9') || *end == '.' || *end == 'e' || *end == 'E' || *end == '+' || *end == '-') ++end;
  double value = 0.0;
  const auto result = std::from_chars(text, end, value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    // Too large or too small for a double: let the C library pick infinity or the nearest
    // value, with a C locale so that the point is the decimal separator.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    value = strtod_l(text, nullptr, cLocale);
  }
  return negative ? -value : value;
}
