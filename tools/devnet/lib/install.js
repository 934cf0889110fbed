'use strict';
// Puts the token contracts at their main-network addresses: the constructor
// runs inside an eth_call (so no deployment transaction lands in any account's
// history), its runtime code is copied to the real address with hardhat_setCode,
// and the storage the constructor would have written is set slot by slot.
const { Interface } = require('ethers');
const { TOKENS, LAYOUT_LABELS, CONTRACT_NAMES } = require('./tokens');
const { StorageImage } = require('./storage');

async function runtimeCode(rpc, contract, args) {
  const iface = new Interface(contract.abi);
  const creation = contract.bytecode + iface.encodeDeploy(args).slice(2);
  const code = await rpc.call('eth_call', [{ data: creation }, 'latest']);
  if (!code || code === '0x') throw new Error('the token constructor returned no runtime code');
  return code;
}

async function installTokens(rpc, contracts) {
  const codes = {};
  for (const [kind, name] of Object.entries(CONTRACT_NAMES)) {
    // Constructor arguments never reach the runtime code (no immutables), so one
    // run per contract source is enough.
    codes[kind] = await runtimeCode(rpc, contracts[name], ['', '', 0]);
  }
  for (const token of TOKENS) {
    const contract = contracts[CONTRACT_NAMES[token.kind]];
    const labels = LAYOUT_LABELS[token.kind];
    const image = new StorageImage(contract.storageLayout);
    image.setString(labels.name, token.name);
    image.setString(labels.symbol, token.symbol);
    image.setValue(labels.decimals, token.decimals);
    image.setValue(labels.totalSupply, 0);
    const calls = [['hardhat_setCode', [token.address, codes[token.kind]]]];
    for (const [slot, value] of image.entries()) calls.push(['hardhat_setStorageAt', [token.address, slot, value]]);
    await rpc.batch(calls);
  }
  await verifyTokens(rpc, contracts);
}

// Reads every token's name, symbol and decimals back through its own code.
async function verifyTokens(rpc, contracts) {
  for (const token of TOKENS) {
    const iface = new Interface(contracts[CONTRACT_NAMES[token.kind]].abi);
    const calls = ['name', 'symbol', 'decimals'].map((f) => [
      'eth_call',
      [{ to: token.address, data: iface.encodeFunctionData(f) }, 'latest'],
    ]);
    const [name, symbol, decimals] = (await rpc.batch(calls)).map((r, i) =>
      iface.decodeFunctionResult(['name', 'symbol', 'decimals'][i], r)[0],
    );
    if (name !== token.name || symbol !== token.symbol || Number(decimals) !== token.decimals) {
      throw new Error(`token ${token.id} at ${token.address} reads back as ${name}/${symbol}/${decimals}`);
    }
  }
}

module.exports = { installTokens };
