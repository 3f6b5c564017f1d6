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
#include "listener_owner.h"
#include "server_reach.h"
#include "trace/trace.h"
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
  bool answered = false;  // a reply with a status came
  QByteArray body;
};

// One request of a fetch, run until its reply is over, the body is full or the deadline passes.
struct Exchange {
  std::unique_ptr<QNetworkReply> reply;
  QByteArray body;  // nothing of a redirect's
  bool timedOut = false;
  bool aborted = false;  // a stop came
  bool bodyFull = false;

  ~Exchange() {
    if (reply) reply->abort();
  }
};

void Ask(QNetworkAccessManager& manager, const QUrl& target, const QHostAddress& server, const QElapsedTimer& clock,
         int deadlineMilliseconds, Exchange& exchange) {
  exchange.reply.reset(manager.get(MakeRequest(target, server)));
  QNetworkReply* reply = exchange.reply.get();
  // Qt keeps no more of the body than the binding would keep.
  reply->setReadBufferSize(BODY_LIMIT);
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  timer.setTimerType(Qt::PreciseTimer);  // a coarse timer may fire 5% early
  QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
    exchange.timedOut = true;
    loop.quit();
  });
  QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
    if (IsRedirect(*reply)) {
      reply->readAll();
      return;
    }
    exchange.body += reply->read(BODY_LIMIT - exchange.body.size());
    if (exchange.body.size() < BODY_LIMIT) return;
    exchange.bodyFull = true;
    loop.quit();
  });
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  std::unique_ptr<QSocketNotifier> stop;
  if (const int counter = AbortCounter(); counter >= 0) {
    stop = std::make_unique<QSocketNotifier>(counter, QSocketNotifier::Read);
    QObject::connect(stop.get(), &QSocketNotifier::activated, &loop, [&] {
      exchange.aborted = true;
      loop.quit();
    });
  }
  timer.start(static_cast<int>(std::max<qint64>(0, deadlineMilliseconds - clock.elapsed())));
  if (!reply->isFinished()) loop.exec();
  reply->disconnect(&loop);
  if (exchange.aborted || exchange.timedOut || exchange.bodyFull || IsRedirect(*reply)) return;
  exchange.body += reply->read(BODY_LIMIT - exchange.body.size());
  exchange.bodyFull = exchange.body.size() == BODY_LIMIT && reply->bytesAvailable() > 0;
}

// Runs on the worker thread: the whole transfer, redirects followed, ended when the deadline
// passes or a stop comes.
FetchResult Fetch(const QUrl& address, QHostAddress server, const QElapsedTimer& clock, int deadlineMilliseconds) {
  QNetworkAccessManager manager;
  FetchResult fetched;
  QUrl target = address;
  for (int redirects = 0;;) {
    Exchange exchange;
    Ask(manager, target, server, clock, deadlineMilliseconds, exchange);
    const QNetworkReply& reply = *exchange.reply;
    if (redirects == 0) fetched.answered = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    if (exchange.aborted) {
      fetched.result = E_ABORT;
    } else if (exchange.timedOut) {
      fetched.result = INET_E_CONNECTION_TIMEOUT;
    } else if (IsRedirect(reply) && reply.isFinished()) {
      fetched.result = RedirectTarget(reply, QUrl(target), ++redirects, &target, &server);
      if (SUCCEEDED(fetched.result)) {
        GLIMLINE_TRACE(TraceChannel::Urlmon, "fetch %s: redirected to %s", TracedAddress(address).constData(),
                       TracedAddress(target).constData());
        continue;
      }
    } else if (exchange.bodyFull && !HasErrorStatus(reply)) {
      fetched.result = S_OK;  // the rest of the body is not wanted
    } else {
      fetched.result = ResultOf(reply, static_cast<quint64>(exchange.body.size()));
    }
    if (SUCCEEDED(fetched.result)) fetched.body = exchange.body;
    return fetched;
  }
}

}  // namespace

HRESULT URLOpenBlockingStreamW(LPUNKNOWN, LPCWSTR url, IStream** stream, DWORD, IBindStatusCallback*) {
  if (!stream) return E_INVALIDARG;
  *stream = nullptr;
  QUrl address;
  const HRESULT checked = CheckAddress(url, &address);
  if (FAILED(checked)) return checked;

  const auto started = ServerReachLog::Clock::now();
  QHostAddress server;
  if (const HRESULT owner = CheckListenerOwner(address, &server); FAILED(owner)) {
    NoteAttempt(address, EndOfAttempt(false, owner), started);
    return owner;
  }
  QElapsedTimer clock;
  clock.start();
  // A stop that came while no fetch waited is not for this one.
  std::uint64_t stale = 0;
  if (AbortCounter() >= 0 && read(AbortCounter(), &stale, sizeof stale) < 0) stale = 0;
  FetchResult fetched;
  const int deadline = CurrentDownloadTimeouts().blockingTotal;
  GLIMLINE_TRACE(TraceChannel::Urlmon, "fetch %s: started", TracedAddress(address).constData());
  std::thread worker([&] { fetched = Fetch(address, server, clock, deadline); });
  worker.join();
  GLIMLINE_TRACE(TraceChannel::Urlmon, "fetch %s: ended with 0x%08X after %lld ms, %lld bytes",
                 TracedAddress(address).constData(), static_cast<unsigned>(fetched.result),
                 static_cast<long long>(clock.elapsed()), static_cast<long long>(fetched.body.size()));
  NoteAttempt(address, EndOfAttempt(fetched.answered, fetched.result), started);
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
