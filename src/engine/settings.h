#pragma once
// The deployment's settings: the node's JSON-RPC URL (with its project identifier), the services' API
// keys and base addresses, and the help page. They are secrets in part, so no message ever quotes a
// value; errors name the setting and the file only.
#include <filesystem>
#include <string>

namespace corvelle::engine {

struct Settings {
  std::string api_key;           // the node's whole JSON-RPC URL
  std::string api_key_h;         // block explorer API key
  std::string api_key_price;     // price service API key
  std::string price_api_url;     // price service base address, no closing "/"
  std::string explorer_api_url;  // block explorer base address, no closing "/"
  std::string help_page_url;     // opened by the sign-in screen's help link
};

// The settings file: $CORVELLE_SETTINGS, else $XDG_CONFIG_HOME/corvelle/settings.json, else
// $HOME/.config/corvelle/settings.json. Empty variables count as unset, and so does a relative
// XDG_CONFIG_HOME (the XDG rule). Throws std::runtime_error when no place can be worked out.
std::filesystem::path settings_path();

// Reads the six settings from a JSON object in `file`. Throws std::runtime_error naming the file (and
// the setting) when the file cannot be read, is not a JSON object, or lacks a setting or holds it as
// anything but a text, and when one of the four addresses (api_key, price_api_url, explorer_api_url,
// help_page_url) is not https:// (plain http:// is taken for loopback hosts only) with the host right after
// "://", and when help_page_url holds a backslash or user information (the browser must read it as checked).
Settings load_settings(const std::filesystem::path& file);
inline Settings load_settings() { return load_settings(settings_path()); }

// The two halves of load_settings, for a start-up that reads the file at once and checks the addresses
// later: the check parses them with libcurl, which may still be loading (net/curl_library.h).
// read_settings throws as load_settings does for the file; check_addresses for the addresses of
// `settings`, read from `file`.
Settings read_settings(const std::filesystem::path& file);
void check_addresses(const Settings& settings, const std::filesystem::path& file);

}  // namespace corvelle::engine
