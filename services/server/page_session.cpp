/*
 * Serves one HTTP connection as a chain of asynchronous steps: a head is read, then its body if
 * there is one, an answer is chosen and written, and the chain either returns to reading or
 * closes. Each pending operation holds a shared pointer to the session, which keeps it alive until
 * the operation completes. The method, target, keepAlive flag, body and fault plan of the current
 * request are members shared by these steps. That works because the next head is read only once
 * the current answer is finished. Deadlines are reset at each stage.
 */
#include "page_session.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "request_guards.h"
#include "service_routes.h"
#include "trace/trace.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using std::chrono::milliseconds;

namespace {

// The longest a held answer goes without checking on its client. A delay of 250 ms is waited as
// about 100, 100 and 50 ms.
constexpr milliseconds CLIENT_CHECK_PERIOD{100};
constexpr auto HANG_LIMIT = std::chrono::hours(24 * 365);  // a hang ends with the server or its client
// What the buffer of a connection holds at most: one request's head and body, with room to
// spare for the start of a pipelined one.
constexpr std::size_t BUFFER_LIMIT = HEADER_BYTES_LIMIT + REQUEST_BODY_LIMIT + 4096;

// Exactly `size` bytes of markup comments that carry none of the services' markers.
std::string MakeFiller(long size) {
  static const std::string line = "<!-- ................................................... -->\r\n";
  std::string filler;
  filler.reserve(size);
  while (static_cast<long>(filler.size()) < size) filler += line;
  // The loop adds whole lines and may overshoot, so the cut makes the length exact. A size of 0
  // gives an empty string, which AnswerPage relies on when only one of its two fillers is wanted.
  filler.resize(size);
  return filler;
}

ServicePage MakeErrorPage(int status) {
  ServicePage page;
  page.status = status;
  page.contentType = "text/html";
  page.body = "<html><body><h1>Error " + std::to_string(status) + "</h1></body></html>\r\n";
  return page;
}

// Text from a request as the trace shows it: short, and escaped like the log.
std::string Traced(std::string_view text) { return EscapeForLog(text.substr(0, 200)); }

}  // namespace

PageSession::PageSession(asio::ip::tcp::socket socket, PageServerShared& shared)
    : stream(std::move(socket)), buffer(BUFFER_LIMIT), shared(shared), timer(stream.get_executor()) {
  // Set here as well as in ReadHeader, so that WaitingSince has a value before the dispatched
  // first read runs.
  waitingSince = std::chrono::steady_clock::now();
}

// Needs a session already owned by a shared pointer, because shared_from_this throws otherwise;
// the constructor therefore cannot start the reading itself.
void PageSession::Start() {
  asio::dispatch(stream.get_executor(), [self = shared_from_this()] { self->ReadHeader(); });
}

// Posted rather than run in place, so a handler that calls it finishes before the socket goes.
// Closing makes pending reads and writes fail, and their handlers may call Close again; the errors
// of a second closing are ignored.
void PageSession::Close() {
  asio::post(stream.get_executor(), [self = shared_from_this()] {
    beast::error_code ignored;
    self->timer.cancel();
    self->stream.socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    self->stream.socket().close(ignored);
  });
}

// A request's head must have come whole within the header deadline of the connection's
// beginning to wait for it, and within the header bounds.
void PageSession::ReadHeader() {
  answering = false;
  waitingSince = std::chrono::steady_clock::now();
  // A parser takes one message only, so every request gets a new one. The buffer is kept, as it
  // may already hold the start of a pipelined request.
  parser.emplace();
  parser->header_limit(HEADER_BYTES_LIMIT);
  parser->body_limit(REQUEST_BODY_LIMIT);
  stream.expires_after(HEADER_DEADLINE);
  http::async_read_header(stream, buffer, *parser,
                          [self = shared_from_this()](beast::error_code error, std::size_t) { self->OnHeader(error); });
}

void PageSession::OnHeader(beast::error_code error) {
  if (error == http::error::header_limit) return Refuse(431, "Request Header Fields Too Large");
  // A Content-Length above the limit fails while the head is parsed. A chunked body announces no
  // length, so it is caught in OnBody.
  if (error == http::error::body_limit) return Refuse(413, "Payload Too Large");
  if (error) {
    // A deadline passed, the client left or sent what is no HTTP request: the connection ends.
    if (error != http::error::end_of_stream && error != beast::error::timeout && error != asio::error::eof &&
        error != asio::error::operation_aborted && error != asio::error::connection_reset)
      return Refuse(400, "Bad Request");
    return Close();
  }
  const auto& fields = parser->get().base();
  // Counts field lines, so a name sent three times counts three times. Exactly HEADER_COUNT_LIMIT
  // fields still pass.
  if (static_cast<std::size_t>(std::distance(fields.begin(), fields.end())) > HEADER_COUNT_LIMIT)
    return Refuse(431, "Request Header Fields Too Large");
  // A request without a body is complete with its head; reading on would wait for bytes that never
  // come.
  if (parser->is_done()) return Answer();
  // The body gets a deadline of its own, whatever time the head took.
  stream.expires_after(BODY_DEADLINE);
  http::async_read(stream, buffer, *parser,
                   [self = shared_from_this()](beast::error_code error, std::size_t) { self->OnBody(error); });
}

