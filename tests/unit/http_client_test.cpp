/*
 * Runs the HTTP client against loopback servers inside the test process, whose handlers script the
 * replies, so that reuse of connections, time-outs, size caps and proxy routing can be seen from
 * both ends of the socket. The tests that send requests build their own servers and client, so
 * connection counts start at zero. Failures arrive as TransportError, and its text is checked both
 * for what it must say and for the secrets it must not repeat. The rules for permitted URLs and
 * for encoding query values are checked by calling their free functions directly.
 */
#include "net/http_client.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <memory>
#include <optional>
#include <thread>

#include "net/url.h"
#include "support/loopback_server.h"
#include "support/scoped_env.h"

namespace corvelle::net {
namespace {

using namespace std::chrono_literals;
using test::LoopbackReply;
using test::LoopbackRequest;
using test::LoopbackServer;

// An address where nothing listens: a port the kernel just handed out and took back.
std::string refused_url() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // Zeroing the struct leaves sin_port at 0, which asks bind for any free port; getsockname then
  // reads back the one chosen.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  // sin_port is in network byte order. Printed without ntohs on a little-endian machine, port 8080
  // (0x1F90) would come out as 36895 (0x901F).
  return "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
}

TEST(HttpClient, GetAndPostCarryStatusAndBody) {
  LoopbackServer server([](const LoopbackRequest& r) {
    LoopbackReply reply;
    reply.status = r.target == "/missing" ? 404 : 200;
    // Echoes method, target and body in one string, so a single comparison shows that all three
    // arrived. A GET has no body, hence the trailing space in its expected text.
    reply.body = r.method + " " + r.target + " " + r.body;
    return reply;
  });
  HttpClient http;
  auto get = http.get(server.url() + "/a?b=c");
  EXPECT_EQ(get.status, 200);
  EXPECT_EQ(get.body, "GET /a?b=c ");
  auto post = http.post_json(server.url() + "/rpc", R"({"x":1})");
  EXPECT_EQ(post.status, 200);
  EXPECT_EQ(post.body, R"(POST /rpc {"x":1})");
  // An error status is a reply, not a transport failure.
  EXPECT_EQ(http.get(server.url() + "/missing").status, 404);
}

TEST(HttpClient, SequentialRequestsShareOneConnection) {
  LoopbackServer server([](const LoopbackRequest&) { return LoopbackReply{200, "{}"}; });
  HttpClient http;
  // Requests run one at a time, so each must find the previous connection free again, and a POST
  // must be able to reuse the one a GET opened: nine requests, one connection.
  for (int i = 0; i < 6; ++i) http.get(server.url() + "/x");
  for (int i = 0; i < 3; ++i) http.post_json(server.url() + "/y", "{}");
  EXPECT_EQ(server.connections_accepted(), 1);
  EXPECT_EQ(http.connections_opened(), 1);
}

// Holds every request until `width` of them are in, so that a wave really runs in parallel.
class Gate {
 public:
  explicit Gate(int width) : width_(width) {}
  void arrive() {
    std::unique_lock lock(mutex_);
    // The wave comes from the count before this arrival: with a width of 8, arrivals 0 to 7 are
    // wave 0 and arrival 8 starts wave 1.
    const int wave = arrived_++ / width_;
    if (arrived_ % width_ == 0) cv_.notify_all();
    // Waiting on the running total lets a thread that wakes late pass even when the next wave has
    // begun. The limit of two minutes releases the handlers if a wave never fills, so the test
    // ends instead of hanging.
    cv_.wait_for(lock, 2min, [&] { return arrived_ >= (wave + 1) * width_; });
  }

