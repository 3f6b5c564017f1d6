#include "test_server.h"

#include <QTcpServer>

#include <chrono>

namespace {

void Pause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

constexpr int chunkCount = 40;

// Every piece has the same length.
std::string ChunkText(int index) { return "chunk " + std::to_string(100 + index) + " of the page;"; }

}  // namespace

std::string TestServer::SmallPage() { return "<wml>Last: 12.34 Chg: +0.56</wml>"; }

std::string TestServer::LargePage() {
  std::string page(50 * 1024, ' ');
  for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<char>('a' + i % 26);
  return page;
}

std::string TestServer::ChunkedPage() {
  std::string page;
  for (int i = 0; i < chunkCount; ++i) page += ChunkText(i);
  return page;
}

TestServer::TestServer() {
  server.Get("/small",
             [](const httplib::Request&, httplib::Response& res) { res.set_content(SmallPage(), "text/plain"); });
  server.Get("/large",
             [](const httplib::Request&, httplib::Response& res) { res.set_content(LargePage(), "text/plain"); });
  server.Get("/chunks", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
      for (int i = 0; i < chunkCount; ++i) {
        const std::string chunk = ChunkText(i);
        if (!sink.write(chunk.data(), chunk.size())) return false;
        Pause(10);
      }
      sink.done();
      return true;
    });
  });
  // The same page with its length announced, written piece by piece with pauses.
  server.Get("/pieces", [](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(ChunkedPage().size(), "text/plain", [](size_t offset, size_t, httplib::DataSink& sink) {
      const std::string piece = ChunkText(static_cast<int>(offset / ChunkText(0).size()));
      sink.write(piece.data(), piece.size());
      Pause(10);
      return true;
    });
  });
  server.Get("/headers", [](const httplib::Request& req, httplib::Response& res) {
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
  server.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
    Pause(300);
    res.set_content(SmallPage(), "text/plain");
  });
  // Never answers while the test runs.
  server.Get("/hang", [this](const httplib::Request&, httplib::Response& res) {
    for (int waited = 0; waited < 30000 && !releaseHanging; waited += 10) Pause(10);
    res.set_content("late", "text/plain");
  });
  // One request per connection, so that stopping the server waits for no idle connection.
  server.set_keep_alive_max_count(1);
  port = server.bind_to_any_port("127.0.0.1");
  serverThread = std::thread([this] { server.listen_after_bind(); });
}

TestServer::~TestServer() {
  releaseHanging = true;
  server.stop();
  serverThread.join();
}

std::u16string TestServer::Address(const std::string& path) const {
  const std::string address = "http://127.0.0.1:" + std::to_string(port) + path;
  return std::u16string(address.begin(), address.end());
}

std::u16string ClosedPortAddress() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  const std::string address = "http://127.0.0.1:" + std::to_string(probe.serverPort()) + "/small";
  probe.close();
  return std::u16string(address.begin(), address.end());
}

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
  while (taken < readLimit) {
    ULONG read = 0;
    event.result = medium->pstm->Read(chunk, std::min<ULONG>(sizeof chunk, readLimit - taken), &read);
    body.append(chunk, read);
    taken += read;
    if (event.result != S_OK) break;
  }
  events.push_back(event);
  medium->pstm->Release();
  return S_OK;
}

HRESULT RecordingCallback::OnObjectAvailable(REFIID, IUnknown*) { return E_NOTIMPL; }
