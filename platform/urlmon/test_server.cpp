/*
 * Gives the download tests a local HTTP server with good, slow, broken and endless pages, plus
 * helpers for unreachable ports, memory growth and recording callbacks. A request first meets the
 * pre-routing handler, which answers every path with the current fault if one is set; otherwise
 * the route for its path answers. The fault is shared between the test's thread and the server's
 * workers under faultLock, and Heal wakes workers that wait on it. The recording callback keeps
 * the notifications in the order they came, so tests can check the whole sequence afterwards.
 */
#include "test_server.h"

#include <QTcpServer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>

namespace {

void Pause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// With a pause of 10 ms after each, the 40 pieces take at least 400 ms, long enough for a client
// to see them arrive separately.
constexpr int chunkCount = 40;
// Enough to answer many hung requests at once and still serve a new one.
constexpr int serverThreads = 48;

// Every piece has the same length.
std::string ChunkText(int index) { return "chunk " + std::to_string(100 + index) + " of the page;"; }

}  // namespace

std::string TestServer::SmallPage() { return "<wml>Last: 12.34 Chg: +0.56</wml>"; }

// The alphabet repeats every 26 bytes, which does not divide a 4096-byte block, so a lost or
// swapped block shows as a break in the letters.
std::string TestServer::LargePage() {
  std::string page(50 * 1024, ' ');
  for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<char>('a' + i % 26);
  return page;
}

std::string TestServer::BigPage() {
  std::string page(2 * 1024 * 1024, ' ');
  for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<char>('A' + i % 26);
  return page;
}

std::string TestServer::ChunkedPage() {
  std::string page;
  for (int i = 0; i < chunkCount; ++i) page += ChunkText(i);
  return page;
}