 private:
  const int width_;
  // Counts arrivals over the gate's whole life and is never reset; guarded by mutex_.
  int arrived_ = 0;
  std::mutex mutex_;
  std::condition_variable cv_;
};

TEST(HttpClient, ParallelWavesOpenNoMoreConnectionsThanTheWidestWave) {
  constexpr int width = 8;
  Gate gate(width);
  LoopbackServer server([&](const LoopbackRequest&) {
    // No reply leaves before eight requests are in the server together, so the first wave cannot
    // manage with fewer than eight connections.
    gate.arrive();
    return LoopbackReply{200, "{}"};
  });
  HttpClient http;
  for (int wave = 0; wave < 3; ++wave) {
    std::vector<std::thread> threads;
    for (int i = 0; i < width; ++i) {
      threads.emplace_back([&] { EXPECT_EQ(http.get(server.url() + "/p").status, 200); });
    }
    // Joining ends the wave before the next begins, so its eight connections are free again. The
    // 24 requests must then leave the count at exactly 8.
    for (auto& t : threads) t.join();
  }
  EXPECT_EQ(server.connections_accepted(), width);
  EXPECT_EQ(http.connections_opened(), width);
}

TEST(HttpClient, TwoHostsKeepTheirOwnConnections) {
  LoopbackServer a([](const LoopbackRequest&) { return LoopbackReply{200, "a"}; });
  LoopbackServer b([](const LoopbackRequest&) { return LoopbackReply{200, "b"}; });
  HttpClient http;
  // Alternating the hosts means a client that kept only its latest connection would reconnect on
  // every request and reach 8 instead of 2.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(http.get(a.url() + "/").body, "a");
    EXPECT_EQ(http.get(b.url() + "/").body, "b");
  }
  EXPECT_EQ(a.connections_accepted() + b.connections_accepted(), 2);
}

TEST(HttpClient, TransportFailuresAreTheirOwnKindAndNameNoSecret) {
  LoopbackServer server([](const LoopbackRequest& r) {
    LoopbackReply reply{200, "{}"};
    // Matched by prefix because the secret path is appended to the base, so the target reads
    // "/slow/v3/...".
    if (r.target.starts_with("/slow")) reply.delay = 10min;  // never, for the client
    if (r.target.starts_with("/drop")) reply.action = LoopbackReply::Action::close;
    if (r.target.starts_with("/reset")) reply.action = LoopbackReply::Action::reset;
    return reply;
  });
  HttpClient http(300ms);
  // Puts a key in the path and another in the query, the two places where error text that quotes
  // the URL would reveal them.
  const std::string secret_path = "/v3/0123456789abcdef0123456789abcdef?apikey=SECRETKEY42";
  for (const std::string& base : {server.url() + "/slow", server.url() + "/drop", server.url() + "/reset",
                                  refused_url(), "http://user:SECRETKEY42@" + refused_url().substr(7),
                                  std::string("https://host.invalid")}) {
    SCOPED_TRACE(base);
    const auto started = std::chrono::steady_clock::now();
    try {
      http.get(base + secret_path);
      ADD_FAILURE() << "no failure";
    } catch (const TransportError& e) {
      const std::string text = e.what();
      EXPECT_EQ(text.find("SECRETKEY42"), std::string::npos) << text;
      EXPECT_EQ(text.find("0123456789abcdef"), std::string::npos) << text;
      EXPECT_NE(text.find("failed"), std::string::npos) << text;
    }
    // Gives up at its time-out instead of waiting for the slow reply.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2min);
  }
  // The client is still good after every kind of failure.
  http.set_timeout(HttpClient::default_timeout);
  EXPECT_EQ(http.get(server.url() + "/fine").status, 200);
}

TEST(HttpClient, TimeOutCanBeChanged) {
  LoopbackServer server([](const LoopbackRequest&) {
    LoopbackReply reply{200, "{}"};
    reply.delay = 500ms;
    return reply;
  });
  HttpClient http;
  EXPECT_EQ(http.timeout(), HttpClient::default_timeout);
  EXPECT_EQ(HttpClient::default_timeout, 10s);
  http.set_timeout(100ms);  // the reply comes no sooner than 500 ms
  // The same client is used for both requests, so a changed time-out must apply to the next
  // request without building a new client.
  EXPECT_THROW(http.get(server.url() + "/"), TransportError);
  http.set_timeout(60s);
  EXPECT_EQ(http.get(server.url() + "/").status, 200);
}