void PageSession::OnBody(beast::error_code error) {
  if (error == http::error::body_limit) return Refuse(413, "Payload Too Large");
  if (error) return Close();
  Answer();
}

// Answers a request that cannot be read whole, and closes the connection.
void PageSession::Refuse(unsigned status, const std::string& text) {
  GLIMLINE_TRACE(TraceChannel::Services, "refused a request: %u %s", status, text.c_str());
  answering = true;
  // The message may be only partly parsed, so the log line shows dashes instead of its method and
  // target.
  method = "-";
  target = "-";
  // The connection must end here: the unread rest of the request would otherwise be parsed as the
  // next one. The version 11 below is Beast's form of HTTP/1.1.
  keepAlive = false;
  Response response{static_cast<http::status>(status), 11};
  response.set(http::field::content_type, "text/plain");
  response.body() = text + "\n";
  Send(std::move(response), true);
}

void PageSession::Answer() {
  answering = true;
  // The read deadline must not run on while the answer is prepared or delayed; the writes set
  // their own.
  stream.expires_never();
  const auto& message = parser->get();
  std::vector<std::pair<std::string, std::string>> headers;
  for (const auto& field : message.base()) headers.emplace_back(field.name_string(), field.value());
  const PageRequest request =
      MakePageRequest(std::string(message.method_string()), std::string(message.target()), std::move(headers));
  // Kept in members because a delayed answer is logged and finished after this function and its
  // local request are gone.
  method = request.method;
  target = request.target;
  keepAlive = message.keep_alive();
  const auto text = [&](http::status status, const std::string& content) {
    Response response{status, message.version()};
    response.set(http::field::content_type, "text/plain");
    response.body() = content;
    Send(std::move(response), !keepAlive);
  };
  // With position 0, rfind can match only at the start, so "/x/_control/reset" is no control path.
  // The path is already percent-decoded, so an encoded spelling of the prefix counts as well.
  const bool control = request.path.rfind("/_control/", 0) == 0;
  // Comes before the other checks, so a request under a foreign name gets the same 421 for any
  // path.
  if (!IsOwnHost(HeaderValue(request, "Host"), shared.port)) {
    GLIMLINE_TRACE(TraceChannel::Services, "refused %s for host \"%s\"", Traced(request.path).c_str(),
                   Traced(HeaderValue(request, "Host")).c_str());
    return text(http::status::misdirected_request,
                "Misdirected Request: this is 127.0.0.1:" + std::to_string(shared.port) + "\n");
  }
  // Without control, a control path is like any other unknown path, whatever the method.
  if (control && !shared.options.control) return text(http::status::not_found, "Not Found\n");
  // Control paths have the stricter test: an address typed by a person (Sec-Fetch-Site "none") may
  // read a page but may not change faults.
  if (control ? IsFromBrowser(request) : IsFromWebPage(request)) {
    GLIMLINE_TRACE(TraceChannel::Services, "refused %s from a web page", Traced(request.path).c_str());
    return text(http::status::forbidden, "Forbidden: requests from web pages are refused\n");
  }
  if (control) {
    // Answers 404 rather than 405, the same reply as when control is switched off.
    if (request.method != "POST") return text(http::status::not_found, "Not Found\n");
    return AnswerControl(request);
  }
  if (request.method != "GET" && request.method != "HEAD")
    return text(http::status::method_not_allowed, "Method Not Allowed\n");
  // Answered before requestSeen and the fault plan come into play, so status requests are neither
  // reported nor disturbed by faults.
  if (request.path == "/_status") {
    Response response{http::status::ok, message.version()};
    response.set(http::field::content_type, "application/json");
    response.set(http::field::cache_control, "no-cache");
    response.body() = shared.options.content->DescribeStatus(Now());
    return Send(std::move(response), !keepAlive);
  }
  AnswerPage(request);
}