TestServer::TestServer() {
  // The server takes ownership of the pool and deletes it.
  server.new_task_queue = [] { return new httplib::ThreadPool(serverThreads); };
  server.set_pre_routing_handler([this](const httplib::Request&, httplib::Response& res) {
    ServerFault current;
    {
      // The fault is copied and the lock released before answering, because AnswerWithFault may
      // wait on the same lock through WaitWhileFaulty, and holding it here would also block Heal.
      std::lock_guard guard(faultLock);
      current = fault;
    }
    if (current == ServerFault::None) return httplib::Server::HandlerResponse::Unhandled;
    AnswerWithFault(current, res);
    return httplib::Server::HandlerResponse::Handled;
  });
  server.Get("/small",
             [](const httplib::Request&, httplib::Response& res) { res.set_content(SmallPage(), "text/plain"); });
  server.Get("/large",
             [](const httplib::Request&, httplib::Response& res) { res.set_content(LargePage(), "text/plain"); });
  server.Get("/chunks", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
      for (int i = 0; i < chunkCount; ++i) {
        const std::string chunk = ChunkText(i);
        // A failed write means the client has gone; returning false gives up the rest.
        if (!sink.write(chunk.data(), chunk.size())) return false;
        Pause(10);
      }
      // Sends the final chunk that marks the body as complete. Without it the client would see a
      // broken transfer.
      sink.done();
      return true;
    });
  });
  // The same page with its length announced, written piece by piece with pauses.
  server.Get("/pieces", [](const httplib::Request&, httplib::Response& res) {
    // The provider is called again with a growing offset until the announced length is written.
    // Each piece is 22 bytes, so offset 44 selects piece 2; this relies on all pieces being
    // equally long.
    res.set_content_provider(ChunkedPage().size(), "text/plain", [](size_t offset, size_t, httplib::DataSink& sink) {
      const std::string piece = ChunkText(static_cast<int>(offset / ChunkText(0).size()));
      sink.write(piece.data(), piece.size());
      Pause(10);
      return true;
    });
  });
  server.Get("/headers", [](const httplib::Request& req, httplib::Response& res) {
    // Echoes two request headers, so the body tells the test what the client sent.
    res.set_content(req.get_header_value("Cache-Control") + "|" + req.get_header_value("Pragma"), "text/plain");
  });
  server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    res.set_content("no such page", "text/plain");
  });
  server.Get("/failing", [](const httplib::Request&, httplib::Response& res) {
    res.status = 500;
    res.set_content("server error", "text/plain");
  });
  // Announces 10,000 bytes, sends 1,000 and drops the connection.
  server.Get("/reset", [](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(10000, "text/plain", [](size_t offset, size_t, httplib::DataSink& sink) {
      // The second call comes with offset 1000; refusing it ends the transfer short of the
      // announced length.
      if (offset > 0) return false;
      const std::string part(1000, 'x');
      sink.write(part.data(), part.size());
      Pause(50);
      return true;
    });
  });
  // Sends a few chunks and drops the connection without the final chunk.
  server.Get("/reset-chunked", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
      for (int i = 0; i < 3; ++i) {
        const std::string chunk = ChunkText(i);
        sink.write(chunk.data(), chunk.size());
        Pause(30);
      }
      return false;
    });
  });
  server.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
      // The offset counts the body bytes written so far, so a client that never hangs up gets just
      // over 64 MiB.
      if (offset > 64 * 1024 * 1024) return false;  // a safety stop for the test
      static const std::string block(64 * 1024, 'e');
      sink.write(block.data(), block.size());
      return true;
    });
  });
  server.Get("/redirect", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/small"); });
  server.Get("/redirect-loop",
             [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/redirect-loop"); });
  server.Get("/redirect-ftp",
             [](const httplib::Request&, httplib::Response& res) { res.set_redirect("ftp://127.0.0.1/small"); });
  // To the same page on another loopback port: /redirect-port?port=N.
  server.Get("/redirect-port", [](const httplib::Request& req, httplib::Response& res) {
    res.set_redirect("http://127.0.0.1:" + req.get_param_value("port") + "/small");
  });
  server.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
    Pause(300);
    res.set_content(SmallPage(), "text/plain");
  });
  // Never answers while the test runs.
  server.Get("/hang", [this](const httplib::Request&, httplib::Response& res) {
    // Sleeps in steps of 10 ms so that the destructor's release is noticed quickly, and gives up
    // after about 30 seconds.
    for (int waited = 0; waited < 30000 && !releaseHanging; waited += 10) Pause(10);
    res.set_content("late", "text/plain");
  });
  // One request per connection, so that stopping the server waits for no idle connection.
  server.set_keep_alive_max_count(1);
  // Binding comes before the thread starts, so the port is known to Address and the listening
  // thread only has to serve.
  port = server.bind_to_any_port("127.0.0.1");
  serverThread = std::thread([this] { server.listen_after_bind(); });
  // A stop before the server runs would be missed, and its thread never end.
  while (!server.is_running()) Pause(1);
}

TestServer::~TestServer() {
  // Both kinds of waiting handler are let go before the stop: /hang watches releaseHanging, the
  // faults watch for Heal. Otherwise the join would last until their waits ran out.
  releaseHanging = true;
  Heal();
  server.stop();
  serverThread.join();
}

// Does not wake waiting handlers. One already waiting goes on until its time is up or the fault is
// None.
void TestServer::SetFault(ServerFault chosen) {
  std::lock_guard guard(faultLock);
  fault = chosen;
}

void TestServer::Heal() {
  SetFault(ServerFault::None);
  faultEnded.notify_all();
}

// True when the whole time passed with a fault still set, false as soon as the server is healed.
// The condition is checked before sleeping, so a heal that came earlier is not missed.
bool TestServer::WaitWhileFaulty(int milliseconds) {
  std::unique_lock guard(faultLock);
  return !faultEnded.wait_for(guard, std::chrono::milliseconds(milliseconds),
                              [this] { return fault == ServerFault::None; });
}

