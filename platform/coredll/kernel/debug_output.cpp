#include "coredll/debug_output.h"

#include <QByteArray>
#include <QStringView>

#include <cstdio>

#include "coredll/test_hooks.h"
#include "trace/trace.h"

namespace {
std::u16string* debugCapture = nullptr;
}  // namespace

// The device's debugger output reaches stderr when GLIMLINE_DEBUG names the debug channel.
void OutputDebugStringW(const WCHAR* text) {
  if (text == nullptr) return;
  if (IsTraceOn(TraceChannel::Debug)) {
    // The caller's text carries its own line ends; nothing is added.
    const QByteArray utf8 = QStringView(text).toUtf8();
    WriteTraceText(utf8.constData(), static_cast<std::size_t>(utf8.size()));
  }
  if (debugCapture != nullptr) debugCapture->append(text);
}

void SetDebugOutputCapture(std::u16string* capture) { debugCapture = capture; }
