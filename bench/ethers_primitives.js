'use strict';
// The same work as primitives_bench's C++ loops, in ethers: prints microseconds per wallet from a
// phrase and per signed legacy transaction. Usage: node ethers_primitives.js <iterations> <phrase>
const { Wallet, Transaction } = require('ethers');

const n = Number(process.argv[2]);
const phrase = process.argv[3];
const time = (f) => {
  f();
  const start = process.hrtime.bigint();
  for (let i = 0; i < n; i++) f();
  return Number(process.hrtime.bigint() - start) / 1000 / n;
};

const wallet = Wallet.fromPhrase(phrase);
const walletUs = time(() => Wallet.fromPhrase(phrase).address);
let nonce = 0;
const signUs = time(() => {
  const tx = Transaction.from({
    type: 0, chainId: 1, nonce: ++nonce, gasPrice: 30000000000n, gasLimit: 21000n,
    to: '0x6Fac4D18c912343BF86fa7049364Dd4E424Ab9C0', value: 100000000000000000n, data: '0x',
  });
  tx.signature = wallet.signingKey.sign(tx.unsignedHash);
  return tx.serialized;
});
console.log(walletUs, signUs);
