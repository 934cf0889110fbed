#pragma once
// Text from outside the program (a node's or an explorer's error, a failure's message, a path) on the terminal.
#include <string>
#include <string_view>

namespace corvelle::net {

// `text` as one line of printable text: every control character (C0, DEL, and C1 in its two-byte UTF-8 form)
// becomes "?". Line breaks would split the line, and escape sequences would drive the terminal.
std::string printable(std::string_view text);

}  // namespace corvelle::net
