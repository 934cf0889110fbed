#pragma once
// Lengths of the program's one-shot timers. Tests and scripted runs pass shorter ones so that cooldowns and
// waits do not slow them down; the program itself uses the defaults.
#include <string_view>

namespace corvelle::app {

struct Timings {
  int tooltip_delay_ms = 100;         // pointer rest before a tooltip shows
  int dashboard_cooldown_ms = 30000;  // dashboard refresh button disabled after a refresh
  int refresh_cooldown_ms = 60000;    // transfer and history screens' refresh buttons
  int continue_delay_ms = 5000;       // recovery-phrase page: Continue enabled after this long
  int estimate_delay_ms = 300;        // transfer forms: typing pause before a fee estimate starts
  int seen_delay_ms = 1000;           // transfer forms: how long a press's outcome (the sent page, the message
                                      // line) stays in view, once drawn, before it counts as seen; 0: at once

  // Reads overrides from text such as "tooltip=10,dashboard=200,refresh=200,continue=50,estimate=0,seen=0" (the
  // environment variable CORVELLE_TIMINGS of a scripted run). Unknown names or bad numbers throw
  // std::invalid_argument.
  static Timings parse(std::string_view text);
};

}  // namespace corvelle::app
