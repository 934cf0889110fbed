#pragma once
// The number texts the wallet screens show. Doubles are written the way C's printf writes them: the exact
// binary value rounded to the nearest text, an exact half to the even digit.
#include <string>

namespace corvelle::screens {

// Fixed point with exactly `places` digits after the point and no group separators: fixed(0.99985, 2) is "1.00".
std::string fixed(double value, int places);
// Two decimals with a comma between groups of three integer digits: 1234567.891 gives "1,234,567.89".
std::string grouped_fixed2(double value);
// The shortest text that reads back as the same double: "14.0", "43000.5", "1e-05", "2e+16".
std::string shortest(double value);

}  // namespace corvelle::screens
