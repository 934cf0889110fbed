// The engine's two costly primitives against the same work in ethers (node), as ratios from one run:
//   wallet from phrase: BIP-39 seed (PBKDF2-HMAC-SHA512, 2048 rounds), BIP-32 down m/44'/60'/0'/0/0,
//                       public key and EIP-55 address;
//   signing:            a legacy EIP-155 transaction (RLP, Keccak-256, RFC 6979 signature, raw bytes).
// Usage: primitives_bench [iterations]   (needs node and tools/devnet/node_modules for ethers)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "eth/account.h"
#include "eth/address.h"
#include "eth/transaction.h"

namespace {

using namespace corvelle;

const char* const phrase = "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about";

template <class F>
double micros_per_op(int n, F&& f) {
  f();  // warm-up
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) f();
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / n;
}

// Runs the same loops in ethers and returns its two figures in microseconds per operation.
bool ethers_figures(int n, double& wallet_us, double& sign_us) {
  const std::string source = CORVELLE_SOURCE_DIR;
  const std::string command = "NODE_PATH='" + source + "/tools/devnet/node_modules' node '" + source +
                              "/bench/ethers_primitives.js' " + std::to_string(n) + " '" + phrase + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return false;
  const int got = std::fscanf(pipe, "%lf %lf", &wallet_us, &sign_us);
  return ::pclose(pipe) == 0 && got == 2;
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 200;
  const double wallet_us = micros_per_op(n, [] { return eth::account_from_mnemonic(phrase).address; });

  const auto keys = eth::account_from_mnemonic(phrase);
  const crypto::PrivateKey key = eth::private_key_from_text(keys.private_key);
  eth::LegacyTransaction tx;
  tx.gas_price = 30000000000ULL;
  tx.gas = 21000;
  tx.to = eth::parse_address("0x6Fac4D18c912343BF86fa7049364Dd4E424Ab9C0");
  tx.value = eth::uint256("100000000000000000");
  const double sign_us = micros_per_op(n, [&] {
    tx.nonce += 1;
    return eth::sign_transaction(tx, key.span()).raw.size();
  });

  double ethers_wallet_us = 0, ethers_sign_us = 0;
  if (!ethers_figures(n, ethers_wallet_us, ethers_sign_us)) {
    std::fprintf(stderr, "could not run ethers in node (tools/devnet/node_modules)\n");
    return 1;
  }
  std::printf("%d iterations each\n", n);
  std::printf("wallet from phrase  C++ %9.1f us   ethers %9.1f us   C++/ethers %.3f\n", wallet_us, ethers_wallet_us,
              wallet_us / ethers_wallet_us);
  std::printf("signing             C++ %9.1f us   ethers %9.1f us   C++/ethers %.3f\n", sign_us, ethers_sign_us,
              sign_us / ethers_sign_us);
  return 0;
}
