// The explorer's reply read as a stream of JSON events. A reply may be as large as the client takes
// (32 MiB), and a wallet entry reads three at once: read whole into a tree, each would cost many
// times its size. The reader keeps only the members a history row uses, of no more rows than the
// explorer hands out for the request, and stops at the first container nested deeper than a
// reply's form allows.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/history.h"

namespace corvelle::engine {
namespace {

using nlohmann::json;

// {"status":..,"message":..,"result":[{..flat members..}]}: the reply object, the list, a row.
constexpr int kDeepestForm = 3;

// The row members read, by their place in `Row::texts`.
enum Member : int { kTimeStamp, kFrom, kTo, kValue, kFunctionName, kMembers, kOther = kMembers };

Member member_of(const std::string& key) {
  static const std::array<const char*, kMembers> names = {"timeStamp", "from", "to", "value", "functionName"};
  for (int i = 0; i < kMembers; ++i) {
    if (key == names[static_cast<std::size_t>(i)]) return static_cast<Member>(i);
  }
  return kOther;
}

class ReplyReader {
 public:
  ReplyReader(const std::string& label, bool ether) : label_(label), ether_(ether) {}

  // What the reply amounts to once the whole body has been read without a fault.
  ExplorerReply finish() {
    ExplorerReply out;
    if (!top_is_object_) {
      out.failure = "explorer reply is not a JSON object";
    } else if (result_ == Result::refusal) {
      // The explorer puts its refusal text (bad key, rate limit) where the list belongs.
      // Built in the text's own buffer: the text may be nearly as long as the reply.
      out.failure = refusal_text_ ? std::move(refusal_text_->insert(0, "explorer refused the request: "))
                                  : "explorer refused the request";
    } else if (result_ == Result::list) {
      out.rows = std::move(rows_);
    }
    return out;
  }

  // The reason the reading stopped before the end, when it did.
  const std::string& fault() const { return fault_; }

  // nlohmann::json's event interface.
  bool null() { return scalar(nullptr); }
  bool boolean(bool) { return scalar(nullptr); }
  bool number_integer(json::number_integer_t) { return scalar(nullptr); }
  bool number_unsigned(json::number_unsigned_t) { return scalar(nullptr); }
  bool number_float(json::number_float_t, const std::string&) { return scalar(nullptr); }
  bool binary(json::binary_t&) { return scalar(nullptr); }
  bool string(std::string& text) { return scalar(&text); }
  bool start_object(std::size_t) { return open(true); }
  bool start_array(std::size_t) { return open(false); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(std::string& name) {
    if (place() == Place::reply) {
      key_is_result_ = name == "result";
    } else if (place() == Place::row) {
      member_ = member_of(name);
    }
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const json::exception& e) {
    fault_ = e.what();  // quotes a little of the body, never the request
    return false;
  }

 private:
  enum class Place : std::uint8_t { top, reply, list, row, ignored };
  enum class Result : std::uint8_t { none, list, refusal };

  Place place() const { return places_[static_cast<std::size_t>(depth_)]; }

  // A value that is no container, under the innermost open container (or the whole reply).
  bool scalar(std::string* text) {
    switch (place()) {
      case Place::top:
        top_is_object_ = false;
        break;
      case Place::reply:
        if (key_is_result_) start_result(Result::refusal, text);
        break;
      case Place::row:
        // Of a member given twice the last one counts, as when a whole reply was read into a tree.
        if (member_ != kOther) {
          const auto i = static_cast<std::size_t>(member_);
          present_[i] = text != nullptr;
          texts_[i] = text ? std::move(*text) : std::string();
        }
        break;
      case Place::list:     // an entry that is no row
      case Place::ignored:  // a member that is neither the list nor in a row
        break;
    }
    return true;
  }

  bool open(bool object) {
    if (depth_ == kDeepestForm) {
      fault_ = "explorer reply is nested too deeply";
      return false;
    }
    Place inner = Place::ignored;
    switch (place()) {
      case Place::top:
        top_is_object_ = object;
        if (object) inner = Place::reply;
        break;
      case Place::reply:
        if (key_is_result_) {
          start_result(object ? Result::refusal : Result::list, nullptr);
          if (!object) inner = Place::list;
        }
        break;
      case Place::list:
        if (object) {
          inner = Place::row;
          present_ = {};
          member_ = kOther;
        }
        break;
      case Place::row:      // not reached: a row is as deep as the form goes
      case Place::ignored:
        break;
    }
    places_[static_cast<std::size_t>(++depth_)] = inner;
    return true;
  }

  bool close() {
    if (place() == Place::row) end_row();
    --depth_;
    return true;
  }

  // A "result" member begins; one given twice counts with its last value.
  void start_result(Result kind, std::string* refusal_text) {
    result_ = kind;
    rows_.clear();
    refusal_text_.reset();
    if (refusal_text) refusal_text_ = std::move(*refusal_text);
  }

  void end_row() {
    const bool complete = present_[kTimeStamp] && present_[kFrom] && present_[kTo] && present_[kValue] &&
                          (!ether_ || present_[kFunctionName]);
    if (!complete || rows_.size() >= (ether_ ? max_ether_rows : max_token_rows)) return;
    rows_.push_back(RawHistoryRow{std::move(texts_[kTimeStamp]), label_, std::move(texts_[kFrom]),
                                  std::move(texts_[kTo]), std::move(texts_[kValue]),
                                  ether_ ? std::move(texts_[kFunctionName]) : std::string()});
  }

  const std::string& label_;
  const bool ether_;

  std::array<Place, kDeepestForm + 1> places_{Place::top};
  int depth_ = 0;  // containers open
  bool top_is_object_ = true;
  bool key_is_result_ = false;

  Result result_ = Result::none;
  std::optional<std::string> refusal_text_;
  std::vector<RawHistoryRow> rows_;

  // The row being read.
  Member member_ = kOther;
  std::array<bool, kMembers> present_{};
  std::array<std::string, kMembers> texts_;

  std::string fault_;
};

// The longest text of `body` in bytes, escapes as written; a text left open runs to the end. The parser
// holds a text twice over (as read and as decoded) before its events see it, so a reply that is one text
// would cost three times its size: such a reply is refused before it is parsed.
std::size_t longest_text(std::string_view body) {
  std::size_t longest = 0;
  std::size_t open = body.find('"');
  while (open != std::string_view::npos) {
    std::size_t close = open + 1;
    while ((close = body.find_first_of("\\\"", close)) != std::string_view::npos && body[close] == '\\') close += 2;
    if (close >= body.size()) return std::max(longest, body.size() - open - 1);
    longest = std::max(longest, close - open - 1);
    open = body.find('"', close + 1);
  }
  return longest;
}

}  // namespace

ExplorerReply read_explorer_reply(long status, std::string_view body, const std::string& label, bool ether) {
  if (status != 200) return {};
  if (longest_text(body) > max_explorer_text_bytes) {
    ExplorerReply out;
    out.failure = "explorer reply holds a text longer than any entry's";
    return out;
  }
  ReplyReader reader(label, ether);
  if (!json::sax_parse(body.begin(), body.end(), &reader)) {
    ExplorerReply out;
    out.failure = reader.fault();
    return out;
  }
  return reader.finish();
}

}  // namespace corvelle::engine
