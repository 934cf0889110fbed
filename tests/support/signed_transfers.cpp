/*
 * Handles signed transactions outside the engine's own sending: gathers the raw ones from its
 * encrypted journal, sends a set of them to a node again, and signs a small transfer with a key
 * and nonce of the caller's choice, which is returned unsent.
 */
#include "support/signed_transfers.h"

#include "engine/transfer_journal.h"
#include "eth/account.h"
#include "eth/address.h"
#include "support/paths.h"

namespace corvelle::test {

void collect_signed(const engine::Engine& engine, const std::filesystem::path& folder, std::set<std::string>& raws) {
  const std::string text = read_text(folder / std::string(engine::transfer_journal_path));
  for (const engine::JournalEntry& e : engine::journal_from_json(engine.decrypt_data(text).view())) {
    // Takes every attempt of an entry, not just the last; the set drops repeats, so a test can
    // collect several times into it.
    for (const engine::JournalAttempt& a : e.attempts) raws.insert(a.raw);
  }
}

void broadcast_again(const eth::RpcClient& node, const std::set<std::string>& raws, bool mine) {
  // The set is ordered by text, not by nonce, so the second round offers again what the node
  // refused in the first.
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

eth::SignedTransaction another_wallets_transaction(const eth::RpcClient& node, const std::string& private_key,
                                                   const eth::uint256& nonce) {
  eth::LegacyTransaction tx;
  tx.chain_id = 1;
  tx.nonce = nonce;
  tx.gas_price = eth::parse_quantity(node.call("eth_gasPrice"));
  tx.gas = 21000;
  tx.to = eth::parse_address("0x000000000000000000000000000000000000dEaD");
  tx.value = 1;
  const crypto::PrivateKey key = eth::private_key_from_text(private_key);
  return eth::sign_transaction(tx, key.span());
}

}  // namespace corvelle::test
