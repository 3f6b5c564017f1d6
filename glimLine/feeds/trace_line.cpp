#include "feeds/trace_line.h"

#include <cstdarg>

#include "coredll/debug_output.h"
#include "coredll/strings.h"

namespace {
constexpr std::size_t TRACE_LINE_CHARS = 4096;
constexpr WCHAR TRACE_PREFIX[] = u"**UTLTrace==>";
}  // namespace

void TraceLine(const WCHAR* format, ...) {
  WCHAR line[TRACE_LINE_CHARS] = {};
  wcscpy(line, TRACE_PREFIX);
  const std::size_t prefixLength = wcslen(line);
  // The message is cut where it would leave no room for the line feed and the terminator.
  va_list arguments;
  va_start(arguments, format);
  wvnsprintfW(line + prefixLength, TRACE_LINE_CHARS - prefixLength - 1, format, arguments);
  va_end(arguments);
  wcscat(line, u"\n");
  OutputDebugStringW(line);
}
