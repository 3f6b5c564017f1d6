/*
 * Checks how GLIMLINE_DEBUG is parsed and what text reaches stderr. The parsing tests set the
 * variable around one call of ReadChannels and remove it again, while the output tests point
 * descriptor 2 at a temporary file as long as an action runs. Both change state of the whole
 * process, so the tests have to run one after another.
 */
#include "trace/trace.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// What an action writes to stderr.
template <typename Action>
std::string CaptureStandardError(Action action) {
  // Text buffered earlier has to leave before the switch, or it would land in the capture.
  std::fflush(stderr);
  char path[] = "/tmp/trace_testXXXXXX";
  const int file = mkstemp(path);
  const int saved = dup(2);
  dup2(file, 2);
  action();
  // Flushed while descriptor 2 is still the file; after the switch back, buffered text would miss
  // the capture.
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::string written;
  char buffer[4096];
  // The duplicated descriptor shares its offset with this one, which therefore stands behind the
  // text just written.
  lseek(file, 0, SEEK_SET);
  for (ssize_t n; (n = read(file, buffer, sizeof buffer)) > 0;) written.append(buffer, static_cast<std::size_t>(n));
  close(file);
  unlink(path);
  return written;
}

std::uint32_t ChannelsOf(const char* value) {
  setenv("GLIMLINE_DEBUG", value, 1);
  const std::uint32_t channels = trace_detail::ReadChannels();
  unsetenv("GLIMLINE_DEBUG");
  return channels;
}

constexpr std::uint32_t Bit(TraceChannel channel) { return 1u << static_cast<unsigned>(channel); }

TEST(Trace, GlimlineDebugNamesTheChannelsThatAreOn) {
  EXPECT_EQ(trace_detail::ReadChannels(), 0u) << "unset: every channel off";
  const struct {
    const char* value;
    std::uint32_t channels;
  } cases[] = {
      {"", 0},
      {"registry", Bit(TraceChannel::Registry)},
      {"registry,urlmon", Bit(TraceChannel::Registry) | Bit(TraceChannel::Urlmon)},
      {",debug,,services,", Bit(TraceChannel::Debug) | Bit(TraceChannel::Services)},
      {"all", 0x7F},
      {"Registry", 0},  // names are written as they are listed
  };
  for (const auto& c : cases) EXPECT_EQ(ChannelsOf(c.value), c.channels) << c.value;
}

TEST(Trace, AnUnknownChannelIsSaidAndTheOthersStillCount) {
  std::uint32_t channels = 0;
  const std::string said = CaptureStandardError([&] { channels = ChannelsOf("paint,sql"); });
  EXPECT_EQ(channels, Bit(TraceChannel::Paint));
  EXPECT_NE(said.find("GLIMLINE_DEBUG names no channel 'sql'"), std::string::npos) << said;
}

TEST(Trace, ALineCarriesItsChannelAndEndsOnce) {
  EXPECT_EQ(CaptureStandardError([] { WriteTrace(TraceChannel::Registry, "open %s: %d", "registry.db", 14); }),
            "glimline registry: open registry.db: 14\n");
  // The cut applies to the message alone: the prefix and the newline come on top of its 1000
  // characters.
  const std::string longLine =
      CaptureStandardError([] { WriteTrace(TraceChannel::Urlmon, "%s", std::string(3000, 'x').c_str()); });
  EXPECT_EQ(longLine, "glimline urlmon: " + std::string(1000, 'x') + "\n");
}

TEST(Trace, AChannelThatIsOffWritesNothingAndEvaluatesNothing) {
  ASSERT_FALSE(IsTraceOn(TraceChannel::Window)) << "the tests run without GLIMLINE_DEBUG";
  int evaluated = 0;
  const std::string written = CaptureStandardError([&] { GLIMLINE_TRACE(TraceChannel::Window, "%d", ++evaluated); });
  EXPECT_EQ(written, "");
  EXPECT_EQ(evaluated, 0);
}

}  // namespace
