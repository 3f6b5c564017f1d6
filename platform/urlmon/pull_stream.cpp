// The asynchronous pull download. Each thread that starts one gets, on first use, network
// managers of its own; every binding lives on that thread and calls its callback only from
// that thread's event loop, never inside URLOpenPullStreamW.
#include <QHostInfo>
#include <QNetworkReply>
#include <QObject>
#include <QThreadStorage>
#include <QTimer>

#include <algorithm>
#include <cassert>
#include <chrono>
#include <limits>
#include <set>
#include <vector>

#include "byte_stream.h"
#include "download_timeouts.h"
#include "http_request.h"
#include "listener_owner.h"
#include "manager_pool.h"
#include "ole32/host.h"
#include "server_reach.h"
#include "trace/trace.h"
#include "urlmon/urlmon.h"

namespace {

class Binding;

// One thread's downloads. Destroyed when its thread ends (for the main thread: with the
// application object); bindings still running are then dropped without calling their
// callbacks, whose code may already be gone.
struct BindingHost {
  ManagerPool managers;
  std::set<Binding*> bindings;
  ~BindingHost();
};

QThreadStorage<BindingHost*> bindingHosts;

// A callback that was offered this much and left it unread has stopped reading: its binding
// is ended rather than keeping an endless page in memory.
constexpr qsizetype UNREAD_LIMIT = 1024 * 1024;
// What Qt buffers of a reply before it stops reading from the connection; the binding takes
// it over at each turn of the event loop.
constexpr qint64 READ_BUFFER_BYTES = 64 * 1024;

// The end of the thread's component session drops its downloads: their callbacks may be
// about to go away with a library that is being unloaded.
void DropThisThreadsBindings() {
  if (bindingHosts.hasLocalData()) bindingHosts.setLocalData(nullptr);  // deletes the host
}

BindingHost& ThisThreadsHost() {
  if (!bindingHosts.hasLocalData() || bindingHosts.localData() == nullptr) {
    CoRegisterUninitializeHandler(DropThisThreadsBindings);
    bindingHosts.setLocalData(new BindingHost());
  }
  return *bindingHosts.localData();
}

// One accepted download: starts the request after OnStartBinding and GetBindInfo, then
// turns what the reply brings into data notifications over one stream, and ends with
// OnStopBinding. Holds a reference on the callback until then. Its time limits end it as a
// failed binding, and ending it ends its request and frees the connection.
class Binding : public QObject {
 public:
  Binding(BindingHost& host, const QUrl& address, IBindStatusCallback* callback)
      : host(host), address(address), callback(callback), stream(ByteStream::Create()) {
    callback->AddRef();
    host.bindings.insert(this);
    const DownloadTimeouts timeouts = CurrentDownloadTimeouts();
    connectMilliseconds = timeouts.connect;
    idleMilliseconds = timeouts.idle;
    PrepareLimit(connectTimer, "connection");
    PrepareLimit(idleTimer, "idle");
    PrepareLimit(totalTimer, "total");
    connectTimer.start(timeouts.connect);  // the idle time starts once the request is sent
    totalTimer.start(timeouts.pullTotal);
    QMetaObject::invokeMethod(
        this, [this] { Start(); }, Qt::QueuedConnection);
  }

  ~Binding() override {
    host.bindings.erase(this);
    EndRequest();
    stream->Release();
  }

  IBindStatusCallback* Callback() const { return callback; }
  bool Running() const { return !stopped; }

  // Ends the binding without calling its callback again: the callback has started another.
  // It stays among the host's bindings until it is deleted.
  void Abandon() {
    assert(!stopped);
    stopped = true;
    EndRequest();
    stream->End(E_ABORT);
    callback->Release();
    deleteLater();
  }

 private:
  // A time limit: once it passes, the binding ends as timed out.
  void PrepareLimit(QTimer& timer, const char* name) {
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);  // a coarse timer may fire 5% early
    connect(&timer, &QTimer::timeout, this, [this, name] {
      GLIMLINE_TRACE(TraceChannel::Urlmon, "pull %s: the %s time limit passed", TracedAddress(address).constData(),
                     name);
      timedOut = true;
      ScheduleDelivery();
    });
  }

