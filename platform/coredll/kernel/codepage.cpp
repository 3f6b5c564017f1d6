/*
 * Converts text between 8-bit bytes and UTF-16, for the default code page (Windows-1252) and for
 * UTF-8. Default code page text goes one character per byte through a table built at compile time,
 * and back by range checks and a search of the same 32 entries, so both directions agree. UTF-8
 * goes through Qt into a temporary whose length is known before it is copied out. Both string
 * conversions return 0 for a refusal and, given an output size of 0, the size needed.
 */
#include "coredll/codepage.h"

#include <QString>
#include <QStringView>

#include <array>
#include <cstring>

#include "coredll/test_hooks.h"
#include "kernel/ansi_chars.h"

namespace {

// Bytes 0x80 to 0x9F of Windows-1252. The five bytes the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the control characters of the same number.
constexpr WCHAR HIGH_CONTROL_RANGE[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Every byte's wide character, looked up per byte in conversions.
constexpr std::array<WCHAR, 256> ANSI_TO_WIDE = [] {
  std::array<WCHAR, 256> table{};
  for (int byte = 0; byte < 256; ++byte) {
    table[byte] = byte >= 0x80 && byte <= 0x9F ? HIGH_CONTROL_RANGE[byte - 0x80] : static_cast<WCHAR>(byte);
  }
  return table;
}();

// Copies a converted text into the caller's buffer under the two-call protocol.
template <typename Char>
int DeliverConverted(const Char* converted, int count, Char* out, int outCount) {
  if (outCount == 0) return count;
  // Checked before the copy, so a short buffer is left as it was; there is no partial conversion.
  if (outCount < count) return 0;
  std::memcpy(out, converted, static_cast<std::size_t>(count) * sizeof(Char));
  return count;
}

}  // namespace

// char may be signed: without the cast, byte 0xE9 would index the table at -23.
WCHAR DecodeAnsiByte(char byte) { return ANSI_TO_WIDE[static_cast<unsigned char>(byte)]; }

bool EncodeAnsiChar(WCHAR c, char* byte) {
  // Outside 0x80 to 0x9F the byte equals the character number. Characters 0x80 to 0x9F fall
  // through to the search, which finds only the five undefined ones: 0x81 gives byte 0x81, but
  // 0x80 has no byte, since that place holds U+20AC.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
    *byte = static_cast<char>(c);
    return true;
  }
  for (int i = 0; i < 32; ++i) {
    if (HIGH_CONTROL_RANGE[i] == c) {
      *byte = static_cast<char>(0x80 + i);
      return true;
    }
  }
  return false;
}

int MultiByteToWideChar(UINT codePage, DWORD, const char* bytes, int byteCount, WCHAR* wide, int wideCount) {
  if (bytes == nullptr || byteCount == 0 || byteCount < -1 || wideCount < 0) return 0;
  if (wideCount > 0 && wide == nullptr) return 0;
  // With -1 the terminator is counted and converted too; an explicit count adds none to the
  // output.
  const int count = byteCount == -1 ? static_cast<int>(std::strlen(bytes)) + 1 : byteCount;
  if (codePage == CP_ACP) {
    if (wideCount == 0) return count;
    if (wideCount < count) return 0;
    for (int i = 0; i < count; ++i) wide[i] = ANSI_TO_WIDE[static_cast<unsigned char>(bytes[i])];
    return count;
  }
  if (codePage == CP_UTF8) {
    const QString text = QString::fromUtf8(bytes, count);
    return DeliverConverted(reinterpret_cast<const WCHAR*>(text.utf16()), static_cast<int>(text.size()), wide,
                            wideCount);
  }
  return 0;
}

int WideCharToMultiByte(UINT codePage, DWORD, const WCHAR* wide, int wideCount, char* bytes, int byteCount,
                        const char* defaultChar, BOOL* usedDefaultChar) {
  if (wide == nullptr || wideCount == 0 || wideCount < -1 || byteCount < 0) return 0;
  if (byteCount > 0 && bytes == nullptr) return 0;
  int count = wideCount;
  if (wideCount == -1) {
    count = 1;
    while (wide[count - 1] != 0) ++count;
  }
  if (codePage == CP_ACP) {
    if (byteCount > 0 && byteCount < count) return 0;
    const char replacement = defaultChar != nullptr ? *defaultChar : '?';
    bool replaced = false;
    // Runs for a size query as well, so usedDefaultChar is answered even when nothing is written.
    for (int i = 0; i < count; ++i) {
      char byte;
      if (!EncodeAnsiChar(wide[i], &byte)) {
        byte = replacement;
        replaced = true;
      }
      if (byteCount > 0) bytes[i] = byte;
    }
    if (usedDefaultChar != nullptr) *usedDefaultChar = replaced ? TRUE : FALSE;
    return count;
  }
  if (codePage == CP_UTF8) {
    if (defaultChar != nullptr || usedDefaultChar != nullptr) return 0;
    const QByteArray text = QStringView(wide, count).toUtf8();
    return DeliverConverted(text.constData(), static_cast<int>(text.size()), bytes, byteCount);
  }
  return 0;
}