void TestServer::AnswerWithFault(ServerFault current, httplib::Response& res) {
  constexpr int AN_HOUR = 3600 * 1000;
  // Shared, because the content providers run after this function has returned; those that need
  // the page hold their own reference.
  const auto page = std::make_shared<const std::string>(SmallPage());
  switch (current) {
    case ServerFault::None:
      break;
    case ServerFault::HangBeforeHeaders:
      // Blocks in the handler itself, so not even the status line goes out. After healing, the
      // request still gets the normal page.
      WaitWhileFaulty(AN_HOUR);
      res.set_content(*page, "text/plain");
      break;
    case ServerFault::HangAfterHeaders:
      // The headers announce the full length, then the body never comes. Healing ends the transfer
      // with an error, not with the page.
      res.set_content_provider(page->size(), "text/plain", [this](size_t, size_t, httplib::DataSink&) {
        WaitWhileFaulty(AN_HOUR);
        return false;
      });
      break;
    case ServerFault::Trickle:
      res.set_content_provider(page->size(), "text/plain",
                               [this, page](size_t offset, size_t, httplib::DataSink& sink) {
                                 // One byte a second, so the 33-byte page would take about 33
                                 // seconds although the connection is never idle for long. Healing
                                 // breaks it off.
                                 return WaitWhileFaulty(1000) && sink.write(page->data() + offset, 1);
                               });
      break;
    case ServerFault::ResetMidway:
      res.set_content_provider(page->size(), "text/plain", [page](size_t offset, size_t, httplib::DataSink& sink) {
        // Sends 16 of the 33 announced bytes, then refuses the second call, which breaks the
        // transfer.
        return offset == 0 && sink.write(page->data(), page->size() / 2);
      });
      break;
    case ServerFault::ServerError:
      res.status = 500;
      res.set_content("server error", "text/plain");
      break;
    case ServerFault::LargePage:
      res.set_content(BigPage(), "text/plain");
      break;
    case ServerFault::EndlessBody:
      res.set_chunked_content_provider("text/plain", [this](size_t, httplib::DataSink& sink) {
        static const std::string block(64 * 1024, 'e');
        // At most 64 KiB every 5 ms, which is about 12.5 MiB a second, until the client leaves or
        // the fault is healed.
        return WaitWhileFaulty(5) && sink.write(block.data(), block.size());
      });
      break;
  }
}

std::u16string TestServer::Address(const std::string& path) const {
  const std::string address = "http://127.0.0.1:" + std::to_string(port) + path;
  // Widens byte by byte, which is right only for ASCII paths.
  return std::u16string(address.begin(), address.end());
}

std::u16string ClosedPortAddress() {
  QTcpServer probe;
  // Port 0 lets the system pick a free port. Once the probe is closed nothing listens there, so
  // connections are refused as long as no other program takes the port.
  probe.listen(QHostAddress::LocalHost, 0);
  const std::string address = "http://127.0.0.1:" + std::to_string(probe.serverPort()) + "/small";
  probe.close();
  return std::u16string(address.begin(), address.end());
}

UnacceptingPort::UnacceptingPort() {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  listener = socket(AF_INET, SOCK_STREAM, 0);
  // A queue of one, taken by the first connection, which is never accepted.
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(listener, 0) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    return;
  // getsockname has replaced the requested port 0 with the one the system chose; the same address
  // then serves for the connect below.
  port = ntohs(address.sin_port);
  waiting = socket(AF_INET, SOCK_STREAM, 0);
  connect(waiting, reinterpret_cast<sockaddr*>(&address), size);
}

UnacceptingPort::~UnacceptingPort() {
  close(waiting);
  close(listener);
}

std::u16string UnacceptingPort::Address() const {
  const std::string address = "http://127.0.0.1:" + std::to_string(port) + "/small";
  return std::u16string(address.begin(), address.end());
}

