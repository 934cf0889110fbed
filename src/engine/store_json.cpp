#include "engine/store_json.h"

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
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char b0 = byte(0);
  std::size_t len;
  char32_t cp;
  if (b0 < 0x80) {
    s.remove_prefix(1);
    return b0;
  } else if (b0 >= 0xc2 && b0 <= 0xdf) {
    len = 2, cp = b0 & 0x1f;
  } else if (b0 >= 0xe0 && b0 <= 0xef) {
    len = 3, cp = b0 & 0x0f;
  } else if (b0 >= 0xf0 && b0 <= 0xf4) {
    len = 4, cp = b0 & 0x07;
  } else {
    return std::nullopt;
  }
  if (s.size() < len) return std::nullopt;
  for (std::size_t i = 1; i < len; ++i) {
    if ((byte(i) & 0xc0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (byte(i) & 0x3f);
  }
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[len] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return std::nullopt;
  s.remove_prefix(len);
  return cp;
}

bool is_utf8(std::string_view s) {
  while (!s.empty())
    if (!next_code_point(s)) return false;
  return true;
}

void append_escape(std::string& out, char32_t unit) {
  static constexpr char hex[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out.push_back(hex[(unit >> shift) & 0xf]);
}

void dump_string(const std::string& text, std::string& out) {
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

void dump(const ordered_json& value, std::string& out, int depth) {
  if (depth > kMaxDepth) throw std::runtime_error("the user store nests too deeply to be written");
  switch (value.type()) {
    case ordered_json::value_t::null: out += "null"; return;
    case ordered_json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; return;
    case ordered_json::value_t::number_integer: out += std::to_string(value.get<std::int64_t>()); return;
    case ordered_json::value_t::number_unsigned: out += std::to_string(value.get<std::uint64_t>()); return;
    case ordered_json::value_t::string: dump_string(value.get_ref<const std::string&>(), out); return;
    case ordered_json::value_t::array: {
      out.push_back('[');
      const char* sep = "";
      for (const auto& element : value) {
        out += sep;
        dump(element, out, depth + 1);
        sep = ", ";
      }
      out.push_back(']');
      return;
    }
    case ordered_json::value_t::object: {
      out.push_back('{');
      const char* sep = "";
      for (const auto& [key, element] : value.items()) {
        out += sep;
        dump_string(key, out);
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

}  // namespace

std::string dumps_python(const ordered_json& value) {
  std::string out;
  dump(value, out, 0);
  return out;
}

StoreContent parse_store(std::string_view plaintext) {
  if (!is_utf8(plaintext)) throw std::runtime_error("the user store's text is not UTF-8");
  auto doc = ordered_json::parse(plaintext, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return {ordered_json::object(), StoreShape::not_json};
  if (!doc.is_object()) throw std::runtime_error("the user store is not a JSON object");
  auto it = doc.find("registered_user");
  if (it == doc.end()) return {ordered_json::object(), StoreShape::no_profiles};
  if (!it->is_object()) throw std::runtime_error("the user store's \"registered_user\" is not an object");
  auto shape = doc.size() == 1 ? StoreShape::expected : StoreShape::extra_members;
  return {std::move(*it), shape};
}

const char* unsafe_to_replace(StoreShape shape) {
  switch (shape) {
    case StoreShape::expected: return nullptr;
    case StoreShape::not_json: return "its text is not JSON";
    case StoreShape::no_profiles: return "it has no \"registered_user\" member";
    case StoreShape::extra_members: return "it holds members besides \"registered_user\"";
  }
  return "its shape is unknown";
}

const std::string& profile_text(const ordered_json& profile, const char* member) {
  if (!profile.is_object()) throw std::runtime_error("a profile in the user store is not an object");
  auto it = profile.find(member);
  if (it == profile.end() || !it->is_string())
    throw std::runtime_error(std::string("a profile in the user store has no text \"") + member + "\"");
  return it->get_ref<const std::string&>();
}

UserMap to_user_map(const ordered_json& profiles) {
  UserMap users;
  for (const auto& [name, profile] : profiles.items()) {
    users.put(name, {profile_text(profile, "password"), profile_text(profile, "mnemonic"),
                     profile_text(profile, "private_key"), profile_text(profile, "address")});
  }
  return users;
}

ordered_json to_json(const UserRecord& record) {
  ordered_json profile = ordered_json::object();
  profile["password"] = record.password;
  profile["mnemonic"] = record.mnemonic;
  profile["private_key"] = record.private_key;
  profile["address"] = record.address;
  profile["tokens"] = ordered_json::object();
  return profile;
}

void merge_profiles(ordered_json& profiles, const UserMap& given) {
  for (const auto& [name, record] : given) profiles[name] = to_json(record);
}

std::string store_text(const ordered_json& profiles) {
  ordered_json store = ordered_json::object();
  store["registered_user"] = profiles;
  return dumps_python(store);
}

}  // namespace corvelle::engine