void PageSession::AnswerPage(const PageRequest& request) {
  if (shared.options.requestSeen) shared.options.requestSeen(request.target);
  ServicePage page =
      AnswerRequest(PageContext{*shared.options.content, Now(), shared.options.storyEndSentence}, request);
  // The plan is fixed once, before any delay; changing the fault table meanwhile does not alter
  // this answer.
  plan = PlanFaults(shared.faults, request.target);
  const unsigned version = parser->get().version();
  const bool head = request.method == "HEAD";
  // Captures copies of what it needs from the request, which is gone if the answer is delayed. The
  // bare this is enough because it runs either at once or from HoldThen, whose timer handler owns
  // the session.
  auto respond = [this, page = std::move(page), version, head]() mutable {
    // Takes precedence over the other faults except the delay, which has already passed: nothing
    // is written or logged.
    if (plan.close) return Close();
    // Replaced before the filler is added, so the filler surrounds the error page too.
    if (plan.status != 0) page = MakeErrorPage(plan.status);
    if (plan.fillerBefore > 0 || plan.fillerAfter > 0)
      page.body = MakeFiller(plan.fillerBefore) + page.body + MakeFiller(plan.fillerAfter);
    Response response{static_cast<http::status>(page.status), version};
    response.set(http::field::content_type, page.contentType);
    response.set(http::field::cache_control, "no-cache");
    response.body() = std::move(page.body);
    response.prepare_payload();
    // Cleared only after prepare_payload has set Content-Length, so HEAD reports the length GET
    // would have.
    if (head) response.body().clear();
    // For the cut and hang points 0 is a real value, meaning right after the head, and a negative
    // one means none. HEAD has no body to spoil.
    if (!head && (plan.trickleBytesPerSecond > 0 || plan.cutAfterBytes >= 0 || plan.hangAfterBytes >= 0))
      return SendFaulty(std::move(response), plan);
    Send(std::move(response), !keepAlive);
  };
  if (plan.delayMs <= 0) return respond();
  HoldThen(std::chrono::steady_clock::now() + milliseconds(plan.delayMs), std::move(respond));
}

void PageSession::AnswerControl(const PageRequest& request) {
  const auto text = [&](http::status status, const std::string& content) {
    Response response{status, parser->get().version()};
    response.set(http::field::content_type, "text/plain");
    response.body() = content;
    Send(std::move(response), !keepAlive);
  };
  // The parameters come in the query or, as a form sends them, in the body.
  PageRequest form = request;
  const std::string& sent = parser->get().body();
  if (!sent.empty()) {
    // The leading "?" lets the request parser split and decode the body like a query.
    const PageRequest fromBody = MakePageRequest("", "?" + sent);
    // Appended after the address's own parameters, and ParamValue returns the first match, so the
    // address wins over the body.
    form.query.insert(form.query.end(), fromBody.query.begin(), fromBody.query.end());
  }
  const std::string command = request.path.substr(std::string_view("/_control/").size());
  if (command == "fault") {
    Fault fault;
    std::string error;
    if (!MakeFault(ParamValue(form, "kind"), ParamValue(form, "value"), ParamValue(form, "path"), fault, error))
      return text(http::status::bad_request, error + "\n");
    if (!SetFault(shared.faults, fault))
      return text(http::status::bad_request, "the fault table is full (" + std::to_string(FAULT_LIMIT) + " faults)\n");
  } else if (command == "reset") {
    ClearFaults(shared.faults);
  } else if (command != "faults") {
    return text(http::status::not_found, "Not Found\n");
  }
  // Every accepted command, "faults" included, replies with the table as it stands afterwards.
  text(http::status::ok, DescribeFaults(shared.faults));
}

