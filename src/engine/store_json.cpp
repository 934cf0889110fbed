/*
 * Reads the decrypted user store from JSON text, gives access to its profiles and writes it back
 * in the form of Python's json.dumps. parse_store checks the UTF-8, runs StoreReader and returns
 * the object under "registered_user" with a StoreShape, which unsafe_to_replace turns into a
 * reason not to overwrite the store. The profiles object then goes through to_user_map for use, or
 * through set_profile_text and merge_profiles for changes, and store_text wraps it again for
 * writing. Reader and writer share the depth limit.
 */
#include "engine/store_json.h"

#include <charconv>
#include <optional>
#include <stdexcept>

namespace corvelle::engine {
namespace {

using nlohmann::ordered_json;

// Python's json module refuses to go deeper than its recursion limit; a store never nests beyond 3.
constexpr int kMaxDepth = 500;

// Takes one code point off the front of `s`; nothing on a byte sequence that is not UTF-8 as Python's
// strict decoder sees it (overlong forms, surrogates and values above U+10FFFF included).
std::optional<char32_t> next_code_point(std::string_view& s) {
  // `s` must not be empty: byte 0 is read before any check of the size.
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char b0 = byte(0);
  std::size_t len;
  char32_t cp;
  if (b0 < 0x80) {
    s.remove_prefix(1);
    return b0;
  } else if (b0 >= 0xc2 && b0 <= 0xdf) {
    // The mask keeps the lead byte's payload bits: c3 a9 starts as 0x03, and the loop below makes
    // it (0x03 << 6) | 0x29 = 0xe9.
    len = 2, cp = b0 & 0x1f;
  } else if (b0 >= 0xe0 && b0 <= 0xef) {
    len = 3, cp = b0 & 0x0f;
  } else if (b0 >= 0xf0 && b0 <= 0xf4) {
    len = 4, cp = b0 & 0x07;
  } else {
    // Stray continuation bytes (80 to bf) end here, as do c0 and c1, which could only begin
    // overlong forms, and f5 and above.
    return std::nullopt;
  }
  if (s.size() < len) return std::nullopt;
  for (std::size_t i = 1; i < len; ++i) {
    if ((byte(i) & 0xc0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (byte(i) & 0x3f);
  }
  // The smallest value for each length, indexed by the length: e0 80 80 decodes to 0, below 0x800,
  // and is refused as overlong.
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[len] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return std::nullopt;
  // `s` moves on only after the checks, so a refusal leaves it as it was.
  s.remove_prefix(len);
  return cp;
}

bool is_utf8(std::string_view s) {
  while (!s.empty())
    if (!next_code_point(s)) return false;
  return true;
}

// Writes four lower-case hex digits, highest first: 0xe9 becomes 00e9 after the prefix. `unit`
// must fit in 16 bits, as higher bits would be lost.
template <class Out>
void append_escape(Out& out, char32_t unit) {
  static constexpr char hex[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out.push_back(hex[(unit >> shift) & 0xf]);
}

// Whatever lies outside printable ASCII is escaped, 0x7f included, so the output is pure ASCII.
// Invalid UTF-8 throws with part of the text already in `out`, which dumps_python then discards.
template <class Out>
void dump_string(std::string_view text, Out& out) {
  out.push_back('"');
  std::string_view rest = text;
  while (!rest.empty()) {
    auto cp = next_code_point(rest);
    if (!cp) throw std::runtime_error("a text for the user store is not valid UTF-8");
    switch (*cp) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (*cp >= 0x20 && *cp <= 0x7e) {
          out.push_back(static_cast<char>(*cp));
        } else if (*cp >= 0x10000) {
          // JSON escapes hold 16 bits, so higher code points become a surrogate pair: for U+1F600,
          // v is 0xf600, giving d83d (v >> 10 is 0x3d) and de00 (the low ten bits are 0x200).
          char32_t v = *cp - 0x10000;
          append_escape(out, 0xd800 | (v >> 10));
          append_escape(out, 0xdc00 | (v & 0x3ff));
        } else {
          append_escape(out, *cp);
        }
    }
  }
  out.push_back('"');
}

// The view points into `value`, so it must not be used once that text changes or goes away.
template <class Json>
std::string_view text_of(const Json& value) {
  const auto& text = value.template get_ref<const typename Json::string_t&>();
  return {text.data(), text.size()};
}

// Shared by both dumps_python overloads, which start it at depth 0; each array or object adds one
// for its elements.
template <class Json, class Out>
void dump(const Json& value, Out& out, int depth) {
  if (depth > kMaxDepth) throw std::runtime_error("the user store nests too deeply to be written");
  switch (value.type()) {
    case Json::value_t::null: out += "null"; return;
    case Json::value_t::boolean: out += value.template get<bool>() ? "true" : "false"; return;
    case Json::value_t::number_integer: out += std::to_string(value.template get<std::int64_t>()); return;
    case Json::value_t::number_unsigned: out += std::to_string(value.template get<std::uint64_t>()); return;
    case Json::value_t::string: dump_string(text_of(value), out); return;
    case Json::value_t::array: {
      out.push_back('[');
      // Empty before the first element and ", " afterwards, so no separator trails; the space is
      // part of Python's default form.
      const char* sep = "";
      for (const auto& element : value) {
        out += sep;
        dump(element, out, depth + 1);
        sep = ", ";
      }
      out.push_back(']');
      return;
    }
    case Json::value_t::object: {
      out.push_back('{');
      const char* sep = "";
      for (const auto& [key, element] : value.items()) {
        out += sep;
        dump_string(std::string_view(key.data(), key.size()), out);
        out += ": ";
        dump(element, out, depth + 1);
        sep = ", ";
      }
      out.push_back('}');
      return;
    }
    default:
      // Fractional numbers (Python writes its own shortest form, and very large integers arrive here
      // as doubles) and binary values cannot be written back unchanged.
      throw std::runtime_error("the user store holds a value that cannot be written back unchanged");
  }
}

// A JSON reader for the decrypted store that accepts what nlohmann's parser accepts and builds the
// same values, but writes every text straight into wiped storage: no token buffer, no intermediate
// copy of a secret is left behind in freed memory.
class StoreReader {
 public:
  // The text is viewed, not copied, and must outlive the reader.
  explicit StoreReader(std::string_view text) : text_(text) {}

  // False when the text is not one JSON value (with white space around it).
  bool read(StoreJson& out) {
    skip_space();
    if (!value(out, 0)) return false;
    skip_space();
    // Anything left over, such as a second value, makes the whole text invalid.
    return pos_ == text_.size();
  }

 private:
  bool at_end() const { return pos_ >= text_.size(); }
  // A NUL byte in the text looks like the end here. Neither can begin a value, and string() asks
  // at_end itself.
  char peek() const { return at_end() ? '\0' : text_[pos_]; }
  void skip_space() {
    while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++pos_;
  }
  bool literal(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  // Chooses the reader by the first character. False means bad syntax and may leave `out` half
  // built, which parse_store discards; too much depth throws instead, so it is not taken for text
  // that is no JSON.
  bool value(StoreJson& out, int depth) {
    if (depth > kMaxDepth) throw std::runtime_error("the user store nests too deeply");
    switch (peek()) {
      case '{': return object(out, depth);
      case '[': return array(out, depth);
      case '"': {
        // The value becomes an empty string first, so that string() appends straight into the
        // storage that stays.
        out = StoreJson::value_t::string;
        return string(out.get_ref<crypto::SecretString&>());
      }
      case 't': out = true; return literal("true");
      case 'f': out = false; return literal("false");
      case 'n': out = nullptr; return literal("null");
      default: return number(out);
    }
  }

  bool object(StoreJson& out, int depth) {
    ++pos_;
    out = StoreJson::object();
    skip_space();
    if (peek() == '}') return ++pos_, true;
    for (;;) {
      skip_space();
      if (peek() != '"') return false;
      crypto::SecretString key;
      key.reserve(32);  // off the short-string buffer, which lives on this stack frame
      if (!string(key)) return false;
      skip_space();
      if (peek() != ':') return false;
      ++pos_;
      skip_space();
      StoreJson element;
      if (!value(element, depth + 1)) return false;
      // A repeated name keeps its first place and takes the last value, as the other readers do.
      out[std::move(key)] = std::move(element);
      skip_space();
      // After a comma the loop demands another name, so {"a": 1,} is refused.
      if (peek() == ',') {
        ++pos_;
        continue;
      }
      if (peek() != '}') return false;
      ++pos_;
      return true;
    }
  }

  // Works as object() does without the names. In [1,] the closing bracket after the comma reaches
  // number(), which refuses it.
  bool array(StoreJson& out, int depth) {
    ++pos_;
    out = StoreJson::array();
    skip_space();
    if (peek() == ']') return ++pos_, true;
    for (;;) {
      skip_space();
      StoreJson element;
      if (!value(element, depth + 1)) return false;
      out.push_back(std::move(element));
      skip_space();
      if (peek() == ',') {
        ++pos_;
        continue;
      }
      if (peek() != ']') return false;
      ++pos_;
      return true;
    }
  }

  std::optional<char32_t> hex4() {
    // pos_ never passes the end of the text, so this subtraction cannot wrap round.
    if (text_.size() - pos_ < 4) return std::nullopt;
    char32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      char c = text_[pos_++];
      int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0) return std::nullopt;
      v = (v << 4) | static_cast<char32_t>(d);
    }
    return v;
  }

  // Takes no surrogates; string() joins or refuses them first. For example U+20AC gives e2 82 ac:
  // 0xe0 | 2, 0x80 | 0x02, 0x80 | 0x2c.
  static void append_utf8(crypto::SecretString& out, char32_t cp) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xc0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xe0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
    } else {
      out.push_back(static_cast<char>(0xf0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3f)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
    }
  }

  // At the opening quote; appends the decoded text to `out`.
  bool string(crypto::SecretString& out) {
    ++pos_;
    while (!at_end()) {
      // Unsigned, because a byte such as 0xc3 could be negative as a plain char and be refused
      // below as a control character. Bytes from 0x80 up are copied unchecked, since parse_store
      // has already tested the whole text as UTF-8.
      const auto c = static_cast<unsigned char>(text_[pos_++]);
      if (c == '"') return true;
      if (c < 0x20) return false;
      if (c != '\\') {
        out.push_back(static_cast<char>(c));
        continue;
      }
      if (at_end()) return false;
      switch (text_[pos_++]) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
          auto unit = hex4();
          // A low surrogate cannot come first, and a high one needs its partner right after it. A
          // lone half has no valid UTF-8 form, and dump_string would refuse to write it.
          if (!unit || (*unit >= 0xdc00 && *unit <= 0xdfff)) return false;
          char32_t cp = *unit;
          if (cp >= 0xd800 && cp <= 0xdbff) {
            if (!literal("\\u")) return false;
            auto low = hex4();
            if (!low || *low < 0xdc00 || *low > 0xdfff) return false;
            // The reverse of the split in dump_string: d83d and de00 give 0x10000 + (0x3d << 10) +
            // 0x200 = 0x1f600.
            cp = 0x10000 + ((cp - 0xd800) << 10) + (*low - 0xdc00);
          }
          append_utf8(out, cp);
          break;
        }
        default: return false;
      }
    }
    return false;
  }

