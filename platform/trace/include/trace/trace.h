// The trace of our own: lines on stderr, one per event, each in a channel that is off unless
// the environment variable GLIMLINE_DEBUG names it (a list such as "registry,urlmon", or
// "all"). A line reads "glimline <channel>: <message>". The debug channel is the device's
// debugger output: its lines are written as the device sends them, without a channel name.
//
// GLIMLINE_TRACE(channel, format, ...) costs one test of a bit while the channel is off; its
// arguments are not evaluated then.
#pragma once

#include <cstdint>

enum class TraceChannel : std::uint8_t { Debug, Registry, Urlmon, Paint, Window, Modules, Services };

namespace trace_detail {
// The channels that are on, one bit each, read from GLIMLINE_DEBUG at the first question.
std::uint32_t ReadChannels();
inline std::uint32_t Channels() {
  static const std::uint32_t channels = ReadChannels();
  return channels;
}
}  // namespace trace_detail

inline bool IsTraceOn(TraceChannel channel) {
  return (trace_detail::Channels() >> static_cast<unsigned>(channel)) & 1u;
}

// Writes "glimline <channel>: " and the printf-style message as one line (a line feed is
// added; the message is cut at 1,000 bytes). Callers check IsTraceOn first (the macro does).
void WriteTrace(TraceChannel channel, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Writes text as it stands, in one write: the debug channel's lines.
void WriteTraceText(const char* text, std::size_t length);

#define GLIMLINE_TRACE(channel, ...)                          \
  do {                                                        \
    if (IsTraceOn(channel)) WriteTrace(channel, __VA_ARGS__); \
  } while (false)