// Waits until `end`, or until the client leaves (then the connection ends): a client that gave
// up frees its connection.
void PageSession::HoldThen(std::chrono::steady_clock::time_point end, std::function<void()> then) {
  char byte = 0;
  // Peeking leaves the byte in the socket, so a pipelined request is not damaged, and MSG_DONTWAIT
  // keeps the event loop from blocking.
  const ssize_t peeked = recv(stream.socket().native_handle(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  // Zero means the client ended its sending side; EAGAIN only means it is quiet. The check
  // precedes the time test, so the continuation is skipped for a client that has left.
  if (peeked == 0 || (peeked < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) return Close();
  const auto now = std::chrono::steady_clock::now();
  if (now >= end) return then();
  timer.expires_after(std::min<std::chrono::steady_clock::duration>(end - now, CLIENT_CHECK_PERIOD));
  timer.async_wait([self = shared_from_this(), end, then = std::move(then)](beast::error_code error) mutable {
    // Close cancels the timer, which arrives here as an error; the continuation is then dropped
    // and the session released.
    if (!error) self->HoldThen(end, std::move(then));
  });
}

void PageSession::Send(Response response, bool closeAfter) {
  Log(response.result_int());
  response.keep_alive(!closeAfter);
  // A length set earlier is kept: recomputing it for a HEAD answer, whose body is already cleared,
  // would give 0.
  if (response.find(http::field::content_length) == response.end()) response.prepare_payload();
  // The write refers to the message until it completes, so the handler shares its ownership.
  auto message = std::make_shared<Response>(std::move(response));
  stream.expires_after(WRITE_DEADLINE);
  http::async_write(stream, *message,
                    [self = shared_from_this(), message, closeAfter](beast::error_code error, std::size_t) {
                      if (error) return self->Close();
                      self->Finish(closeAfter);
                    });
}

// The head at once, then the body as the plan says: in slices at the trickle rate, and only up
// to the cut or hang point, after which the connection is closed, or left waiting until the
// server stops or the client leaves and then closed. Lifting the hang fault does not end a
// response that hangs already.
void PageSession::SendFaulty(Response response, const FaultPlan& faults) {
  Log(response.result_int());
  plan = faults;
  // Content-Length was set for the whole body in AnswerPage and stays in the head, so a cut shows
  // to the client as a body shorter than announced.
  body = std::make_shared<const std::string>(std::move(response.body()));
  response.body().clear();
  auto head = std::make_shared<Response>(std::move(response));
  head->keep_alive(keepAlive);
  auto serializer = std::make_shared<http::response_serializer<http::string_body>>(*head);
  stream.expires_after(WRITE_DEADLINE);
  http::async_write_header(stream, *serializer,
                           [self = shared_from_this(), head, serializer](beast::error_code error, std::size_t) {
                             if (error) return self->Close();
                             self->SendBodyFrom(0);
                           });
}

void PageSession::SendBodyFrom(std::size_t offset) {
  std::size_t limit = body->size();
  // The nearer point wins: for a body of 1000 bytes, a cut at 300 and a hang at 500 give a limit
  // of 300.
  if (plan.cutAfterBytes >= 0) limit = std::min<std::size_t>(limit, plan.cutAfterBytes);
  if (plan.hangAfterBytes >= 0) limit = std::min<std::size_t>(limit, plan.hangAfterBytes);
  if (offset >= limit) {
    // A cut or hang point at or beyond the end has no effect: with 1000 bytes and a cut at 5000,
    // the answer finishes normally.
    if (offset >= body->size()) return Finish(!keepAlive);
    // When both points are equal the hang is chosen.
    const bool hangFirst =
        plan.hangAfterBytes >= 0 && (plan.cutAfterBytes < 0 || plan.hangAfterBytes <= plan.cutAfterBytes);
    if (!hangFirst) return Close();
    stream.expires_never();
    return HoldThen(std::chrono::steady_clock::now() + HANG_LIMIT, [this] { Close(); });
  }
  std::size_t slice = limit - offset;
  milliseconds pause{0};
  if (plan.trickleBytesPerSecond > 0) {
    // Ten slices a second, or one byte at a time for slower rates.
    slice = std::min<std::size_t>(slice, std::max(1L, plan.trickleBytesPerSecond / 10));
    // Computed from the actual slice. A rate of 1000 gives 100 bytes and 100 ms, a rate of 25
    // gives 2 bytes and 80 ms, and a rate of 5 gives 1 byte and 200 ms.
    pause = milliseconds(static_cast<long>(slice) * 1000 / plan.trickleBytesPerSecond);
  }
  // Renewed for each slice, so a slow trickle may last longer in total than WRITE_DEADLINE.
  stream.expires_after(WRITE_DEADLINE);
  asio::async_write(stream, asio::buffer(body->data() + offset, slice),
                    [self = shared_from_this(), offset, slice, pause](beast::error_code error, std::size_t) {
                      if (error) return self->Close();
                      const std::size_t next = offset + slice;
                      // No pause follows the last byte of the body, so the connection is free for
                      // its next request at once.
                      if (pause.count() == 0 || next >= self->body->size()) return self->SendBodyFrom(next);
                      self->HoldThen(std::chrono::steady_clock::now() + pause,
                                     [self, next] { self->SendBodyFrom(next); });
                    });
}

// The end of an answer: the next request of the connection is read, or the connection ends.
void PageSession::Finish(bool closeAfter) {
  if (closeAfter) {
    beast::error_code ignored;
    stream.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
    return Close();
  }
  ReadHeader();
}

void PageSession::Log(unsigned status) {
  if (shared.options.logRequests)
    std::fprintf(stderr, "%s %s %u\n", EscapeForLog(method).c_str(), EscapeForLog(target).c_str(), status);
}

// Seconds since the Unix epoch, for page content only. A configured clock replaces the system's,
// while delays and deadlines run on steady time regardless.
std::int64_t PageSession::Now() const {
  if (shared.options.clock) return shared.options.clock();
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}
