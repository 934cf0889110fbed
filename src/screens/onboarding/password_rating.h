#pragma once
// The strength meter's verdict on a password, kept apart from the drawing so that the classes of characters
// can be judged by Unicode properties (Tcl's own classes disagree with them for superscripts and some scripts).
#include <string_view>

namespace corvelle::screens {

enum class PasswordRating { empty, weak, medium, strong };

// Rates the text as typed (UTF-16, surrogate pairs allowed; counted in code points, not units):
// empty; fewer than 8 characters: weak; at least one upper-case letter, one lower-case letter and one digit:
// strong; anything else: medium. A digit is any character with a decimal or digit numeric value, so the
// digits of other scripts and superscript digits count.
PasswordRating rate_password(std::u16string_view text);

}  // namespace corvelle::screens
