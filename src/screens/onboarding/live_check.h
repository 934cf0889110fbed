#pragma once
// A live check of a form: it runs on every key release in the entry, whatever the key, and on every other
// change of the entry's text, since a paste with the mouse changes it without any key release.
#include <functional>

#include "screens/screen.h"
#include "tk/widget.h"

namespace corvelle::screens {

inline void live_check(Screen& s, const tk::Entry& entry, const std::function<void()>& check) {
  s.bind(entry, "<KeyRelease>", [check](const tk::Event&) { check(); });
  s.on_text_change(entry, check);
}

}  // namespace corvelle::screens
