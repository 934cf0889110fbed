#pragma once
// Exact 256-bit unsigned integers for wei and token base units. Overflow and negative results
// throw std::overflow_error / std::range_error instead of wrapping, so an amount can never
// silently turn into another amount.
#include <boost/multiprecision/cpp_int.hpp>

namespace corvelle::eth {

using uint256 = boost::multiprecision::number<boost::multiprecision::cpp_int_backend<
    256, 256, boost::multiprecision::unsigned_magnitude, boost::multiprecision::checked, void>>;

}  // namespace corvelle::eth
