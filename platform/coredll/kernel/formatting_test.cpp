/*
 * Checks the printf-style text functions, wide and narrow, and the number parser against fixed
 * expected results. Table cases carry their own call as a function, so one loop can run calls with
 * quite different arguments into a buffer it owns. Other tests look at the edges: text cut at the
 * buffer's end, giant field widths, and a locale whose decimal mark is a comma. That last test
 * finds or builds such a locale first and is skipped when neither works.
 */
#include "coredll/strings.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <climits>
#include <cmath>
#include <string>

#include <locale.h>

namespace {

using Format = int (*)(WCHAR* out, std::size_t capacity);

// A variable argument list cannot be kept in a table, so a case holds a lambda without captures,
// which converts to the plain function pointer Format.
struct WideFormatCase {
  const char16_t* expected;
  Format format;
};

// The texts the ticker line is made of, and the conversions around them.
const WideFormatCase WIDE_FORMATS[] = {
    {u"Thr Jan  1, 2026 ",
     [](WCHAR* o, std::size_t n) { return wnsprintfW(o, n, u"%s %s %2u, %4u ", u"Thr", u"Jan", 1u, 2026u); }},
    {u"12:05:09 AM    ", [](WCHAR* o, std::size_t n) { return wnsprintfW(o, n, u"12:%02u:%02u AM    ", 5u, 9u); }},
    {u" 1:07:03 PM    ", [](WCHAR* o, std::size_t n) { return wnsprintfW(o, n, u"%2u:%02u:%02u PM    ", 1u, 7u, 3u); }},
    {u"Battery Life: 57%, 125 min left   ",
     [](WCHAR* o, std::size_t n) {
       return wnsprintfW(o, n, u"Battery Life: %d%c, %d min left   ", 57, u'%', 7500 / 60);
     }},
    {u"MSFT 27.50 +0.25   ",
     [](WCHAR* o, std::size_t n) { return wnsprintfW(o, n, u"%s %2.2f %+2.2f   ", u"MSFT", 27.5, 0.25); }},
    {u"X 0.00 -1.50   ",
     [](WCHAR* o, std::size_t n) { return wnsprintfW(o, n, u"%s %2.2f %+2.2f   ", u"X", 0.0, -1.5); }},
    {u"Weather 73 F | 5|-3",
     [](WCHAR* o, std::size_t n) { return wnsprintfW(o, n, u"Weather %2.0f F |%2.0f|%2.0f", 72.6, 5.0, -3.4); }},
    {u"[-2147483648|4294967295|ff|FF]",
     [](WCHAR* o, std::size_t n) { return wnsprintfW(o, n, u"[%d|%u|%x|%X]", INT_MIN, 0xFFFFFFFFu, 255, 255); }},
    {u"[   42|42   |00042|-0042|+42| 42]",
     [](WCHAR* o, std::size_t n) {
       // The sign counts toward the width and stands before the zeros: -42 in %05d gives -0042.
       // The space flag puts a blank where a plus would go.
       return wnsprintfW(o, n, u"[%5d|%-5d|%05d|%05d|%+d|% d]", 42, 42, 42, -42, 42, 42);
     }},
    {u"[  007|1|]", [](WCHAR* o, std::size_t n) { return wnsprintfW(o, n, u"[%5.3d|%.0d|%.0d]", 7, 1, 0); }},
    {u"[   ab|ab   |abc]",
     [](WCHAR* o, std::size_t n) { return wnsprintfW(o, n, u"[%*s|%-*s|%.3s]", 5, u"ab", 5, u"ab", u"abcdef"); }},
    {u"[ab   |   ab|ab]",
     [](WCHAR* o, std::size_t n) { return wnsprintfW(o, n, u"[%*s|%*.*s|%.*s]", -5, u"ab", 5, 2, u"abc", -1, u"ab"); }},
    {u"[-9223372036854775808|4464|65535]",
     [](WCHAR* o, std::size_t n) { return wnsprintfW(o, n, u"[%lld|%hd|%hu]", LLONG_MIN, 70000, -1); }},
    {u"[1.500000e+02|1.5E+02|0.0001|1e+10|150]",
     [](WCHAR* o, std::size_t n) {
       // %g keeps plain digits while the exponent is at least -4 and below the precision, 6 by
       // default: 0.0001 stays plain, 1e10 does not. It also drops trailing zeros, so 150.0 gives
       // 150.
       return wnsprintfW(o, n, u"[%e|%.1E|%g|%g|%G]", 150.0, 150.0, 0.0001, 1e10, 150.0);
     }},
    {u"[-0.0|inf|+nan|  -inf|-0002.5]",
     [](WCHAR* o, std::size_t n) {
       // The zero flag does not apply to infinity: %06f pads -inf with two spaces, while -2.5 in
       // %07.1f gets three zeros after its sign.
       return wnsprintfW(o, n, u"[%.1f|%f|%+f|%06f|%07.1f]", -0.0, INFINITY, NAN, -INFINITY, -2.5);
     }},
    {u"[Ж|é€|Ж|ab]",
     [](WCHAR* o, std::size_t n) { return wnsprintfW(o, n, u"[%c|%S|%ls|%hs]", u'Ж', "\xE9\x80", u"Ж", "ab"); }},
    {u"[(null)|100%|%y|%",
     [](WCHAR* o, std::size_t n) { return wnsprintfW(o, n, u"[%s|100%%|%y|%", static_cast<const WCHAR*>(nullptr)); }},
};

TEST(WideFormat, ProducesTheExpectedText) {
  for (std::size_t i = 0; i < std::size(WIDE_FORMATS); ++i) {
    SCOPED_TRACE(i);
    WCHAR out[128];
    const int written = WIDE_FORMATS[i].format(out, 128);
    EXPECT_EQ(std::u16string(out), std::u16string(WIDE_FORMATS[i].expected));
    EXPECT_EQ(written, static_cast<int>(std::u16string(WIDE_FORMATS[i].expected).size()));
  }
}

TEST(WideFormat, CutsAtTheCapacityAndAlwaysTerminates) {
  // "value 12345" is 11 characters; canaries after the capacity must stay untouched.
  const struct {
    // Counts the terminating null: 6 leaves room for the five characters of "value", 11 loses the
    // final digit, and 12 is the first to hold the whole text.
    std::size_t capacity;
    const char16_t* expected;
  } cases[] = {{1, u""}, {2, u"v"}, {6, u"value"}, {11, u"value 1234"}, {12, u"value 12345"}, {40, u"value 12345"}};
  for (const auto& c : cases) {
    WCHAR out[48];
    std::fill(std::begin(out), std::end(out), u'#');
    const int written = wnsprintfW(out, c.capacity, u"%s %d", u"value", 12345);
    EXPECT_EQ(std::u16string(out), std::u16string(c.expected)) << c.capacity;
    // The result is the number of characters kept, not the full length as from snprintf: capacity
    // 6 returns 5, not 11.
    EXPECT_EQ(written, static_cast<int>(std::u16string(c.expected).size()));
    for (std::size_t i = c.capacity; i < 48; ++i) EXPECT_EQ(out[i], u'#') << "written past capacity " << c.capacity;
  }
  WCHAR untouched[1] = {u'#'};
  // With capacity 0 there is no room even for the null, so nothing may be written.
  EXPECT_EQ(wnsprintfW(untouched, 0, u"abc"), 0);
  EXPECT_EQ(untouched[0], u'#');
}

TEST(WideFormat, HugeFieldsStayInsideTheBuffer) {
  WCHAR out[16];
  out[15] = u'#';
  wsprintfW(out, u"%.100f", 1e300);
  // 1e300 has 301 digits before its point; the first 15 and the null fill the 16 units.
  EXPECT_EQ(std::u16string(out), u"100000000000000");
  // The width alone asks for almost a billion characters, so the kept text is 15 units of padding.
  wsprintfW(out, u"%999999999d|%.999999999f", 1, 1.0);
  EXPECT_EQ(wcslen(out), 15u);
}

// %S and %C take wide text here: € becomes byte 0x80 and é becomes 0xE9, as in code page 1252, and
// Ж, which has no byte there, becomes a question mark.
TEST(AnsiFormat, ProducesTheExpectedText) {
  const struct {
    const char* expected;
    int (*format)(char* out, std::size_t capacity);
  } cases[] = {
      {"[1] A...[2] B", [](char* o, std::size_t n) { return nsprintfA(o, n, "[%d] %s...[%d] %s", 1, "A", 2, "B"); }},
      {"[\x80?|\xE9|3.25|-1.0]",
       [](char* o, std::size_t n) { return nsprintfA(o, n, "[%S|%C|%2.2f|%.1f]", u"€Ж", u'é', 3.25, -1.0); }},
      {"[x|  7|0x1f]", [](char* o, std::size_t n) { return nsprintfA(o, n, "[%c|%3u|0x%x]", 'x', 7u, 31); }},
  };
  for (const auto& c : cases) {
    char out[64];
    EXPECT_EQ(c.format(out, 64), static_cast<int>(std::strlen(c.expected)));
    EXPECT_STREQ(out, c.expected);
  }
  // One unit longer than the capacity passed below, so that a write past the capacity shows in
  // small[3].
  char small[4] = {'#', '#', '#', '#'};
  EXPECT_EQ(nsprintfA(small, 3, "%s", "abcdef"), 2);
  EXPECT_STREQ(small, "ab");
  EXPECT_EQ(small[3], '#');
}

// A locale with a decimal comma: an installed one, else one built with localedef into a
// temporary folder (only its numbers are defined), else none.
locale_t OpenCommaLocale(QTemporaryDir& folder) {
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "ru_RU.UTF-8"}) {
    if (locale_t found = newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(nullptr))) return found;
  }
  QFile source(folder.filePath("comma.src"));
  if (!source.open(QIODevice::WriteOnly)) return nullptr;
  source.write("LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3;3\nEND LC_NUMERIC\n");
  // Closing flushes the buffered text to disk, where localedef reads it.
  source.close();
  QProcess localedef;  // its warnings about the categories left out are read and dropped
  localedef.start("localedef", {"-c", "-i", source.fileName(), "-f", "UTF-8", folder.filePath("comma.UTF-8")});
  // The outcome is not looked at: if localedef is absent or fails, newlocale finds nothing below
  // and the caller gets null.
  localedef.waitForFinished();
  const QByteArray previous = qgetenv("LOCPATH");
  qputenv("LOCPATH", QFile::encodeName(folder.path()));
  const locale_t built = newlocale(LC_NUMERIC_MASK, "comma.UTF-8", static_cast<locale_t>(nullptr));
  // A null array means the variable was not set, so it is removed again rather than left behind
  // empty.
  if (previous.isNull())
    qunsetenv("LOCPATH");
  else
    qputenv("LOCPATH", previous);
  // The caller owns the locale and releases it with freelocale.
  return built;
}

