#include "support/signed_transfers.h"

#include "engine/transfer_journal.h"
#include "support/paths.h"

namespace corvelle::test {

void collect_signed(const engine::Engine& engine, const std::filesystem::path& folder, std::set<std::string>& raws) {
  const std::string text = read_text(folder / std::string(engine::transfer_journal_path));
  for (const engine::JournalEntry& e : engine::journal_from_json(engine.decrypt_data(text).view())) {
    for (const engine::JournalAttempt& a : e.attempts) raws.insert(a.raw);
  }
}

void broadcast_again(const eth::RpcClient& node, const std::set<std::string>& raws, bool mine) {
  for (int round = 0; round < 2; ++round) {
    for (const std::string& raw : raws) {
      try {
        node.call("eth_sendRawTransaction", {raw});
      } catch (const eth::RpcError&) {
      }
    }
    if (mine) node.call("evm_mine");
  }
}

}  // namespace corvelle::test