namespace {

// The field name includes its colon, as in "VmRSS:". Lines with another name are skipped, and a
// missing field or unreadable number gives 0.
long StatusKilobytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string name;
  long value = 0;
  while (status >> name) {
    if (name == field) return status >> value ? value : 0;
    status.ignore(1 << 10, '\n');
  }
  return 0;
}

}  // namespace

MemoryPeak::MemoryPeak() {
  // The temporary stream is flushed and closed at the end of this statement, so the reset happens
  // before the baseline is read.
  std::ofstream("/proc/self/clear_refs") << "5";  // the high-water mark starts again from here
  baseline = StatusKilobytes("VmRSS:");
}

// Compares the peak since construction with the resident size at that time, so memory that was
// used and freed again still counts.
long MemoryPeak::GrowthKilobytes() const { return StatusKilobytes("VmHWM:") - baseline; }

int RecordingCallback::CountOf(BindEvent::Kind kind) const {
  int count = 0;
  for (const BindEvent& event : events) count += event.kind == kind;
  return count;
}

HRESULT RecordingCallback::QueryInterface(REFIID iid, void** object) {
  if (iid == IID_IUnknown || iid == IID_IBindStatusCallback) {
    *object = this;
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

ULONG RecordingCallback::AddRef() { return ++references; }
// Never deletes the object, which belongs to the test; the count only lets tests check that each
// reference taken was given back.
ULONG RecordingCallback::Release() { return --references; }

HRESULT RecordingCallback::OnStartBinding(DWORD, IBinding*) {
  events.push_back({BindEvent::Start});
  return S_OK;
}

HRESULT RecordingCallback::GetPriority(LONG*) { return E_NOTIMPL; }
HRESULT RecordingCallback::OnLowResource(DWORD) { return E_NOTIMPL; }
HRESULT RecordingCallback::OnProgress(ULONG, ULONG, ULONG, LPCWSTR) { return E_NOTIMPL; }

HRESULT RecordingCallback::OnStopBinding(HRESULT result, LPCWSTR) {
  events.push_back({BindEvent::Stop, 0, 0, result});
  return S_OK;
}

// Asks for an asynchronous binding whose data is pulled, which is why OnDataAvailable reads from
// the stream itself.
HRESULT RecordingCallback::GetBindInfo(DWORD* bindFlags, BINDINFO* bindInfo) {
  events.push_back({BindEvent::BindInfo});
  *bindFlags = BINDF_ASYNCHRONOUS | BINDF_PULLDATA;
  bindInfo->cbSize = 84;
  return S_OK;
}

// Reads until the stream has nothing more for now (or the limit is reached) and records
// the last read result in the event, after a read of 0 bytes such as a caller makes when
// it wants nothing more.
HRESULT RecordingCallback::OnDataAvailable(DWORD flags, DWORD size, FORMATETC*, STGMEDIUM* medium) {
  BindEvent event{BindEvent::Data, flags, size, S_OK};
  ULONG taken = 0;
  char chunk[4096];
  event.emptyRead = medium->pstm->Read(chunk, 0, &taken);
  // The limit holds for each notification, not for the whole body. With a limit of 5, one read
  // takes 5 bytes and the result stays S_OK; with 0 the loop is skipped and nothing is consumed.
  while (taken < readLimit) {
    ULONG read = 0;
    event.result = medium->pstm->Read(chunk, std::min<ULONG>(sizeof chunk, readLimit - taken), &read);
    // Without keepBody only the byte count grows, so an endless body does not add to the memory
    // being measured.
    if (keepBody) body.append(chunk, read);
    bytesRead += read;
    taken += read;
    // E_PENDING means no more for now and S_FALSE the end of the data; bytes that came with either
    // are already recorded above.
    if (event.result != S_OK) break;
  }
  events.push_back(event);
  medium->pstm->Release();
  return S_OK;
}

HRESULT RecordingCallback::OnObjectAvailable(REFIID, IUnknown*) { return E_NOTIMPL; }