TEST(NumberText, UsesADecimalPointUnderACommaLocale) {
  QTemporaryDir folder;
  const locale_t comma = OpenCommaLocale(folder);
  if (comma == nullptr) GTEST_SKIP() << "no locale with a decimal comma could be opened or built";
  // Changes the locale of this thread only.
  const locale_t previous = uselocale(comma);
  char check[16];
  // The control: it proves that the comma is in force, without which the checks below would show
  // nothing.
  std::snprintf(check, sizeof check, "%.2f", 3.25);
  WCHAR wide[32];
  char narrow[32];
  wsprintfW(wide, u"%2.2f %+2.2f %2.0f %g", 3.25, -0.5, 71.5, 0.5);
  sprintfA(narrow, "%2.2f", 3.25);
  // A parser that followed the locale would stop at the point and give 3.
  const double parsed = atof_c("3.25");
  // Switched back before the checks, because a failing ASSERT leaves the test at once and would
  // carry the comma into later tests. The locale may be freed only when no longer in use.
  uselocale(previous);
  freelocale(comma);
  ASSERT_STREQ(check, "3,25") << "the locale in force does not use a decimal comma";
  EXPECT_EQ(std::u16string(wide), u"3.25 -0.50 72 0.5");
  EXPECT_STREQ(narrow, "3.25");
  EXPECT_EQ(parsed, 3.25);
}

}  // namespace
