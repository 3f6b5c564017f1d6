/*
 * Receives one page through the pull model of the URL library: GetBindInfo asks for an
 * asynchronous GET, and OnDataAvailable then reads the offered stream into the slot's own buffer.
 * ResetSlot has to come before each download, because a slot already marked complete ignores new
 * data. Progress between notifications lives in `received` and in the text in the buffer, whose
 * length is measured again on entry. The other callbacks answer E_NOTIMPL, so a failed binding
 * leaves the slot pending.
 */
#include "feeds/download_slot.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace {
constexpr DWORD BIND_FLAGS =
    BINDF_ASYNCHRONOUS | BINDF_ASYNCSTORAGE | BINDF_GETNEWESTVERSION | BINDF_NOWRITECACHE | BINDF_PULLDATA;  // 0xB3
// A fixed size instead of sizeof, which would vary with the pointer size of the build.
constexpr ULONG BINDINFO_DEVICE_SIZE = 84;
constexpr ULONG NOT_COUNTED = static_cast<ULONG>(E_NOTIMPL);

void ReleaseStream(STGMEDIUM* medium) {
  if (medium != nullptr && medium->tymed == TYMED_ISTREAM && medium->pstm != nullptr) medium->pstm->Release();
}
}  // namespace

void ResetSlot(DownloadSlot& slot) {
  slot.status = E_PENDING;
  slot.complete = 0;
  slot.received = 0;
  std::memset(slot.buffer, 0, sizeof slot.buffer);
}

HRESULT DownloadSlot::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (!IsEqualGUID(iid, IID_IUnknown) && !IsEqualGUID(iid, IID_IBindStatusCallback)) return E_NOINTERFACE;
  *object = this;
  return S_OK;
}

ULONG DownloadSlot::AddRef() { return NOT_COUNTED; }
ULONG DownloadSlot::Release() { return NOT_COUNTED; }
HRESULT DownloadSlot::OnStartBinding(DWORD, IBinding*) { return E_NOTIMPL; }
HRESULT DownloadSlot::GetPriority(LONG*) { return E_NOTIMPL; }
HRESULT DownloadSlot::OnLowResource(DWORD) { return E_NOTIMPL; }
HRESULT DownloadSlot::OnProgress(ULONG, ULONG, ULONG, LPCWSTR) { return E_NOTIMPL; }
HRESULT DownloadSlot::OnStopBinding(HRESULT, LPCWSTR) { return E_NOTIMPL; }
HRESULT DownloadSlot::OnObjectAvailable(REFIID, IUnknown*) { return E_NOTIMPL; }

HRESULT DownloadSlot::GetBindInfo(DWORD* bindFlags, BINDINFO* bindInfo) {
  if (bindFlags == nullptr || bindInfo == nullptr) return E_INVALIDARG;
  *bindFlags = BIND_FLAGS;
  bindInfo->cbSize = BINDINFO_DEVICE_SIZE;
  bindInfo->szExtraInfo = nullptr;
  std::memset(&bindInfo->stgmedData, 0, sizeof bindInfo->stgmedData);
  bindInfo->grfBindInfoF = 0;
  bindInfo->dwBindVerb = BINDVERB_GET;
  bindInfo->szCustomVerb = nullptr;
  return S_OK;
}

// Gathers the page into `buffer`: at most DOWNLOAD_LIMIT bytes are read, and every chunk
// contributes its text up to its first zero byte, so the buffer holds at most 10,239
// characters. A notification with the last-data flag makes exactly one read, after which
// the page counts as complete.
HRESULT DownloadSlot::OnDataAvailable(DWORD flags, DWORD size, FORMATETC*, STGMEDIUM* medium) {
  // Data arriving after completion must not disturb a page that may already be in use.
  if (complete == 1) {
    ReleaseStream(medium);
    return S_OK;
  }
  if (flags & BSCF_FIRSTDATANOTIFICATION) std::memset(buffer, 0, sizeof buffer);
  if (medium == nullptr || medium->tymed != TYMED_ISTREAM || medium->pstm == nullptr) return E_INVALIDARG;

  // `size` is the running total for the page, not the size of this chunk: with 8 bytes received
  // and a size of 15, the next read asks for 7.
  const std::uint32_t limit = std::min<std::uint32_t>(size, DOWNLOAD_LIMIT);
  const bool lastData = (flags & BSCF_LASTDATANOTIFICATION) != 0;
  std::size_t textLength = std::strlen(buffer);
  for (;;) {
    char chunk[DOWNLOAD_BUFFER_SIZE];
    const ULONG wanted = received < limit ? limit - received : 0;
    ULONG read = 0;
    const HRESULT result = medium->pstm->Read(chunk, wanted, &read);
    if (result == E_PENDING) return S_OK;
    // S_FALSE is a success code, so FAILED alone would miss it. Bytes delivered with either result
    // are dropped and the slot stays in flight.
    if (FAILED(result) || result == S_FALSE) return result;

    // A count above the request is treated as no data. This also keeps `read` at 10,240 or less,
    // so the terminator below fits in the chunk.
    const bool progressed = read > 0 && read <= wanted;
    if (progressed) {
      chunk[read] = 0;
      const std::size_t chunkLength = std::strlen(chunk);
      // With 9,216 characters held, a chunk of 1,024 needs 10,241 places with its terminator;
      // 1,023 are copied and the text ends at 10,239. Setting `received` to the limit then ends
      // the loop.
      if (chunkLength + textLength + 1 > DOWNLOAD_LIMIT) {
        const std::size_t room = (DOWNLOAD_LIMIT - 1) - textLength;
        std::memcpy(buffer + textLength, chunk, room);
        textLength += room;
        buffer[textLength] = 0;
        received = DOWNLOAD_LIMIT;
      } else {
        std::memcpy(buffer + textLength, chunk, chunkLength + 1);
        textLength += chunkLength;
        // Counts raw bytes, including those after a zero byte, because the next request is worked
        // out from the stream position and not from the text length.
        received += read;
      }
    }
    assert(textLength < DOWNLOAD_BUFFER_SIZE && buffer[textLength] == 0 && received <= DOWNLOAD_LIMIT);
    if (lastData || received >= DOWNLOAD_LIMIT) break;
    // A notification that brings nothing new waits for the next one instead of spinning.
    if (!progressed) return S_OK;
  }
  status = S_OK;
  complete = 1;
  ReleaseStream(medium);
  return S_OK;
}