  void Start() {
    if (stopped) return;  // abandoned before it started
    inCallback = true;
    callback->OnStartBinding(0, nullptr);
    DWORD bindFlags = 0;
    BINDINFO bindInfo{};
    bindInfo.cbSize = sizeof(BINDINFO);
    callback->GetBindInfo(&bindFlags, &bindInfo);
    inCallback = false;
    if (stopped) return;  // the callback started another binding meanwhile
    GLIMLINE_TRACE(TraceChannel::Urlmon, "pull %s: started", TracedAddress(address).constData());
    const QList<QHostAddress> known = KnownAddresses(address.host());
    if (!known.isEmpty()) {
      RequestChecked(known);
      return;
    }
    // A name is looked up without holding the thread; the binding's time limits run meanwhile.
    QHostInfo::lookupHost(address.host(), this, [this](const QHostInfo& found) {
      if (!stopped) RequestChecked(found.addresses());
    });
  }

  // Asks for the page at the first of the host's addresses that may be used, or ends.
  void RequestChecked(const QList<QHostAddress>& candidates) {
    QHostAddress server;
    if (const HRESULT owner = ChooseServerAddress(address, candidates, &server); FAILED(owner)) {
      stream->End(owner);
      Stop(owner);
      return;
    }
    Request(address, server);
  }

