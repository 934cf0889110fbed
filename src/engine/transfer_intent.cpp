#include "engine/transfer_intent.h"

#include <cctype>

namespace corvelle::engine {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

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
  return lower(from) == lower(other.from) && lower(to) == lower(other.to) &&
         lower(contract) == lower(other.contract) && plain_amount(amount) == plain_amount(other.amount);
}

}  // namespace corvelle::engine
