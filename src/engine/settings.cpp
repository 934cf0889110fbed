#include "engine/settings.h"

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "engine/atomic_file.h"
#include "net/url.h"

namespace corvelle::engine {
namespace {

const char* env(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

// The help page goes to the user's browser, which reads a backslash as "/" and takes what stands before an "@" as
// user information; libcurl, which checked the address, may read the same text another way. Without either the
// two agree on the host. `url` passed net::transport_allowed, so it holds "://".
bool read_alike_by_browsers(std::string_view url) {
  if (url.find('\\') != std::string_view::npos) return false;
  const auto authority_begin = url.find("://") + 3;
  const auto authority_end = url.find_first_of("/?#", authority_begin);
  return url.substr(authority_begin, authority_end - authority_begin).find('@') == std::string_view::npos;
}

}  // namespace

std::filesystem::path settings_path() {
  if (const char* path = env("CORVELLE_SETTINGS")) return path;
  if (const char* config = env("XDG_CONFIG_HOME"); config && std::filesystem::path(config).is_absolute())
    return std::filesystem::path(config) / "corvelle" / "settings.json";
  if (const char* home = env("HOME")) return std::filesystem::path(home) / ".config" / "corvelle" / "settings.json";
  throw std::runtime_error("cannot find the settings file: set CORVELLE_SETTINGS, XDG_CONFIG_HOME or HOME");
}

Settings read_settings(const std::filesystem::path& file) {
  const std::string where = "settings file " + file.string();
  std::string text;
  try {
    text = read_file(file);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string(e.what()) +
                             "; the settings file must set api_key, api_key_h, api_key_price, price_api_url, "
                             "explorer_api_url and help_page_url");
  }
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    // The library's own message quotes the text around the fault, which may be a key.
    throw std::runtime_error(where + " is not valid JSON (error at byte " + std::to_string(e.byte) + ")");
  }
  if (!doc.is_object()) throw std::runtime_error(where + " must hold one JSON object");

  auto get = [&](const char* name) {
    auto it = doc.find(name);
    if (it == doc.end()) throw std::runtime_error(std::string("setting ") + name + " is missing from " + where);
    if (!it->is_string()) throw std::runtime_error(std::string("setting ") + name + " in " + where + " must be a text");
    return it->get<std::string>();
  };
  Settings s;
  s.api_key = get("api_key");
  s.api_key_h = get("api_key_h");
  s.api_key_price = get("api_key_price");
  s.price_api_url = get("price_api_url");
  s.explorer_api_url = get("explorer_api_url");
  s.help_page_url = get("help_page_url");
  return s;
}

void check_addresses(const Settings& s, const std::filesystem::path& file) {
  const std::string where = "settings file " + file.string();
  // Keys, raw transactions and balances travel to these addresses: in clear only on this machine.
  for (const auto& [name, value] : {std::pair{"api_key", &s.api_key}, std::pair{"price_api_url", &s.price_api_url},
                                    std::pair{"explorer_api_url", &s.explorer_api_url},
                                    std::pair{"help_page_url", &s.help_page_url}}) {
    if (!net::transport_allowed(*value)) {
      throw std::runtime_error(std::string("setting ") + name + " in " + where +
                               " must be an https:// address (plain http:// only for loopback hosts)");
    }
  }
  if (!read_alike_by_browsers(s.help_page_url)) {
    throw std::runtime_error("setting help_page_url in " + where +
                             " must be an address without user information or backslashes");
  }
}

Settings load_settings(const std::filesystem::path& file) {
  Settings s = read_settings(file);
  check_addresses(s, file);
  return s;
}

}  // namespace corvelle::engine
