// The blocking download: the transfer runs on a worker thread with its own event loop
// and network manager while the calling thread simply waits for it, so nothing of the
// calling thread (timers, paints, other downloads) runs in the meantime.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QSocketNotifier>
#include <QTimer>

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "byte_stream.h"
#include "download_timeouts.h"
#include "http_request.h"
#include "urlmon/host.h"
#include "urlmon/urlmon.h"

namespace {

// The most of a body that is kept; reading stops there. Callers read a few kilobytes.
constexpr qsizetype BODY_LIMIT = 64 * 1024;

// How a stop reaches the fetch: a counter that AbortBlockingFetch raises and the fetch's loop
// watches, made at the first fetch and kept for the program's life (a signal handler may
// write to it at any moment, so it is never closed).
std::atomic<int> abortCounter{-1};

int AbortCounter() {
  static const int counter = [] {
    const int made = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    abortCounter = made;
    return made;
  }();
  return counter;
}

struct FetchResult {
  HRESULT result = E_FAIL;
  QByteArray body;
};

// Runs on the worker thread: the whole transfer, ended when the deadline passes or a stop
// comes.
FetchResult Fetch(const QUrl& address, const QElapsedTimer& clock, int deadlineMilliseconds) {
  QNetworkAccessManager manager;
  QNetworkReply* reply = manager.get(MakeRequest(address));
  // Qt keeps no more of the body than the binding would keep.
  reply->setReadBufferSize(BODY_LIMIT);
  QEventLoop loop;
  QByteArray body;
  bool timedOut = false;
  bool bodyFull = false;
  QTimer timer;
  timer.setSingleShot(true);
  timer.setTimerType(Qt::PreciseTimer);  // a coarse timer may fire 5% early
  QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
    timedOut = true;
    loop.quit();
  });
  QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
    body += reply->read(BODY_LIMIT - body.size());
    if (body.size() < BODY_LIMIT) return;
    bodyFull = true;
    loop.quit();
  });
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  bool aborted = false;
  std::unique_ptr<QSocketNotifier> stop;
  if (const int counter = AbortCounter(); counter >= 0) {
    stop = std::make_unique<QSocketNotifier>(counter, QSocketNotifier::Read);
    QObject::connect(stop.get(), &QSocketNotifier::activated, &loop, [&] {
      aborted = true;
      loop.quit();
    });
  }
  timer.start(static_cast<int>(std::max<qint64>(0, deadlineMilliseconds - clock.elapsed())));
  if (!reply->isFinished()) loop.exec();

  FetchResult fetched;
  if (!aborted && !timedOut && !bodyFull) {
    body += reply->read(BODY_LIMIT - body.size());
    bodyFull = body.size() == BODY_LIMIT && reply->bytesAvailable() > 0;
  }
  if (aborted) {
    fetched.result = E_ABORT;
  } else if (timedOut) {
    fetched.result = INET_E_CONNECTION_TIMEOUT;
  } else if (bodyFull && !HasErrorStatus(*reply)) {
    fetched.result = S_OK;  // the rest of the body is not wanted
  } else {
    fetched.result = ResultOf(*reply, static_cast<quint64>(body.size()));
  }
  reply->disconnect(&loop);
  reply->abort();
  delete reply;
  if (SUCCEEDED(fetched.result)) fetched.body = body;
  return fetched;
}

}  // namespace

HRESULT URLOpenBlockingStreamW(LPUNKNOWN, LPCWSTR url, IStream** stream, DWORD, IBindStatusCallback*) {
  if (!stream) return E_INVALIDARG;
  *stream = nullptr;
  QUrl address;
  const HRESULT checked = CheckAddress(url, &address);
  if (FAILED(checked)) return checked;

  QElapsedTimer clock;
  clock.start();
  // A stop that came while no fetch waited is not for this one.
  std::uint64_t stale = 0;
  if (AbortCounter() >= 0 && read(AbortCounter(), &stale, sizeof stale) < 0) stale = 0;
  FetchResult fetched;
  const int deadline = CurrentDownloadTimeouts().blockingTotal;
  std::thread worker([&] { fetched = Fetch(address, clock, deadline); });
  worker.join();
  if (FAILED(fetched.result)) return fetched.result;

  ByteStream* body = ByteStream::Create();
  body->Append(fetched.body);
  body->End(S_FALSE);
  *stream = body;
  return S_OK;
}

void AbortBlockingFetch() {
  const std::uint64_t one = 1;
  if (const int counter = abortCounter; counter >= 0 && write(counter, &one, sizeof one) < 0) return;
}
