/*
 * Serves HTTP over plain sockets: one thread accepts connections and starts a thread for each,
 * which reads requests in turn, records them, calls the handler and plays out its reply with the
 * delay, drip, close or reset it asks for. The threads share the request log and the list of open
 * sockets under one mutex; the stop flag is atomic. Shutdown depends on order: the acceptor ends
 * first, so no connection can be added while the destructor shuts the open sockets and joins their
 * threads.
 */
#include "support/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string_view>
#include <cstring>
#include <stdexcept>

namespace corvelle::test {
namespace {

bool send_all(int fd, const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    // send may take only part of the data, so the loop goes on from there. MSG_NOSIGNAL makes a
    // vanished client a false result instead of a SIGPIPE that would kill the test process.
    const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

std::string reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

std::string percent_decoded(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A percent sign without two hex digits after it is kept as it stands: "%41" gives "A", "%4"
    // stays "%4".
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += text[i] == '+' ? ' ' : text[i];
    }
  }
  return out;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> LoopbackRequest::query() const {
  std::vector<std::pair<std::string, std::string>> pairs;
  const auto mark = target.find('?');
  if (mark == std::string::npos) return pairs;
  std::string_view rest = std::string_view(target).substr(mark + 1);
  while (!rest.empty()) {
    const std::string_view pair = rest.substr(0, rest.find('&'));
    const auto eq = pair.find('=');
    pairs.emplace_back(percent_decoded(pair.substr(0, eq)),
                       eq == std::string_view::npos ? std::string() : percent_decoded(pair.substr(eq + 1)));
    // The last pair fills all that is left. In "a=1&b" the first pair is 3 long of 5, so 4
    // characters go and "b" remains, which gets an empty value.
    if (pair.size() == rest.size()) break;
    rest.remove_prefix(pair.size() + 1);
  }
  return pairs;
}

LoopbackServer::LoopbackServer(Handler handler) : handler_(std::move(handler)) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  if (listen_fd_ < 0) throw std::runtime_error("socket");
  int one = 1;
  ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port, read back below for url(), so servers running side by
  // side do not collide.
  addr.sin_port = 0;
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) throw std::runtime_error("bind");
  socklen_t len = sizeof addr;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  if (::listen(listen_fd_, 64) != 0) throw std::runtime_error("listen");
  acceptor_ = std::thread([this] { accept_loop(); });
}

LoopbackServer::~LoopbackServer() {
  stopping_ = true;
  ::shutdown(listen_fd_, SHUT_RDWR);
  acceptor_.join();
  ::close(listen_fd_);
  {
    std::lock_guard guard(mutex_);
    // Wakes threads blocked in recv. The descriptors are not closed here, because each serve()
    // closes its own.
    for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
  }
  // Joined outside the lock: each connection thread takes it on its way out to remove its socket,
  // so joining under it would deadlock.
  for (auto& t : connections_) t.join();
}

std::string LoopbackServer::url() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<LoopbackRequest> LoopbackServer::requests() const {
  std::lock_guard guard(mutex_);
  return requests_;
}

void LoopbackServer::accept_loop() {
  while (!stopping_) {
    pollfd p{listen_fd_, POLLIN, 0};
    // The 50 ms limit lets the loop notice stopping_ even when no client connects.
    if (::poll(&p, 1, 50) <= 0) continue;
    const int fd = ::accept(listen_fd_, nullptr, nullptr);
    if (fd < 0) continue;
    ++accepted_;
    // Held over both steps, so a connection that ends at once cannot look for its socket before it
    // is listed.
    std::lock_guard guard(mutex_);
    open_fds_.push_back(fd);
    connections_.emplace_back([this, fd] { serve(fd); });
  }
}

void LoopbackServer::serve(int fd) {
  std::string buffer;
  char chunk[4096];
  bool keep = true;
  while (keep && !stopping_) {
    // Read one request: header block, then Content-Length bytes of body.
    size_t header_end;
    while ((header_end = buffer.find("\r\n\r\n")) == std::string::npos) {
      const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) { keep = false; break; }
      buffer.append(chunk, static_cast<size_t>(n));
    }
    if (!keep) break;
    std::string head = buffer.substr(0, header_end);
    // Whatever follows the header block stays in the buffer: it is the start of the body or of the
    // next request.
    buffer.erase(0, header_end + 4);
    size_t length = 0;
    std::string lower_head = head;
    std::transform(lower_head.begin(), lower_head.end(), lower_head.begin(), ::tolower);
    if (auto pos = lower_head.find("content-length:"); pos != std::string::npos) {
      length = std::stoul(head.substr(pos + 15));
    }
    while (buffer.size() < length) {
      const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) { keep = false; break; }
      buffer.append(chunk, static_cast<size_t>(n));
    }
    if (!keep) break;
    LoopbackRequest request;
    const auto sp1 = head.find(' ');
    const auto sp2 = head.find(' ', sp1 + 1);
    request.method = head.substr(0, sp1);
    // For "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, so the target is the 6 characters from
    // 4.
    request.target = head.substr(sp1 + 1, sp2 - sp1 - 1);
    request.body = buffer.substr(0, length);
    buffer.erase(0, length);
    {
      std::lock_guard guard(mutex_);
      // Logged before the handler runs, so a test sees the request while its reply is still being
      // made or delayed.
      requests_.push_back(request);
    }
    const LoopbackReply reply = handler_(request);
    if (reply.delay.count() > 0) wait_for_client(fd, reply.delay);
    if (reply.action == LoopbackReply::Action::close) break;
    if (reply.action == LoopbackReply::Action::reset) {
      linger l{1, 0};  // close with RST instead of FIN
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
      break;
    }
    std::string head_out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) +
                           "\r\nContent-Type: " + reply.content_type + "\r\n";
    // Without a length the client can tell the end of the body only by the connection closing,
    // hence the break after sending.
    head_out += reply.unsized ? "Connection: close\r\n\r\n"
                              : "Content-Length: " + std::to_string(reply.body.size()) +
                                    "\r\nConnection: keep-alive\r\n\r\n";
    if (reply.drip.count() > 0) {
      bool sent = send_all(fd, head_out);
      for (size_t i = 0; sent && i < reply.body.size(); ++i) {
        sent = wait_for_client(fd, reply.drip) && send_all(fd, reply.body.substr(i, 1));
      }
      if (!sent) break;
    } else if (!send_all(fd, head_out + reply.body)) {
      break;
    }
    if (reply.unsized) break;
  }
  {
    // Unlisted before the close: the system may reuse the number at once, and the destructor would
    // then shut down a socket that is not this one.
    std::lock_guard guard(mutex_);
    open_fds_.erase(std::remove(open_fds_.begin(), open_fds_.end(), fd), open_fds_.end());
  }
  ::close(fd);
}

bool LoopbackServer::wait_for_client(int fd, std::chrono::milliseconds how_long) const {
  const auto until = std::chrono::steady_clock::now() + how_long;
  while (std::chrono::steady_clock::now() < until) {
    if (stopping_) return false;
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    if (::poll(&p, 1, 10) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR))) return false;
  }
  return true;
}

}  // namespace corvelle::test
