// Arbitrary explorer rows (timestamps, values, addresses of any text) made into display rows: no
// failure, never more rows than came in, newest first, and every row in the screen's form.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/history.h"

using namespace corvelle::engine;

namespace {

const std::string own = "0x9858effd232b4033e47d90003d41ec34ecaeda94";

// The input as rows of six fields, fields split at '\n' and rows at '\0'; the label field picks
// ETH or USDT by its first byte, and an empty `from` field becomes the own address.
std::vector<RawHistoryRow> rows_of(std::string_view input) {
  std::vector<RawHistoryRow> rows;
  while (!input.empty()) {
    const std::string_view record = input.substr(0, input.find('\0'));
    std::vector<std::string> fields;
    std::string_view rest = record;
    for (int i = 0; i < 6; ++i) {
      const auto cut = rest.find('\n');
      fields.emplace_back(rest.substr(0, cut));
      rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    }
    const std::string label = !fields[1].empty() && fields[1][0] % 2 ? "USDT" : "ETH";
    rows.push_back(RawHistoryRow{fields[0], label, fields[2].empty() ? own : fields[2], fields[3], fields[4],
                                 fields[5]});
    if (record.size() == input.size()) break;
    input.remove_prefix(record.size() + 1);
  }
  return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<RawHistoryRow> rows = rows_of(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::vector<HistoryRow> shown = format_history(rows, own);
  if (shown.size() > rows.size()) std::abort();
  for (const HistoryRow& row : shown) {
    const bool sent = row.amount.starts_with("- ");
    if (!sent && !row.amount.starts_with("+ ")) std::abort();
    if (!row.amount.ends_with(" " + row.label)) std::abort();
    if (!row.counterpart.starts_with(sent ? "To: " : "From: ")) std::abort();
    // "dd-mm-YYYY, HH:MM", the year as long as it takes.
    const std::string& d = row.date;
    if (d.size() < 17 || d[2] != '-' || d[5] != '-' || d.compare(d.size() - 7, 2, ", ") != 0 || d[d.size() - 3] != ':') {
      std::abort();
    }
  }
  return 0;
}