// A reply that would take the program's memory (a huge body) or its time (a body that trickles in)
// ends the request like any transport failure, and the client serves the next request normally.
TEST(HttpClient, OversizedAndSlowDripRepliesFailAndTheNextRequestWorks) {
  const std::string at_cap(HttpClient::max_reply_bytes, 'x');
  // One byte over the cap, so together with at_cap it pins the limit as inclusive.
  const std::string over_cap = at_cap + "x";
  LoopbackServer server([&](const LoopbackRequest& r) {
    LoopbackReply reply{200, "fine"};
    if (r.target.starts_with("/at-cap")) reply.body = at_cap;
    if (r.target.starts_with("/over")) reply.body = over_cap;
    if (r.target.starts_with("/unsized")) {
      reply.body = over_cap;
      // The body is the same as for /over and so is the expected message: the cap must hold for
      // this form of reply too.
      reply.unsized = true;
    }
    if (r.target.starts_with("/small-cap")) reply.body = std::string(101, 'y');
    if (r.target.starts_with("/drip")) {
      reply.body = std::string(600, 'z');  // a minute at one byte per 100 ms
      // With a byte every 100 ms, a timer restarted by each byte would never reach 300 ms. The
      // time-out must therefore bound the whole request.
      reply.drip = 100ms;
    }
    return reply;
  });
  EXPECT_EQ(HttpClient::max_reply_bytes, 4u * 1024 * 1024);
  HttpClient http(1500ms);
  // The size cases get 5 s so that the cap ends them and not the clock; the expected text tells
  // the two causes apart.
  const struct {
    std::string path;
    std::size_t cap;
    std::chrono::milliseconds timeout;
    const char* says;
  } cases[] = {
      {"/over", HttpClient::max_reply_bytes, 5s, "larger than 4194304 bytes"},
      {"/unsized", HttpClient::max_reply_bytes, 5s, "larger than 4194304 bytes"},
      {"/small-cap", 100, 5s, "larger than 100 bytes"},
      {"/drip", HttpClient::max_reply_bytes, 300ms, "failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    http.set_timeout(c.timeout);
    const auto started = std::chrono::steady_clock::now();
    try {
      http.get(server.url() + c.path + "?apikey=SECRETKEY42", c.cap);
      ADD_FAILURE() << "no failure";
    } catch (const TransportError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
      EXPECT_EQ(std::string(e.what()).find("SECRETKEY42"), std::string::npos) << e.what();
    }
    // The whole body would take a minute; the deadline ends it long before.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
    // Runs under the case's own time-out but with the default cap, so a cap of 100 given to one
    // request must not carry over to the next.
    const HttpResponse next = http.get(server.url() + "/fine");
    EXPECT_EQ(next.status, 200);
    EXPECT_EQ(next.body, "fine");
  }
  // A body of exactly the cap is a reply.
  http.set_timeout(10s);
  EXPECT_EQ(http.get(server.url() + "/at-cap").body.size(), HttpClient::max_reply_bytes);
  // The same 101 bytes that failed under a cap of 100 pass under a cap of 101.
  EXPECT_EQ(http.post_json(server.url() + "/small-cap", "{}", 101).body.size(), 101u);
}

TEST(HttpClient, PlainHttpOnlyToLoopbackHosts) {
  const struct {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://mainnet.example.io/v3/0123", true},
      {"https://203.0.113.7:8443", true},
      {"http://127.0.0.1:8545/v3/0123", true},
      {"http://127.9.8.7", true},
      {"http://localhost:8545", true},
      {"http://LocalHost/", true},
      {"http://[::1]:8545/", true},
      {"HTTP://127.0.0.1/", true},
      {"http://mainnet.example.io/v3/0123", false},
      {"http://128.0.0.1/", false},
      {"http://10.0.0.2/", false},
      {"http://[::2]/", false},
      {"http://localhost.example.com/", false},
      {"http://localhost./", false},  // a fully qualified name: resolvers may ask DNS
      {"http://localhost.:8545/", false},
      {"http:/127.0.0.1/", false},  // libcurl would mend these; the client reads them as written
      {"http:///127.0.0.1/", false},
      {"http:127.0.0.1/", false},
      {"https:/mainnet.example.io/", false},
      {"http://127.0.0.1.example.com/", false},
      {"http://user@example.com@127.0.0.1/", false},
      {"ftp://127.0.0.1/", false},
      {"127.0.0.1:8545", false},
      {"https://", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(transport_allowed(c.url), c.allowed) << c.url;

  // The client itself refuses such an address before anything is sent.
  LoopbackServer server([](const LoopbackRequest&) { return LoopbackReply{200, "{}"}; });
  HttpClient http;
  try {
    http.post_json("http://node.example.com/v3/SECRETPROJECT", "{}");
    ADD_FAILURE() << "no failure";
  } catch (const TransportError& e) {
    EXPECT_NE(std::string(e.what()).find("https"), std::string::npos) << e.what();
    EXPECT_EQ(std::string(e.what()).find("SECRETPROJECT"), std::string::npos) << e.what();
  }
  // A count of zero shows that the refusal came before connecting, not from a failed connection.
  EXPECT_EQ(http.connections_opened(), 0);
  // rfind finds the colon before the port, since the scheme has one as well; the + 1 skips it
  // because the literal already ends in a colon.
  EXPECT_EQ(http.get("http://localhost:" + server.url().substr(server.url().rfind(':') + 1) + "/").status, 200);
}

// A proxy named by the environment never sees plain http: the node's key and raw transactions would leave the
// machine in clear, and its replies could be forged. https still goes through it.
TEST(HttpClient, PlainHttpNeverGoesThroughAProxy) {
  LoopbackServer proxy([](const LoopbackRequest&) { return LoopbackReply{403, "proxy"}; });
  LoopbackServer node([](const LoopbackRequest& r) { return LoopbackReply{200, "node " + r.method}; });
  // Keeps the overrides alive until the test ends; a ScopedEnv local to the loop would be gone
  // before the first request.
  std::vector<std::unique_ptr<test::ScopedEnv>> env;
  for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"}) {
    env.push_back(std::make_unique<test::ScopedEnv>(name, proxy.url()));
  }
  // An inherited exemption for loopback hosts would keep requests off the proxy by itself, and the
  // test would prove nothing.
  for (const char* name : {"no_proxy", "NO_PROXY"}) env.push_back(std::make_unique<test::ScopedEnv>(name, std::nullopt));

  HttpClient http;
  const std::string port = node.url().substr(node.url().rfind(':'));
  // The upper-case scheme checks that the proxy rule, like the loopback rule, ignores letter case.
  // Three bases with a GET and a POST each give the six requests counted below.
  for (const std::string& base : {node.url(), "http://localhost" + port, "HTTP://127.0.0.1" + port}) {
    EXPECT_EQ(http.get(base + "/v3/0123").body, "node GET") << base;
    EXPECT_EQ(http.post_json(base + "/v3/0123", "{}").body, "node POST") << base;
  }
  EXPECT_EQ(proxy.connections_accepted(), 0);
  EXPECT_EQ(node.requests().size(), 6u);

  EXPECT_THROW(http.get("https://mainnet.example.invalid/v3/0123"), TransportError) << "the proxy refuses";
  const auto tunnelled = proxy.requests();
  ASSERT_EQ(tunnelled.size(), 1u);
  EXPECT_EQ(tunnelled[0].method, "CONNECT");
  // CONNECT names only host and port, so the path with its key does not reach the proxy in clear.
  EXPECT_EQ(tunnelled[0].target, "mainnet.example.invalid:443");
}

TEST(QueryValue, EncodesEverythingButUnreservedCharacters) {
  // Left bare, the & and = would end this value and start a second query parameter.
  EXPECT_EQ(query_value("CG-abc&vs_currencies=eur"), "CG-abc%26vs_currencies%3Deur");
  EXPECT_EQ(query_value("0xA0b8_~.-"), "0xA0b8_~.-");
  EXPECT_EQ(query_value("a b+c/d?e#f%"), "a%20b%2Bc%2Fd%3Fe%23f%25");
  // The explicit length keeps the NUL byte, which would otherwise end the string. 0xFF must be
  // encoded as an unsigned byte, also where char is signed.
  EXPECT_EQ(query_value(std::string("\0\xff", 2)), "%00%FF");
  EXPECT_EQ(query_value(""), "");
}

}  // namespace
}  // namespace corvelle::net
