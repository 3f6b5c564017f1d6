#include "coredll/debug_output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <unistd.h>

#include "coredll/host.h"
#include "coredll/test_hooks.h"

namespace {

// What the given action writes to standard error, read back from a temporary file.
template <typename Action>
std::string CaptureStandardError(Action action) {
  std::FILE* file = std::tmpfile();
  std::fflush(stderr);
  const int saved = dup(STDERR_FILENO);
  dup2(fileno(file), STDERR_FILENO);
  action();
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  std::string written;
  std::rewind(file);
  for (int c; (c = std::fgetc(file)) != EOF;) written.push_back(static_cast<char>(c));
  std::fclose(file);
  return written;
}

// Run with GLIMLINE_DEBUG=debug (the DebugChannel. tests).
TEST(DebugOutput, OnTheDebugChannelWritesUtf8ToStandardErrorAndToTheCapture) {
  std::u16string captured;
  SetDebugOutputCapture(&captured);
  const std::string written = CaptureStandardError([] {
    OutputDebugStringW(u"**UTLTrace==>newsString: café \U0001F600\n");
    OutputDebugStringW(u"no line end");
    OutputDebugStringW(nullptr);
  });
  SetDebugOutputCapture(nullptr);
  EXPECT_EQ(written, "**UTLTrace==>newsString: caf\xC3\xA9 \xF0\x9F\x98\x80\nno line end");
  EXPECT_EQ(captured, u"**UTLTrace==>newsString: café \U0001F600\nno line end");

  // Without a capture set, the text still reaches standard error and the old capture is left alone.
  EXPECT_EQ(CaptureStandardError([] { OutputDebugStringW(u"x"); }), "x");
  EXPECT_EQ(captured.back(), u'd');
}

// Run without GLIMLINE_DEBUG, as a normal run is.
TEST(DebugOutput, OffTheDebugChannelOnlyTheCaptureHearsIt) {
  std::u16string captured;
  SetDebugOutputCapture(&captured);
  EXPECT_EQ(CaptureStandardError([] { OutputDebugStringW(u"**UTLTrace==>stock update timer expired\n"); }), "");
  SetDebugOutputCapture(nullptr);
  EXPECT_EQ(captured, u"**UTLTrace==>stock update timer expired\n");
}

}  // namespace
