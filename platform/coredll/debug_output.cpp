#include "coredll/debug_output.h"

#include <QByteArray>
#include <QStringView>

#include <cstdio>

#include "coredll/host.h"
#include "coredll/test_hooks.h"

namespace {
std::u16string* debugCapture = nullptr;
}  // namespace

void OutputDebugStringW(const WCHAR* text) {
  if (text == nullptr) return;
  // The caller's text carries its own line ends; nothing is added.
  const QByteArray utf8 = QStringView(text).toUtf8();
  std::fwrite(utf8.constData(), 1, static_cast<std::size_t>(utf8.size()), stderr);
  if (debugCapture != nullptr) debugCapture->append(text);
}

void SetDebugOutputCapture(std::u16string* capture) { debugCapture = capture; }
