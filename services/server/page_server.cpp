#include "page_server.h"

#include <unistd.h>

#include <boost/asio.hpp>

#include <cassert>
#include <cstdio>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "page_session.h"
#include "sockowner/socket_owner.h"
#include "trace/trace.h"

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

constexpr int EVENT_THREADS = 2;
constexpr std::chrono::milliseconds ACCEPT_PAUSE{100};

}  // namespace

struct PageServer::Engine {
  explicit Engine(ServiceOptions options) { shared.options = std::move(options); }
  void Accept();
  void Admit(tcp::socket socket);
  bool IsOwnUsers(tcp::socket& socket);

  PageServerShared shared;
  std::mutex lock;
  std::vector<std::weak_ptr<PageSession>> sessions;  // guarded by lock
  std::set<uid_t> refusedUsers;                      // said once each; guarded by lock
  bool unreadableSaid = false;                       // guarded by lock
  // Declared before the acceptor and the timer, which use it and so must be destroyed first.
  asio::io_context events;
  // The timer shares this strand, so the accept and pause handlers never run at the same time,
  // though two threads run the loop.
  tcp::acceptor acceptor{asio::make_strand(events)};
  asio::steady_timer acceptPause{acceptor.get_executor()};
  std::vector<std::thread> threads;
};

void PageServer::Engine::Accept() {
  acceptor.async_accept(asio::make_strand(events), [this](boost::system::error_code error, tcp::socket socket) {
    if (error == asio::error::operation_aborted || !acceptor.is_open()) return;
    if (!error) {
      Admit(std::move(socket));
      Accept();
      return;
    }
    // Out of descriptors or memory for a moment: accepting again at once would only spin.
    acceptPause.expires_after(ACCEPT_PAUSE);
    acceptPause.async_wait([this](boost::system::error_code) { Accept(); });
  });
}

// Whether the program at the other end runs as this user, from the kernel's socket table.
// Another user's, or one already gone, is not served; when the table cannot be read at all,
// every connection is served (said once).
bool PageServer::Engine::IsOwnUsers(tcp::socket& socket) {
  uid_t owner = 0;
  const OwnerLookup found = FindPeerOwner(socket.native_handle(), &owner);
  std::lock_guard guard(lock);
  if (found == OwnerLookup::Unreadable) {
    if (!unreadableSaid)
      std::fprintf(stderr,
                   "glimline-services: the socket table cannot be read, so the users of connections cannot be told; "
                   "every connection is served\n");
    unreadableSaid = true;
    return true;
  }
  if (found == OwnerLookup::NotFound) return false;
  if (owner == geteuid()) return true;
  // The insertion succeeds only for a user not yet in the set, which keeps the message to one per
  // user.
  if (refusedUsers.insert(owner).second) {
    const std::string name = UserName(owner);
    std::fprintf(stderr,
                 "glimline-services: refused the connections of user %s(uid %u): the services serve only their own "
                 "user\n",
                 name.empty() ? "" : (name + " ").c_str(), static_cast<unsigned>(owner));
  }
  return false;
}

void PageServer::Engine::Admit(tcp::socket socket) {
  boost::system::error_code ignored;
  // This check takes and releases the lock itself, so it must come before Admit locks: the mutex
  // is not recursive.
  if (!IsOwnUsers(socket)) {
    socket.close(ignored);
    return;
  }
  auto session = std::make_shared<PageSession>(std::move(socket), shared);
  {
    std::lock_guard guard(lock);
    // Ended sessions leave the list first, so that they do not count towards the limit.
    std::erase_if(sessions, [](const std::weak_ptr<PageSession>& weak) { return weak.expired(); });
    if (sessions.size() >= CONNECTION_LIMIT) {
      std::shared_ptr<PageSession> oldest;
      for (const std::weak_ptr<PageSession>& weak : sessions) {
        std::shared_ptr<PageSession> other = weak.lock();
        // Sessions being answered are passed over; of the others, the one with the earliest
        // waiting time is kept.
        if (other && !other->Answering() && (!oldest || other->WaitingSince() < oldest->WaitingSince()))
          oldest = std::move(other);
      }
      if (!oldest) {
        GLIMLINE_TRACE(TraceChannel::Services, "refused a connection: %zu are being answered", sessions.size());
        return;  // the new connection closes with its session
      }
      GLIMLINE_TRACE(TraceChannel::Services, "dropped the connection that waited longest for its request");
      oldest->Close();
      // The local pointer still keeps the dropped session alive, so it would not count as expired
      // and is removed by identity: 256 entries become 255, and the new one makes 256 again.
      std::erase_if(sessions, [&](const std::weak_ptr<PageSession>& weak) { return weak.lock() == oldest; });
    }
    sessions.push_back(session);
  }
  session->Start();
}

PageServer::PageServer(ServiceOptions serviceOptions, int requestedPort)
    : engine(std::make_unique<Engine>(std::move(serviceOptions))) {
  assert(engine->shared.options.content);
  boost::system::error_code error;
  tcp::acceptor& acceptor = engine->acceptor;
  const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(requestedPort));
  // Each step runs only if those before it succeeded. After a failure no thread is started, and
  // the destructor has none to join.
  acceptor.open(endpoint.protocol(), error);
  // Address reuse only: a second server does not share the port.
  if (!error) acceptor.set_option(tcp::acceptor::reuse_address(true), error);
  if (!error) acceptor.bind(endpoint, error);
  if (!error) acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (error) return;
  // Asked of the socket because a requested port of 0 lets the system choose; stored before any
  // session can exist.
  engine->shared.port = acceptor.local_endpoint().port();
  // The first accept must be pending before the threads start, since run returns at once when the
  // loop has no work.
  engine->Accept();
  for (int i = 0; i < EVENT_THREADS; ++i) engine->threads.emplace_back([this] { engine->events.run(); });
}

PageServer::~PageServer() {
  // Pending accepts and timers would keep run from returning, so the loop is stopped before the
  // joins; the engine is destroyed only after both threads have ended.
  engine->events.stop();
  for (std::thread& thread : engine->threads) thread.join();
}

int PageServer::Port() const { return engine->shared.port; }

FaultTable& PageServer::Faults() { return engine->shared.faults; }
