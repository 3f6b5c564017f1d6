// One page download: the receive buffer and, at the same time, the bind-status callback
// that the URL library pushes the page into. Nobody is notified when the page is in: the
// composition looks at `complete` and `status` on each pass.
#pragma once

#include <cstdint>

#include "urlmon/urlmon.h"

constexpr std::uint32_t DOWNLOAD_LIMIT = 10240;      // bytes read at most per page
constexpr std::size_t DOWNLOAD_BUFFER_SIZE = 10241;  // page text plus terminator

struct DownloadSlot final : IBindStatusCallback {
  HRESULT status = 0;          // E_PENDING from a reset until complete; 0 otherwise
  std::uint32_t received = 0;  // page bytes read so far; DOWNLOAD_LIMIT once full
  std::uint8_t complete = 0;   // 1 once the page is in `buffer`
  char buffer[DOWNLOAD_BUFFER_SIZE] = {};

  DownloadSlot() = default;
  DownloadSlot(const DownloadSlot&) = delete;
  DownloadSlot& operator=(const DownloadSlot&) = delete;

  // The slots live as long as the library: no reference counting, no cancellation.
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT OnStartBinding(DWORD reserved, IBinding* binding) override;
  HRESULT GetPriority(LONG* priority) override;
  HRESULT OnLowResource(DWORD reserved) override;
  HRESULT OnProgress(ULONG progress, ULONG progressMax, ULONG statusCode, LPCWSTR statusText) override;
  HRESULT OnStopBinding(HRESULT result, LPCWSTR error) override;
  HRESULT GetBindInfo(DWORD* bindFlags, BINDINFO* bindInfo) override;
  HRESULT OnDataAvailable(DWORD flags, DWORD size, FORMATETC* format, STGMEDIUM* medium) override;
  HRESULT OnObjectAvailable(REFIID iid, IUnknown* object) override;
};

// In flight: status E_PENDING, nothing received, buffer zeroed.
void ResetSlot(DownloadSlot& slot);
