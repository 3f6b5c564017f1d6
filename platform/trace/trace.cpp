/*
 * Turns the GLIMLINE_DEBUG variable into a bit mask of channels and writes trace lines to stderr.
 * A channel's number is both its bit in the mask and its index in the name table, so the table has
 * to keep the order of TraceChannel's values. WriteTrace builds a whole line in a stack buffer and
 * passes it to WriteTraceText. Neither looks at the mask, so the decision whether a channel is on
 * falls before they are called.
 */
#include "trace/trace.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

constexpr std::array<std::string_view, 7> CHANNEL_NAMES = {"debug",  "registry", "urlmon",  "paint",
                                                           "window", "modules",  "services"};

std::string_view NameOf(TraceChannel channel) { return CHANNEL_NAMES[static_cast<std::size_t>(channel)]; }

}  // namespace

namespace trace_detail {

std::uint32_t ReadChannels() {
  const char* value = std::getenv("GLIMLINE_DEBUG");
  if (value == nullptr) return 0;
  std::uint32_t channels = 0;
  std::string_view rest = value;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    const std::string_view name = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    if (name.empty()) continue;
    if (name == "all") {
      channels = (1u << CHANNEL_NAMES.size()) - 1;
      continue;
    }
    std::size_t index = 0;
    while (index < CHANNEL_NAMES.size() && CHANNEL_NAMES[index] != name) ++index;
    if (index < CHANNEL_NAMES.size()) {
      channels |= 1u << index;
    } else {
      std::fprintf(stderr,
                   "glimline: GLIMLINE_DEBUG names no channel '%.*s' (debug, registry, urlmon, paint, window, "
                   "modules, services, all)\n",
                   static_cast<int>(name.size()), name.data());
    }
  }
  return channels;
}

}  // namespace trace_detail

void WriteTrace(TraceChannel channel, const char* format, ...) {
  char line[1100];
  const std::string_view name = NameOf(channel);
  int length = std::snprintf(line, sizeof line, "glimline %.*s: ", static_cast<int>(name.size()), name.data());
  va_list arguments;
  va_start(arguments, format);
  // vsnprintf returns the length the full message needs, not what it stored: 3000 characters
  // return 3000 but count as 1000 below. The newline then replaces the terminating null.
  const int message = std::vsnprintf(line + length, 1001, format, arguments);
  va_end(arguments);
  if (message > 0) length += message > 1000 ? 1000 : message;
  line[length++] = '\n';
  WriteTraceText(line, static_cast<std::size_t>(length));
}

void WriteTraceText(const char* text, std::size_t length) { std::fwrite(text, 1, length, stderr); }
