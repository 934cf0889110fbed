'use strict';
// A short past for the first test accounts, so the history of account 0 is not
// empty on a fresh devnet: Ether and token transfers in both directions spread
// over the last three days, then every balance is set to the figures below.
const { Interface, parseUnits, parseEther } = require('ethers');
const { findToken, CONTRACT_NAMES, TOKENS } = require('./tokens');

const HOUR = 3600;

// Account indices, amounts and how long before now each transfer happened.
const PAST = [
  { ago: 70 * HOUR, from: 1, to: 0, eth: '2.5' },
  { ago: 49 * HOUR, from: 0, to: 1, token: 'USDT', amount: '120.5' },
  { ago: 26 * HOUR, from: 1, to: 0, token: 'USDT2', amount: '75' },
  { ago: 5 * HOUR, from: 0, to: 2, eth: '0.25' },
  { ago: 1 * HOUR, from: 1, to: 0, token: 'LINK', amount: '10' },
];

function allTokens(amount) {
  return Object.fromEntries(TOKENS.map((t) => [t.id, amount]));
}

// Balances after the seed, every token named. Account 0 is the test wallet that scripts/run offers: what a real
// wallet might hold, so that its dashboard reads like one (about 43,600 USD). Accounts 1 and 2 keep large round
// figures: account 1 every token, account 2 none.
const START_BALANCES = [
  {
    eth: '5',
    tokens: {
      LINK: '40', TUSD: '250', UNI: '60', USDC: '300', SHIB: '1500000', WBTC: '0.25', USDT: '400', USDT2: '0', USDT3: '0',
    },
  },
  { eth: '10000', tokens: allTokens('500') },
  { eth: '10000', tokens: allTokens('0') },
];

async function seedHistory(rpc, contracts, funder, accounts, genesisTime) {
  const now = Math.floor(Date.now() / 1000);
  for (const [i, start] of START_BALANCES.entries()) {
    await funder.fund(accounts[i].address, { tokens: start.tokens });
  }
  for (const step of PAST) {
    const at = Math.max(now - step.ago, genesisTime + 1);
    await rpc.call('evm_setNextBlockTimestamp', ['0x' + at.toString(16)]);
    const tx = { from: accounts[step.from].address };
    if (step.eth) {
      tx.to = accounts[step.to].address;
      tx.value = '0x' + parseEther(step.eth).toString(16);
    } else {
      const token = findToken(step.token);
      const iface = new Interface(contracts[CONTRACT_NAMES[token.kind]].abi);
      tx.to = token.address;
      tx.data = iface.encodeFunctionData('transfer', [
        accounts[step.to].address,
        parseUnits(step.amount, token.decimals),
      ]);
    }
    tx.gas = await rpc.call('eth_estimateGas', [tx]);
    const hash = await rpc.call('eth_sendTransaction', [tx]);
    const receipt = await rpc.call('eth_getTransactionReceipt', [hash]);
    if (!receipt || receipt.status !== '0x1') throw new Error(`seed transfer ${JSON.stringify(step)} failed`);
  }
  // Back to the wall clock: later blocks carry the real time again.
  await rpc.call('evm_setNextBlockTimestamp', ['0x' + Math.floor(Date.now() / 1000).toString(16)]);
  await rpc.call('evm_mine', []);
  for (const [i, start] of START_BALANCES.entries()) {
    await funder.fund(accounts[i].address, start);
  }
}

module.exports = { seedHistory, START_BALANCES };
