// The blocking download: the transfer runs on a worker thread with its own event loop
// and network manager while the calling thread simply waits for it, so nothing of the
// calling thread (timers, paints, other downloads) runs in the meantime.
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QTimer>

#include <atomic>
#include <thread>

#include "byte_stream.h"
#include "http_request.h"
#include "urlmon/host.h"
#include "urlmon/urlmon.h"

namespace {

std::atomic<int> blockingTimeout{15000};

struct FetchResult {
  HRESULT result = E_FAIL;
  QByteArray body;
};

// Runs on the worker thread: the whole transfer, bounded by the time-out.
FetchResult Fetch(const QUrl& address, int timeoutMilliseconds) {
  QNetworkAccessManager manager;
  QNetworkReply* reply = manager.get(MakeRequest(address));
  QEventLoop loop;
  bool timedOut = false;
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
    timedOut = true;
    reply->abort();
  });
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  timer.start(timeoutMilliseconds);
  if (!reply->isFinished()) loop.exec();

  FetchResult fetched;
  const QByteArray body = reply->readAll();
  fetched.result = timedOut ? INET_E_CONNECTION_TIMEOUT : ResultOf(*reply, static_cast<quint64>(body.size()));
  if (SUCCEEDED(fetched.result)) fetched.body = body;
  delete reply;
  return fetched;
}

}  // namespace

HRESULT URLOpenBlockingStreamW(LPUNKNOWN, LPCWSTR url, IStream** stream, DWORD, IBindStatusCallback*) {
  if (!stream) return E_INVALIDARG;
  *stream = nullptr;
  QUrl address;
  const HRESULT checked = CheckAddress(url, &address);
  if (FAILED(checked)) return checked;

  FetchResult fetched;
  const int timeoutMilliseconds = blockingTimeout.load();
  std::thread worker([&] { fetched = Fetch(address, timeoutMilliseconds); });
  worker.join();
  if (FAILED(fetched.result)) return fetched.result;

  ByteStream* body = ByteStream::Create();
  body->Append(fetched.body);
  body->End(S_FALSE);
  *stream = body;
  return S_OK;
}

void SetBlockingStreamTimeout(int milliseconds) { blockingTimeout.store(milliseconds); }
