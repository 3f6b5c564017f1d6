// URL streams: the asynchronous pull download with a bind-status callback, and the
// blocking stream used for a single synchronous fetch. HTTP and HTTPS only.
#pragma once

#include "ole32/com.h"

// {79EAC9C1-BAF9-11CE-8C82-00AA004BA90B}
inline constexpr IID IID_IBindStatusCallback = {
    0x79EAC9C1, 0xBAF9, 0x11CE, {0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B}};

constexpr DWORD BSCF_FIRSTDATANOTIFICATION = 0x1;
constexpr DWORD BSCF_INTERMEDIATEDATANOTIFICATION = 0x2;
constexpr DWORD BSCF_LASTDATANOTIFICATION = 0x4;

constexpr DWORD BINDF_ASYNCHRONOUS = 0x1;
constexpr DWORD BINDF_ASYNCSTORAGE = 0x2;
constexpr DWORD BINDF_NOPROGRESSIVERENDERING = 0x4;
constexpr DWORD BINDF_OFFLINEOPERATION = 0x8;
constexpr DWORD BINDF_GETNEWESTVERSION = 0x10;
constexpr DWORD BINDF_NOWRITECACHE = 0x20;
constexpr DWORD BINDF_NEEDFILE = 0x40;
constexpr DWORD BINDF_PULLDATA = 0x80;

constexpr DWORD BINDVERB_GET = 0;

constexpr DWORD TYMED_NULL = 0;
constexpr DWORD TYMED_ISTREAM = 4;

constexpr HRESULT INET_E_INVALID_URL = static_cast<HRESULT>(0x800C0002);
constexpr HRESULT INET_E_NO_SESSION = static_cast<HRESULT>(0x800C0003);
constexpr HRESULT INET_E_CANNOT_CONNECT = static_cast<HRESULT>(0x800C0004);
constexpr HRESULT INET_E_RESOURCE_NOT_FOUND = static_cast<HRESULT>(0x800C0005);
constexpr HRESULT INET_E_OBJECT_NOT_FOUND = static_cast<HRESULT>(0x800C0006);
constexpr HRESULT INET_E_DATA_NOT_AVAILABLE = static_cast<HRESULT>(0x800C0007);
constexpr HRESULT INET_E_DOWNLOAD_FAILURE = static_cast<HRESULT>(0x800C0008);
constexpr HRESULT INET_E_CONNECTION_TIMEOUT = static_cast<HRESULT>(0x800C000B);
constexpr HRESULT INET_E_UNKNOWN_PROTOCOL = static_cast<HRESULT>(0x800C000D);
constexpr HRESULT INET_E_REDIRECT_FAILED = static_cast<HRESULT>(0x800C0014);

struct FORMATETC {
  WORD cfFormat;
  void* ptd;
  DWORD dwAspect;
  LONG lindex;
  DWORD tymed;
};

struct STGMEDIUM {
  DWORD tymed;
  union {
    void* hGlobal;
    IStream* pstm;
  };
  IUnknown* pUnkForRelease;
};

// The binding description a callback fills in. cbSize is the device's record size, 84;
// on this 64-bit host the pointer fields make the C++ record larger.
struct BINDINFO {
  ULONG cbSize;
  LPWSTR szExtraInfo;
  STGMEDIUM stgmedData;
  DWORD grfBindInfoF;
  DWORD dwBindVerb;
  LPWSTR szCustomVerb;
  DWORD cbstgmedData;
  DWORD dwOptions;
  DWORD dwOptionsFlags;
  DWORD dwCodePage;
  SECURITY_ATTRIBUTES securityAttributes;
  IID iid;
  IUnknown* pUnk;
  DWORD dwReserved;
};

struct IBinding;

// The eleven operations in the component model's order (after IUnknown's three).
struct IBindStatusCallback : IUnknown {
  virtual HRESULT OnStartBinding(DWORD reserved, IBinding* binding) = 0;
  virtual HRESULT GetPriority(LONG* priority) = 0;
  virtual HRESULT OnLowResource(DWORD reserved) = 0;
  virtual HRESULT OnProgress(ULONG progress, ULONG progressMax, ULONG statusCode, LPCWSTR statusText) = 0;
  virtual HRESULT OnStopBinding(HRESULT result, LPCWSTR error) = 0;
  virtual HRESULT GetBindInfo(DWORD* bindFlags, BINDINFO* bindInfo) = 0;
  virtual HRESULT OnDataAvailable(DWORD flags, DWORD size, FORMATETC* format, STGMEDIUM* medium) = 0;
  virtual HRESULT OnObjectAvailable(REFIID iid, IUnknown* object) = 0;
};

// Starts an asynchronous GET. Refuses at once with a failure code (malformed address, a
// scheme other than http/https, no callback); otherwise returns S_OK and later, on the
// thread that called it and through its event loop, calls the callback: OnStartBinding,
// GetBindInfo, then OnDataAvailable for the data (first-data flag on the first call,
// last-data flag once the whole body is in, size = total bytes received so far) with a
// stream whose Read answers S_OK, E_PENDING or S_FALSE, and finally OnStopBinding. A
// binding that fails after it was accepted (no connection, HTTP error status, transfer
// broken) ends with OnStopBinding and no last-data notification. Never cached.
// OnStartBinding is offered no binding object (null). The callback is held (AddRef) until
// OnStopBinding; each notification's stream is handed over with a reference the callback
// Releases. Bytes left unread are offered again by the next notification; a read of 0
// bytes answers S_OK.
// Time limits: a binding whose connection is not made within 15 s, that then receives no
// byte for 30 s, or that is not over after 60 s fails with INET_E_CONNECTION_TIMEOUT, and
// its connection is closed. A callback that leaves more than 1 MB of what it was offered
// unread has stopped reading: its binding fails with E_ABORT. Bindings never wait for one
// another: however many hang, a new one's request goes out at once.
// A callback has one binding at a time: starting a new one ends the callback's earlier
// binding first, which then calls the callback no more (not even OnStopBinding).
// A server on a loopback address (by number, "localhost" or a name under .localhost), the
// first one or one redirected to, is talked to only when its listening socket belongs to the
// user the process runs as: where another user's server or nobody listens, the binding fails
// with INET_E_CANNOT_CONNECT, as for a refused connection, and nothing is sent there. Another
// user's server is said once on standard error.
DEVICE_API HRESULT URLOpenPullStreamW(LPUNKNOWN caller, LPCWSTR url, DWORD reserved, IBindStatusCallback* callback);

// Fetches an address while the calling thread waits (no event processing meanwhile) and
// returns a stream over the body. The whole fetch (connection, headers, body) is over
// within 15 s, else it fails with INET_E_CONNECTION_TIMEOUT; at most five redirects,
// http/https only. Only the first 64 KB of a body are read; a longer body gives a stream
// over those. The stream's Read answers S_OK while bytes remain and S_FALSE at the end; the
// caller Releases it. On failure *stream is null. The caller object and the callback are
// not used. Loopback servers are reached as by URLOpenPullStreamW: only this user's, else
// the fetch fails with INET_E_CANNOT_CONNECT.
DEVICE_API HRESULT URLOpenBlockingStreamW(LPUNKNOWN caller, LPCWSTR url, IStream** stream, DWORD reserved,
                                          IBindStatusCallback* callback);
