// A 10,240-byte page delivered through OnDataAvailable in 1 KB reads, one notification per
// kilobyte as the URL library delivers a page arriving in pieces.
#include <benchmark/benchmark.h>

#include <cstring>

#include "feeds/download_slot.h"

namespace {
// Drives one DownloadSlot through its data callback, with no network, from a stream that reads out
// of memory. The benchmark raises `available` and then notifies the slot, whose reads move
// `offset` up to it. AddRef and Release return a fixed 1 because the stream lives on the
// benchmark's stack and must not delete itself.
struct PageStream final : IStream {
  const char* page = nullptr;
  ULONG size = 0;
  ULONG available = 0;  // bytes arrived so far
  ULONG offset = 0;

  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }
  HRESULT Read(void* buffer, ULONG wanted, ULONG* read) override {
    // Caught up with what has arrived: with 1024 of 10240 bytes in, this gives E_PENDING, meaning
    // more will come; at 10240 it gives S_FALSE, the end of the stream.
    if (offset == available) {
      *read = 0;
      return offset == size ? S_FALSE : E_PENDING;
    }
    const ULONG count = std::min(wanted, available - offset);
    std::memcpy(buffer, page + offset, count);
    offset += count;
    *read = count;
    return S_OK;
  }
};

void DeliverPageInKilobyteReads(benchmark::State& run) {
  static char page[10240];
  std::memset(page, 'p', sizeof page);
  static DownloadSlot slot;
  PageStream stream;
  stream.page = page;
  stream.size = sizeof page;
  FORMATETC format{};
  STGMEDIUM medium{};
  medium.tymed = TYMED_ISTREAM;
  medium.pstm = &stream;
  for (auto _ : run) {
    // Slot and stream must start over together, or the next pass would find the page already read.
    ResetSlot(slot);
    stream.available = stream.offset = 0;
    for (DWORD arrived = 1024; arrived <= sizeof page; arrived += 1024) {
      stream.available = arrived;
      // Ten notifications per page: 1024 carries the first and intermediate flags, 2048 to 9216
      // the intermediate one, 10240 only the last.
      const DWORD flags = (arrived == 1024 ? BSCF_FIRSTDATANOTIFICATION : 0) |
                          (arrived == sizeof page ? BSCF_LASTDATANOTIFICATION : BSCF_INTERMEDIATEDATANOTIFICATION);
      slot.OnDataAvailable(flags, arrived, &format, &medium);
    }
    benchmark::DoNotOptimize(slot.complete);
  }
  // Looks at the state the final pass left.
  if (slot.complete != 1 || slot.received != 10240) run.SkipWithError("page not complete");
}
BENCHMARK(DeliverPageInKilobyteReads);
}  // namespace
