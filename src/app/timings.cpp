/*
 * Reads a comma-separated list of name=milliseconds items over the default Timings; a bad item
 * throws, so no half-read result gets out.
 */
#include "app/timings.h"

#include <charconv>
#include <stdexcept>
#include <string>

namespace corvelle::app {

Timings Timings::parse(std::string_view text) {
  Timings t;
  while (!text.empty()) {
    auto comma = text.find(',');
    std::string_view item = text.substr(0, comma);
    // Without a comma, npos + 1 would wrap to 0 and the same item would be read forever.
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    if (item.empty()) continue;
    auto eq = item.find('=');
    if (eq == std::string_view::npos) throw std::invalid_argument("timing without a value: " + std::string(item));
    std::string_view name = item.substr(0, eq), value = item.substr(eq + 1);
    int ms = 0;
    auto r = std::from_chars(value.data(), value.data() + value.size(), ms);
    // The whole value must parse: "12ms" stops at "m"; an empty value or one beyond int sets ec.
    if (r.ec != std::errc() || r.ptr != value.data() + value.size() || ms < 0) {
      throw std::invalid_argument("timing " + std::string(name) + " is not a number of milliseconds");
    }
    // A repeated name keeps its last value: "seen=5,seen=9" gives 9.
    if (name == "tooltip") t.tooltip_delay_ms = ms;
    else if (name == "dashboard") t.dashboard_cooldown_ms = ms;
    else if (name == "refresh") t.refresh_cooldown_ms = ms;
    else if (name == "continue") t.continue_delay_ms = ms;
    else if (name == "estimate") t.estimate_delay_ms = ms;
    else if (name == "seen") t.seen_delay_ms = ms;
    else throw std::invalid_argument("unknown timing: " + std::string(name));
  }
  return t;
}

}  // namespace corvelle::app
