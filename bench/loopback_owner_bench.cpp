// What the check of a loopback server's owner costs a download: a fetch from a loopback port
// where nothing listens is refused after one reading of the kernel's socket tables (a refusal
// is never answered from the short-lived reading), with no connection attempted. With
// `sockets` extra listeners of this process on loopback, as on a busy machine.
#include <benchmark/benchmark.h>

#include <QHostAddress>
#include <QTcpServer>

#include <memory>
#include <string>
#include <vector>

#include "urlmon/urlmon.h"

namespace {

void RefuseAClosedLoopbackPort(benchmark::State& run) {
  std::vector<std::unique_ptr<QTcpServer>> listeners;
  for (int i = 0; i < run.range(0); ++i) {
    listeners.push_back(std::make_unique<QTcpServer>());
    listeners.back()->listen(QHostAddress::LocalHost, 0);
  }
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  const std::string text = "http://127.0.0.1:" + std::to_string(probe.serverPort()) + "/q";
  probe.close();
  const std::u16string address(text.begin(), text.end());
  for (auto _ : run) {
    IStream* stream = nullptr;
    const HRESULT result = URLOpenBlockingStreamW(nullptr, address.c_str(), &stream, 0, nullptr);
    if (result != INET_E_CANNOT_CONNECT) run.SkipWithError("not refused");
  }
}
BENCHMARK(RefuseAClosedLoopbackPort)->Arg(0)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
