/*
 * Walks the text once by code point, collecting a length and three class flags, then judges length
 * before classes.
 */
#include "screens/onboarding/password_rating.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

namespace corvelle::screens {

namespace {

// Fractions such as ½ have a numeric value but neither of these types, so they do not count.
bool is_digit(UChar32 c) {
  const auto type = u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE);
  return type == U_NT_DECIMAL || type == U_NT_DIGIT;
}

}  // namespace

PasswordRating rate_password(std::u16string_view text) {
  std::size_t length = 0;
  bool upper = false, lower = false, digit = false;
  const auto* s = text.data();
  const auto n = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < n;) {
    UChar32 c;
    // Advances i by one unit, or two for a surrogate pair; an unpaired surrogate counts as one
    // character.
    U16_NEXT(s, i, n, c);
    ++length;
    upper = upper || u_hasBinaryProperty(c, UCHAR_UPPERCASE);
    lower = lower || u_hasBinaryProperty(c, UCHAR_LOWERCASE);
    digit = digit || is_digit(c);
  }
  if (length == 0) return PasswordRating::empty;
  // "Abc123" has all three classes but only 6 characters, so it stops here.
  if (length < 8) return PasswordRating::weak;
  if (upper && lower && digit) return PasswordRating::strong;
  return PasswordRating::medium;
}

}  // namespace corvelle::screens
