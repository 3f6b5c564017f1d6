// Test support for the downloads: a loopback HTTP server with the pages the tests fetch,
// running on its own thread, and a bind-status callback that records what it is told.
#pragma once

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "urlmon/urlmon.h"

// How the server misbehaves on every page while the fault is set.
enum class ServerFault {
  None,
  HangBeforeHeaders,  // accepts the request and sends nothing
  HangAfterHeaders,   // sends the headers of a small page, then nothing
  Trickle,            // sends a small page at one byte a second
  ResetMidway,        // announces a small page, sends half of it and closes the connection
  ServerError,        // answers 500
  LargePage,          // sends BigPage() as fast as it can
  EndlessBody,        // sends a body that never ends
};

class TestServer {
 public:
  TestServer();
  ~TestServer();

  void SetFault(ServerFault fault);
  // Every page is served again; answers still hanging or trickling are broken off.
  void Heal();

  // "http://127.0.0.1:<port><path>" as wide text.
  std::u16string Address(const std::string& path) const;

  static std::string SmallPage();
  static std::string LargePage();  // 50 KB
  static std::string BigPage();    // 2 MB
  // What /chunks sends in many small chunks with pauses, and /pieces in as many pieces
  // with its length announced.
  static std::string ChunkedPage();

 private:
  void AnswerWithFault(ServerFault fault, httplib::Response& res);
  // Waits while the fault lasts, at most the given time; false once it is over.
  bool WaitWhileFaulty(int milliseconds);

  httplib::Server server;
  std::thread serverThread;
  int port = 0;
  std::atomic<bool> releaseHanging{false};
  std::mutex faultLock;
  std::condition_variable faultEnded;
  ServerFault fault = ServerFault::None;
};

// An address on 127.0.0.1 where nothing listens.
std::u16string ClosedPortAddress();

// A port on 127.0.0.1 whose queue of connections waiting to be accepted is full and never
// emptied: a connection to it is never made.
class UnacceptingPort {
 public:
  UnacceptingPort();
  ~UnacceptingPort();
  UnacceptingPort(const UnacceptingPort&) = delete;
  UnacceptingPort& operator=(const UnacceptingPort&) = delete;
  std::u16string Address() const;

 private:
  int listener = -1;
  int waiting = -1;
  int port = 0;
};

// How much the process's resident memory grew at its peak since construction, in
// kilobytes (the kernel's high-water mark is reset first).
class MemoryPeak {
 public:
  MemoryPeak();
  long GrowthKilobytes() const;

 private:
  long baseline = 0;
};

// Whether the sanitizers' bookkeeping (freed memory held back, shadow memory) makes the
// process's memory figures meaningless.
constexpr bool MEMORY_FIGURES_HOLD =
#if defined(__SANITIZE_ADDRESS__)
    false;
#else
    true;
#endif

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
  // Whether the bytes read are kept in body (an endless page is only counted).
  bool keepBody = true;
  std::size_t bytesRead = 0;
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
