#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for tests of the HTTP layer: keep-alive, a handler per
// request, and the faults a real peer shows (slow replies, dropped and reset connections).
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace corvelle::test {

struct LoopbackRequest {
  std::string method;
  std::string target;  // path and query
  std::string body;

  // The query's name=value pairs in order, percent-decoded, as a server reads them.
  std::vector<std::pair<std::string, std::string>> query() const;
};

struct LoopbackReply {
  enum class Action { reply, close, reset };
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
  std::chrono::milliseconds delay{0};  // before the reply (or the close/reset)
  Action action = Action::reply;
  std::chrono::milliseconds drip{0};  // more than 0: the body goes out one byte at a time, this far apart
  bool unsized = false;               // no Content-Length: the body ends when the connection closes
};

class LoopbackServer {
 public:
  using Handler = std::function<LoopbackReply(const LoopbackRequest&)>;

  explicit LoopbackServer(Handler handler);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  std::string url() const;  // "http://127.0.0.1:<port>"
  int connections_accepted() const { return accepted_.load(); }
  std::vector<LoopbackRequest> requests() const;

 private:
  void accept_loop();
  void serve(int fd);
  // Waits `how_long`; false as soon as the server stops or the client goes away.
  bool wait_for_client(int fd, std::chrono::milliseconds how_long) const;

  Handler handler_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> accepted_{0};
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::vector<std::thread> connections_;
  std::vector<int> open_fds_;
  std::vector<LoopbackRequest> requests_;
};

}  // namespace corvelle::test
