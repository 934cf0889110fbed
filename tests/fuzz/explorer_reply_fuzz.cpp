// Arbitrary bytes as the explorer's reply to both lists: the streaming reader never fails, a
// failure text never comes with rows, every row carries the label asked for (and no function name
// in a token list), and the display rows made of them never outnumber them.
// It is also checked against the same reply read whole into a tree: a body the tree cannot read
// fails; one nested deeper than a reply's form fails; any other gives the tree's rows (up to the
// explorer's allowance) and the tree's failure text.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/history.h"

using namespace corvelle::engine;
using nlohmann::json;

namespace {

// Containers open at the deepest point of a body that is JSON, counted on its text up to where the parser stops:
// in a tree a member given twice keeps only its last value, however deep the one before it went.
int depth_of(std::string_view body) {
  int depth = 0, deepest = 0;
  bool in_text = false, escaped = false;
  for (const char c : body) {
    if (in_text) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_text = false;
    } else if (c == '\0') {
      break;  // the parser takes a NUL outside a text for the end of the input, as in a C string
    } else if (c == '"') {
      in_text = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

const std::string* text_member(const json& entry, const char* name) {
  auto it = entry.find(name);
  return it == entry.end() || !it->is_string() ? nullptr : &it->get_ref<const std::string&>();
}

// The rows and failure of a reply the tree could read and that keeps to the form.
ExplorerReply read_as_tree(const json& reply, const std::string& label, bool ether) {
  ExplorerReply out;
  if (!reply.is_object()) {
    out.failure = "explorer reply is not a JSON object";
    return out;
  }
  auto result = reply.find("result");
  if (result == reply.end()) return out;
  if (!result->is_array()) {
    out.failure = "explorer refused the request";
    if (result->is_string()) *out.failure += ": " + result->get<std::string>();
    return out;
  }
  for (const json& entry : *result) {
    if (!entry.is_object()) continue;
    const std::string* t = text_member(entry, "timeStamp");
    const std::string* from = text_member(entry, "from");
    const std::string* to = text_member(entry, "to");
    const std::string* value = text_member(entry, "value");
    const std::string* fn = ether ? text_member(entry, "functionName") : nullptr;
    if (!t || !from || !to || !value || (ether && !fn)) continue;
    if (out.rows.size() == (ether ? max_ether_rows : max_token_rows)) break;
    out.rows.push_back(RawHistoryRow{*t, label, *from, *to, *value, fn ? *fn : std::string()});
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const json tree = json::parse(body, nullptr, false);
  for (const bool ether : {true, false}) {
    const std::string label = ether ? "ETH" : "USDT";
    const ExplorerReply reply = read_explorer_reply(200, body, label, ether);
    if (reply.failure && !reply.rows.empty()) std::abort();
    for (const RawHistoryRow& row : reply.rows) {
      if (row.label != label || (!ether && !row.function_name.empty())) std::abort();
    }
    if (format_history(reply.rows, "0x9858effd232b4033e47d90003d41ec34ecaeda94").size() > reply.rows.size()) {
      std::abort();
    }

    if (tree.is_discarded() || depth_of(body) > 3) {
      if (!reply.failure) std::abort();
    } else {
      const ExplorerReply expected = read_as_tree(tree, label, ether);
      if (reply.rows != expected.rows || reply.failure != expected.failure) std::abort();
    }
  }
  const ExplorerReply refused = read_explorer_reply(404, body, "ETH", true);
  if (refused.failure || !refused.rows.empty()) std::abort();
  return 0;
}
