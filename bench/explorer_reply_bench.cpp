// Peak memory and time of reading one explorer reply as large as the client takes (32 MiB), per shape
// of reply, each in a fresh process of its own (a process's peak only ever grows):
//   nested lists   {"status":"1","message":"OK","result":[[[[...]]]]}
//   empty rows     {"status":"1","message":"OK","result":[{},{},...]}
//   full rows      rows as the explorer writes them, about 750 bytes each, far more than it hands out
//   three at once  the three above, each read on a thread of its own, as a wallet entry reads its three
//   one long text  {"status":"0","message":"NOTOK","result":"xxxx..."}: a refusal text of the whole size
//   longest inputs rows whose "input" is as long as a text may be (8 MiB), as many as fit
// `rise MiB` is the process's peak resident size after the read less its peak before it, with the reply's
// body already in memory (the body is the HTTP client's, and is left out).
// Usage: explorer_reply_bench [--tree]   (--tree: the same bodies read whole into an nlohmann::json tree,
// the way replies were read before, and without the three at once; needs about 1.3 GB for the nested lists)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/history.h"

namespace {

using namespace corvelle::engine;

constexpr std::size_t kSize = max_explorer_reply_bytes;

const char* const kShapes[] = {"nested lists", "empty rows", "full rows", "three at once", "one long text",
                               "longest inputs"};

// `head`, then `fill` repeated, then `tail`, `kSize` bytes in all (the fill cut to fit).
std::string body_of(const std::string& head, const std::string& fill, const std::string& tail) {
  std::string body;
  body.reserve(kSize);  // one allocation: no peak of a growing copy before the measure starts
  body += head;
  while (body.size() + fill.size() + tail.size() <= kSize) body += fill;
  body += tail;
  return body;
}

std::string nested_lists() {
  const std::string head = R"({"status":"1","message":"OK","result":)";
  const std::size_t pairs = (kSize - head.size() - 1) / 2;
  std::string body;
  body.reserve(kSize);
  body += head;
  body.append(pairs, '[');
  body.append(pairs, ']');
  return body += '}';
}

std::string empty_rows() { return body_of(R"({"status":"1","message":"OK","result":[{})", ",{}", "]}"); }

std::string full_rows() {
  const std::string address = "0x9858effd232b4033e47d90003d41ec34ecaeda94";
  const std::string hash = "0x" + std::string(64, 'a');
  const std::string row =
      R"(,{"blockNumber":"19000000","timeStamp":"1700000000","hash":")" + hash + R"(","nonce":"12","blockHash":")" +
      hash + R"(","transactionIndex":"41","from":")" + address + R"(","to":")" + address +
      R"(","value":"250000000000000000","gas":"21000","gasPrice":"30000000000","isError":"0",)" +
      R"("txreceipt_status":"1","input":"0x","contractAddress":"","cumulativeGasUsed":"4900000",)" +
      R"("gasUsed":"21000","confirmations":"12345","methodId":"0x","functionName":"",)" +
      R"("padding":")" + std::string(200, ' ') + R"("})";
  return body_of(R"({"status":"1","message":"OK","result":[)" + row.substr(1), row, "]}");
}

std::string long_text() {
  return body_of(R"({"status":"0","message":"NOTOK","result":")", "x", "\"}");
}

std::string longest_inputs() {
  const std::string row = R"({"timeStamp":"1700000000","from":"a","to":"b","value":"1","functionName":"","input":")" +
                          std::string(max_explorer_text_bytes, 'a') + R"("},)";
  std::string body = body_of(R"({"status":"1","message":"OK","result":[)", row, R"({}]})");
  return body;
}

long peak_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;  // KiB on Linux
}

struct Outcome {
  std::size_t rows = 0;
  std::string failure;
};

Outcome read(const std::string& body, bool tree) {
  Outcome out;
  if (tree) {
    const nlohmann::json parsed = nlohmann::json::parse(body, nullptr, false);
    out.failure = parsed.is_discarded() ? "not JSON" : "";
    return out;
  }
  const ExplorerReply reply = read_explorer_reply(200, body, "ETH", true);
  out.rows = reply.rows.size();
  if (reply.failure) out.failure = reply.failure->substr(0, 40);
  return out;
}

// One shape, in this process: prints its row.
int measure(int shape, bool tree) {
  std::vector<std::string> bodies;
  if (shape == 0 || shape == 3) bodies.push_back(nested_lists());
  if (shape == 1 || shape == 3) bodies.push_back(empty_rows());
  if (shape == 2 || shape == 3) bodies.push_back(full_rows());
  if (shape == 4) bodies.push_back(long_text());
  if (shape == 5) bodies.push_back(longest_inputs());

  const long before = peak_kib();
  const auto start = std::chrono::steady_clock::now();
  std::vector<Outcome> outcomes(bodies.size());
  {
    std::vector<std::thread> readers;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
      readers.emplace_back([&, i] { outcomes[i] = read(bodies[i], tree); });
    }
    for (auto& r : readers) r.join();
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const long after = peak_kib();

  std::string what;
  for (const Outcome& o : outcomes) {
    if (!what.empty()) what += "; ";
    what += o.failure.empty() ? std::to_string(o.rows) + " rows" : o.failure;
  }
  std::printf("%-15s %-6s %9.1f %9.1f %9.1f   %s\n", kShapes[shape], tree ? "tree" : "stream",
              static_cast<double>(bodies.size() * kSize) / (1024.0 * 1024.0), (after - before) / 1024.0, ms,
              what.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool tree = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--tree") == 0) tree = true;
    if (std::strcmp(argv[i], "--shape") == 0 && i + 1 < argc) return measure(std::atoi(argv[i + 1]), tree);
  }
  std::printf("%-15s %-6s %9s %9s %9s   %s\n", "reply", "reader", "body MiB", "rise MiB", "ms", "outcome");
  std::fflush(stdout);
  for (int shape = 0; shape < static_cast<int>(std::size(kShapes)); ++shape) {
    if (tree && shape == 3) continue;
    const std::string number = std::to_string(shape);
    std::vector<const char*> args = {"/proc/self/exe"};
    if (tree) args.push_back("--tree");  // before --shape, which runs at once
    for (const char* arg : {"--shape", number.c_str(), static_cast<const char*>(nullptr)}) args.push_back(arg);
    const pid_t child = fork();
    if (child == 0) {
      execv(args[0], const_cast<char* const*>(args.data()));
      _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::printf("%-15s failed (status %d)\n", kShapes[shape], status);
    std::fflush(stdout);
  }
  return 0;
}
