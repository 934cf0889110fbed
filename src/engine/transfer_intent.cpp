#include "engine/transfer_intent.h"

#include "engine/ascii_lower.h"

namespace corvelle::engine {
namespace {

// "1.50" and "1.5", "01" and "1" are one amount.
std::string plain_amount(std::string_view s) {
  std::string out(s);
  if (out.find('.') != std::string::npos) {
    while (!out.empty() && out.back() == '0') out.pop_back();
    if (!out.empty() && out.back() == '.') out.pop_back();
  }
  const std::size_t first = out.find_first_not_of('0');
  out.erase(0, first == std::string::npos ? out.size() : first);
  if (out.empty() || out.front() == '.') out.insert(0, "0");
  return out;
}

}  // namespace

bool TransferIntent::same_transfer(const TransferIntent& other) const {
  return ascii_lower(from) == ascii_lower(other.from) && ascii_lower(to) == ascii_lower(other.to) &&
         ascii_lower(contract) == ascii_lower(other.contract) && plain_amount(amount) == plain_amount(other.amount);
}

}  // namespace corvelle::engine
