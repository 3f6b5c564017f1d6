// Test support for the downloads: a loopback HTTP server with the pages the tests fetch,
// running on its own thread, and a bind-status callback that records what it is told.
#pragma once

#include <httplib.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "urlmon/urlmon.h"

class TestServer {
 public:
  TestServer();
  ~TestServer();

  // "http://127.0.0.1:<port><path>" as wide text.
  std::u16string Address(const std::string& path) const;

  static std::string SmallPage();
  static std::string LargePage();  // 50 KB
  // What /chunks sends in many small chunks with pauses, and /pieces in as many pieces
  // with its length announced.
  static std::string ChunkedPage();

 private:
  httplib::Server server;
  std::thread serverThread;
  int port = 0;
  std::atomic<bool> releaseHanging{false};
};

// An address on 127.0.0.1 where nothing listens.
std::u16string ClosedPortAddress();

struct BindEvent {
  enum Kind { Start, BindInfo, Data, Stop } kind;
  DWORD flags = 0;
  DWORD total = 0;
  HRESULT result = S_OK;     // of the last read of a data notification
  HRESULT emptyRead = S_OK;  // of a read of 0 bytes before it
};

class RecordingCallback final : public IBindStatusCallback {
 public:
  // At most this many bytes are read per notification; the rest stays unread.
  ULONG readLimit = 0xFFFFFFFF;
  std::vector<BindEvent> events;
  std::string body;
  ULONG references = 1;

  int CountOf(BindEvent::Kind kind) const;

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