  // Asks target for the page, connecting to server: the binding's address, or where it was
  // redirected.
  void Request(const QUrl& target, const QHostAddress& server) {
    asked = target;
    manager = &host.managers.Take();
    reply = manager->get(MakeRequest(target, server));
    reply->setReadBufferSize(READ_BUFFER_BYTES);
    connect(reply, &QNetworkReply::requestSent, this, [this] {
      connectTimer.stop();
      idleTimer.start(idleMilliseconds);
    });
    // Any byte of the answer, headers included, restarts the idle time.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
      RestartIdleTime();
      NoteAnswer();
    });
    connect(reply, &QNetworkReply::readyRead, this, [this] {
      RestartIdleTime();
      ScheduleDelivery();
    });
    connect(reply, &QNetworkReply::finished, this, [this] { ScheduleDelivery(); });
  }

  // A finished redirect: the page is asked for where it points, with a new connection limit,
  // or the binding ends.
  void FollowRedirect() {
    QUrl target;
    QHostAddress server;
    const HRESULT result = RedirectTarget(*reply, asked, ++redirects, &target, &server);
    if (FAILED(result)) {
      stream->End(result);
      Stop(result);
      return;
    }
    GLIMLINE_TRACE(TraceChannel::Urlmon, "pull %s: redirected to %s", TracedAddress(address).constData(),
                   TracedAddress(target).constData());
    DropReply();
    idleTimer.stop();
    connectTimer.start(connectMilliseconds);
    Request(target, server);
  }

  // The server answered: a reply with a status came.
  void NoteAnswer() {
    if (answered || !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) return;
    answered = true;
    NoteAttempt(address, AttemptEnd::Answered, started);
  }

  void RestartIdleTime() {
    if (idleTimer.isActive()) idleTimer.start(idleMilliseconds);
  }

  // The request's end: its connection is closed and its manager has room again.
  void EndRequest() {
    connectTimer.stop();
    idleTimer.stop();
    totalTimer.stop();
    DropReply();
  }

  void DropReply() {
    if (!reply) return;
    reply->disconnect(this);
    reply->abort();
    delete reply;
    reply = nullptr;
    host.managers.Return(*manager);
  }

  // Coalesces the reply's signals into one delivery per turn of the event loop, so that a
  // body that came in together with the end of the transfer makes one notification.
  void ScheduleDelivery() {
    if (inCallback) {
      deliverAfterCallback = true;
      return;
    }
    if (deliveryPosted) return;
    deliveryPosted = true;
    QMetaObject::invokeMethod(
        this, [this] { Deliver(); }, Qt::QueuedConnection);
  }

  void Deliver() {
    deliveryPosted = false;
    if (inCallback) {
      deliverAfterCallback = true;
      return;
    }
    if (stopped) return;
    if (timedOut) {
      stream->End(INET_E_CONNECTION_TIMEOUT);
      Stop(INET_E_CONNECTION_TIMEOUT);
      return;
    }
    if (!reply) return;
    if (IsRedirect(*reply)) {
      reply->readAll();  // not the page
      if (reply->isFinished()) FollowRedirect();
      return;
    }

    // An error page is read and dropped: the binding delivers no data for it.
    const QByteArray bytes = reply->readAll();
    if (!HasErrorStatus(*reply)) {
      stream->Append(bytes);
      received += static_cast<quint64>(bytes.size());
    }

    if (reply->isFinished()) {
      const HRESULT result = ResultOf(*reply, received);
      if (SUCCEEDED(result)) {
        stream->End(S_FALSE);
        Notify(BSCF_LASTDATANOTIFICATION | (firstNotification ? BSCF_FIRSTDATANOTIFICATION : 0));
      } else {
        stream->End(result);
      }
      if (!stopped) Stop(result);
    } else if (!bytes.isEmpty() && !HasErrorStatus(*reply) && !BodyIsIn()) {
      Notify(firstNotification ? BSCF_FIRSTDATANOTIFICATION : BSCF_INTERMEDIATEDATANOTIFICATION);
      if (!stopped && stream->Unread() > UNREAD_LIMIT) {
        stream->End(E_ABORT);
        Stop(E_ABORT);
      }
    }
  }

  // Once the announced length is in, the end of the transfer follows at once: its
  // notification then brings these bytes too, with both flags when they came at once.
  bool BodyIsIn() const {
    quint64 length = 0;
    return AnnouncedLength(*reply, &length) && received >= length;
  }

  void Notify(DWORD flags) {
    FORMATETC format{};
    format.dwAspect = 1;
    format.lindex = -1;
    format.tymed = TYMED_ISTREAM;
    STGMEDIUM medium{};
    medium.tymed = TYMED_ISTREAM;
    medium.pstm = stream;
    // The callback may release the medium's stream; a reference it did not release by the
    // end of the call is released here, so that no notification leaks the stream.
    const ULONG handedOut = stream->AddRef();
    firstNotification = false;
    const DWORD total = static_cast<DWORD>(std::min<quint64>(received, std::numeric_limits<DWORD>::max()));

    inCallback = true;
    callback->OnDataAvailable(flags, total, &format, &medium);
    inCallback = false;
    if (stream->References() >= handedOut) stream->Release();

    stream->DropConsumed();
    if (deliverAfterCallback) {
      deliverAfterCallback = false;
      ScheduleDelivery();
    }
  }

  void Stop(HRESULT result) {
    GLIMLINE_TRACE(
        TraceChannel::Urlmon, "pull %s: ended with 0x%08X after %lld ms, %llu bytes",
        TracedAddress(address).constData(), static_cast<unsigned>(result),
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(ServerReachLog::Clock::now() - started).count()),
        static_cast<unsigned long long>(received));
    stopped = true;
    if (reply) NoteAnswer();
    if (!answered) NoteAttempt(address, EndOfAttempt(false, result), started);
    EndRequest();
    inCallback = true;
    callback->OnStopBinding(result, nullptr);
    inCallback = false;
    callback->Release();
    deleteLater();
  }

  BindingHost& host;
  const QUrl address;
  QUrl asked;  // the address of the request in flight: the binding's, or a redirect's
  const ServerReachLog::Clock::time_point started = ServerReachLog::Clock::now();
  IBindStatusCallback* const callback;
  ByteStream* const stream;
  QNetworkAccessManager* manager = nullptr;
  QNetworkReply* reply = nullptr;
  QTimer connectTimer;
  QTimer idleTimer;
  QTimer totalTimer;
  int connectMilliseconds = 0;
  int idleMilliseconds = 0;
  quint64 received = 0;
  int redirects = 0;
  bool firstNotification = true;
  bool inCallback = false;
  bool deliveryPosted = false;
  bool deliverAfterCallback = false;
  bool timedOut = false;
  bool answered = false;
  bool stopped = false;
};

BindingHost::~BindingHost() {
  while (!bindings.empty()) delete *bindings.begin();
}

}  // namespace

HRESULT URLOpenPullStreamW(LPUNKNOWN, LPCWSTR url, DWORD, IBindStatusCallback* callback) {
  if (!callback) return E_INVALIDARG;
  QUrl address;
  const HRESULT checked = CheckAddress(url, &address);
  if (FAILED(checked)) return checked;
  BindingHost& host = ThisThreadsHost();
  std::vector<Binding*> earlier;
  for (Binding* binding : host.bindings)
    if (binding->Callback() == callback && binding->Running()) earlier.push_back(binding);
  for (Binding* binding : earlier) binding->Abandon();
  new Binding(host, address, callback);
  return S_OK;
}
