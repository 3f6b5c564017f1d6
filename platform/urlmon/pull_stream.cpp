// The asynchronous pull download. Each thread that starts one gets, on first use, a
// network manager of its own; every binding lives on that thread and calls its callback
// only from that thread's event loop, never inside URLOpenPullStreamW.
#include <QNetworkAccessManager>
#include <QObject>
#include <QThreadStorage>

#include <algorithm>
#include <limits>
#include <set>

#include "byte_stream.h"
#include "http_request.h"
#include "ole32/host.h"
#include "urlmon/urlmon.h"

namespace {

class Binding;

// One thread's downloads. Destroyed when its thread ends (for the main thread: with the
// application object); bindings still running are then dropped without calling their
// callbacks, whose code may already be gone.
struct BindingHost {
  QNetworkAccessManager manager;
  std::set<Binding*> bindings;
  ~BindingHost();
};

QThreadStorage<BindingHost*> bindingHosts;

// A callback that leaves this much unread has stopped reading: its binding is ended rather
// than keeping an endless page in memory.
constexpr qsizetype UNREAD_LIMIT = 1024 * 1024;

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
// OnStopBinding. Holds a reference on the callback until then.
class Binding : public QObject {
 public:
  Binding(BindingHost& host, const QUrl& address, IBindStatusCallback* callback)
      : host(host), address(address), callback(callback), stream(ByteStream::Create()) {
    callback->AddRef();
    host.bindings.insert(this);
    QMetaObject::invokeMethod(
        this, [this] { Start(); }, Qt::QueuedConnection);
  }

  ~Binding() override {
    host.bindings.erase(this);
    if (reply) {
      reply->disconnect(this);
      reply->abort();
      delete reply;
    }
    stream->Release();
  }

 private:
  void Start() {
    inCallback = true;
    callback->OnStartBinding(0, nullptr);
    DWORD bindFlags = 0;
    BINDINFO bindInfo{};
    bindInfo.cbSize = sizeof(BINDINFO);
    callback->GetBindInfo(&bindFlags, &bindInfo);
    inCallback = false;

    reply = host.manager.get(MakeRequest(address));
    connect(reply, &QNetworkReply::readyRead, this, [this] { ScheduleDelivery(); });
    connect(reply, &QNetworkReply::finished, this, [this] { ScheduleDelivery(); });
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
    if (!reply || stopped) return;

    // An error page is read and dropped: the binding delivers no data for it.
    const QByteArray bytes = reply->readAll();
    if (!HasErrorStatus(*reply)) {
      stream->Append(bytes);
      received += static_cast<quint64>(bytes.size());
    }

    if (stream->Unread() > UNREAD_LIMIT) {
      stream->End(E_ABORT);
      Stop(E_ABORT);
    } else if (reply->isFinished()) {
      const HRESULT result = ResultOf(*reply, received);
      if (SUCCEEDED(result)) {
        stream->End(S_FALSE);
        Notify(BSCF_LASTDATANOTIFICATION | (firstNotification ? BSCF_FIRSTDATANOTIFICATION : 0));
      } else {
        stream->End(result);
      }
      Stop(result);
    } else if (!bytes.isEmpty() && !HasErrorStatus(*reply) && !BodyIsIn()) {
      Notify(firstNotification ? BSCF_FIRSTDATANOTIFICATION : BSCF_INTERMEDIATEDATANOTIFICATION);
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
    stopped = true;
    inCallback = true;
    callback->OnStopBinding(result, nullptr);
    inCallback = false;
    callback->Release();
    deleteLater();
  }

  BindingHost& host;
  const QUrl address;
  IBindStatusCallback* const callback;
  ByteStream* const stream;
  QNetworkReply* reply = nullptr;
  quint64 received = 0;
  bool firstNotification = true;
  bool inCallback = false;
  bool deliveryPosted = false;
  bool deliverAfterCallback = false;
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
  new Binding(ThisThreadsHost(), address, callback);
  return S_OK;
}