  static bool is_digit(char c) { return c >= '0' && c <= '9'; }

  bool number(StoreJson& out) {
    const std::size_t start = pos_;
    bool integral = true;
    if (peek() == '-') ++pos_;
    // A leading 0 ends the integer part: in 01 the reader stops before the 1, and the caller
    // refuses it as leftover text.
    if (peek() == '0') {
      ++pos_;
    } else if (is_digit(peek())) {
      while (is_digit(peek())) ++pos_;
    } else {
      return false;
    }
    if (peek() == '.') {
      integral = false;
      ++pos_;
      if (!is_digit(peek())) return false;
      while (is_digit(peek())) ++pos_;
    }
    if (peek() == 'e' || peek() == 'E') {
      integral = false;
      ++pos_;
      if (peek() == '+' || peek() == '-') ++pos_;
      if (!is_digit(peek())) return false;
      while (is_digit(peek())) ++pos_;
    }
    const char* first = text_.data() + start;
    const char* last = text_.data() + pos_;
    // 18446744073709551616 is one past the unsigned range, so from_chars reports an error and the
    // number is read as a double below. dump later refuses to write such a value.
    if (integral) {
      // Non-negative integers are unsigned, negative ones signed; beyond 64 bits they become doubles.
      if (*first == '-') {
        std::int64_t v = 0;
        if (auto r = std::from_chars(first, last, v); r.ec == std::errc() && r.ptr == last) return out = v, true;
      } else {
        std::uint64_t v = 0;
        if (auto r = std::from_chars(first, last, v); r.ec == std::errc() && r.ptr == last) return out = v, true;
      }
    }
    double d = 0;
    auto r = std::from_chars(first, last, d);
    if (r.ptr != last || (r.ec != std::errc() && r.ec != std::errc::result_out_of_range)) return false;
    if (r.ec == std::errc::result_out_of_range) return false;  // infinity cannot be held
    out = d;
    return true;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// The member `name` of an object, or nullptr.
const StoreJson* member(const StoreJson& object, std::string_view name) {
  if (!object.is_object()) return nullptr;
  for (const auto& [key, element] : object.items())
    if (std::string_view(key.data(), key.size()) == name) return &element;
  return nullptr;
}

// Assigns into the value's own string, so no temporary string holds the text on the way.
StoreJson text_value(std::string_view text) {
  StoreJson value = StoreJson::value_t::string;
  value.get_ref<crypto::SecretString&>().assign(text.data(), text.size());
  return value;
}

// Reserves before assigning for the same reason as the key in StoreReader::object: a short text
// would otherwise sit inside the string object itself.
crypto::SecretString key_text(std::string_view text) {
  crypto::SecretString key;
  key.reserve(32);
  key.assign(text.data(), text.size());
  return key;
}

}  // namespace

std::string dumps_python(const ordered_json& value) {
  std::string out;
  dump(value, out, 0);
  return out;
}

crypto::SecretText dumps_python(const StoreJson& value) {
  crypto::SecretText out;
  dump(value, out.buffer(), 0);
  return out;
}

StoreContent parse_store(std::string_view plaintext) {
  // Has to come before the reader, which copies raw bytes without checking them.
  if (!is_utf8(plaintext)) throw std::runtime_error("the user store's text is not UTF-8");
  StoreJson doc;
  // Text that is no JSON is reported through the shape with empty profiles, whereas valid JSON of
  // the wrong type throws.
  if (!StoreReader(plaintext).read(doc)) return {StoreJson::object(), StoreShape::not_json};
  if (!doc.is_object()) throw std::runtime_error("the user store is not a JSON object");
  auto it = doc.find(key_text("registered_user"));
  if (it == doc.end()) return {StoreJson::object(), StoreShape::no_profiles};
  if (!it->is_object()) throw std::runtime_error("the user store's \"registered_user\" is not an object");
  // "registered_user" is known to be present, so a size of 1 means it is the only member. Repeated
  // names were already folded into one by the reader.
  auto shape = doc.size() == 1 ? StoreShape::expected : StoreShape::extra_members;
  return {std::move(*it), shape};
}

// A null result means the stored text may be replaced; otherwise the result says what a rewrite
// would lose or overwrite.
const char* unsafe_to_replace(StoreShape shape) {
  switch (shape) {
    case StoreShape::expected: return nullptr;
    case StoreShape::not_json: return "its text is not JSON";
    case StoreShape::no_profiles: return "it has no \"registered_user\" member";
    case StoreShape::extra_members: return "it holds members besides \"registered_user\"";
  }
  return "its shape is unknown";
}

// Returns a view into `profile`, to be used before the profile is changed or destroyed. A missing
// member and one that is not a string throw alike.
std::string_view profile_text(const StoreJson& profile, const char* member_name) {
  if (!profile.is_object()) throw std::runtime_error("a profile in the user store is not an object");
  const StoreJson* text = member(profile, member_name);
  if (!text || !text->is_string())
    throw std::runtime_error(std::string("a profile in the user store has no text \"") + member_name + "\"");
  return text_of(*text);
}

// Adds the member if it is absent and replaces its value whatever type it had; the other members
// stay as they are.
void set_profile_text(StoreJson& profile, const char* member, std::string_view text) {
  if (!profile.is_object()) throw std::runtime_error("a profile in the user store is not an object");
  profile[key_text(member)] = text_value(text);
}

// All four members are checked before any is read, so profile_text cannot throw here. A profile
// that is not an object also gives nothing, because member() finds no name in it.
std::optional<UserRecord> to_user_record(const StoreJson& profile) {
  const char* const members[] = {"password", "mnemonic", "private_key", "address"};
  for (const char* name : members) {
    const StoreJson* text = member(profile, name);
    if (!text || !text->is_string()) return std::nullopt;
  }
  return UserRecord{profile_text(profile, "password"), profile_text(profile, "mnemonic"),
                    profile_text(profile, "private_key"), std::string(profile_text(profile, "address"))};
}

// One damaged profile does not fail the whole map: its name is entered through put_incomplete and
// the walk goes on.
UserMap to_user_map(const StoreJson& profiles) {
  UserMap users;
  for (const auto& [key, profile] : profiles.items()) {
    std::string name(key.data(), key.size());
    if (auto record = to_user_record(profile)) {
      users.put(name, std::move(*record));
    } else {
      users.put_incomplete(name);
    }
  }
  return users;
}

// Builds a fresh profile with an empty "tokens" object; a UserRecord read by to_user_record
// carries no tokens over.
StoreJson to_json(const UserRecord& record) {
  StoreJson profile = StoreJson::object();
  profile[key_text("password")] = text_value(record.password.view());
  profile[key_text("mnemonic")] = text_value(record.mnemonic.view());
  profile[key_text("private_key")] = text_value(record.private_key.view());
  profile[key_text("address")] = text_value(record.address);
  profile[key_text("tokens")] = StoreJson::object();
  return profile;
}

// A name already in `profiles` gets its whole profile replaced, tokens included, while names not
// in `given` are left alone. To change one text of a stored profile, use set_profile_text.
void merge_profiles(StoreJson& profiles, const UserMap& given) {
  for (const auto& [name, record] : given) profiles[key_text(name)] = to_json(record);
}

// The inverse of parse_store: "registered_user" is the only member, so the result reads back with
// the shape `expected`. Throws if a profile holds a value that dump cannot write, such as a
// fractional number.
crypto::SecretText store_text(const StoreJson& profiles) {
  StoreJson store = StoreJson::object();
  store[key_text("registered_user")] = profiles;
  return dumps_python(store);
}

}  // namespace corvelle::engine
