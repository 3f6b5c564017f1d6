// One connection of the page server, on the server's event loop: it reads each request under
// the bounds below, answers the requests of a connection one after another in their order
// (pipelined ones too), and carries out the faults in force while it answers.
#pragma once

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "page_request.h"
#include "page_server.h"

// What every connection reads and answers with: the server's options, faults and port.
struct PageServerShared {
  ServiceOptions options;
  FaultTable faults;
  int port = -1;
};

class PageSession : public std::enable_shared_from_this<PageSession> {
 public:
  PageSession(boost::asio::ip::tcp::socket socket, PageServerShared& shared);
  void Start();
  // Closes the connection now, whatever it is doing; its operations end with an error.
  void Close();

  // While it is not answering (it waits for a request or reads one), the connection may be
  // dropped for another.
  bool Answering() const { return answering.load(); }
  // When the connection began to wait for its current request.
  std::chrono::steady_clock::time_point WaitingSince() const { return waitingSince.load(); }

 private:
  using Response = boost::beast::http::response<boost::beast::http::string_body>;

  void ReadHeader();
  void OnHeader(boost::beast::error_code error);
  void OnBody(boost::beast::error_code error);
  void Refuse(unsigned status, const std::string& text);
  void Answer();
  void AnswerPage(const PageRequest& request);
  void AnswerControl(const PageRequest& request);
  void HoldThen(std::chrono::steady_clock::time_point end, std::function<void()> then);
  void Send(Response response, bool closeAfter);
  void SendFaulty(Response response, const FaultPlan& plan);
  void SendBodyFrom(std::size_t offset);
  void Finish(bool closeAfter);
  void Log(unsigned status);
  std::int64_t Now() const;

  boost::beast::tcp_stream stream;
  boost::beast::flat_buffer buffer;
  std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser;
  PageServerShared& shared;
  boost::asio::steady_timer timer;
  std::atomic<bool> answering{false};
  std::atomic<std::chrono::steady_clock::time_point> waitingSince;
  // The request being answered and, for a faulty one, its body and plan.
  std::string method, target;
  bool keepAlive = false;
  std::shared_ptr<const std::string> body;
  FaultPlan plan;
};
