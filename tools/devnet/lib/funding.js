'use strict';
// Sets Ether and token balances of any address by writing node state directly
// (hardhat_setBalance, and the token's balance slot plus its total supply).
// One queue: concurrent requests never interleave their read-modify-writes.
const { parseUnits, getAddress, formatUnits } = require('ethers');
const { TOKENS, LAYOUT_LABELS, CONTRACT_NAMES, findToken } = require('./tokens');
const { variable, mappingSlot, quantity, word } = require('./storage');

function parseAmount(text, decimals, what) {
  const s = String(text).trim();
  if (!/^\d+(\.\d+)?$/.test(s)) throw new Error(`${what}: "${s}" is not a non-negative decimal amount`);
  return parseUnits(s, decimals);
}

class Funder {
  constructor(rpc, contracts) {
    this.rpc = rpc;
    this.contracts = contracts;
    this.queue = Promise.resolve();
  }

  // `eth` and the token amounts are decimal texts in whole units (ether, tokens);
  // `tokens` maps a token id (LINK, USDT2, ...) or contract address to an amount.
  // Balances are set, not added. Answers the balances now held, in base units.
  fund(address, { eth, tokens } = {}) {
    const run = this.queue.then(() => this._fund(address, eth, tokens || {}));
    this.queue = run.catch(() => {});
    return run;
  }

  async _fund(address, eth, tokens) {
    const holder = getAddress(String(address));
    const plan = [];
    for (const [key, amount] of Object.entries(tokens)) {
      const token = findToken(key);
      if (!token) throw new Error(`unknown token "${key}"`);
      plan.push([token, parseAmount(amount, token.decimals, token.id)]);
    }
    const wei = eth === undefined || eth === null ? null : parseAmount(eth, 18, 'eth');
    if (wei !== null) await this.rpc.call('hardhat_setBalance', [holder, quantity(wei)]);
    for (const [token, units] of plan) await this._setTokenBalance(token, holder, units);
    return this.balances(holder);
  }

  async _setTokenBalance(token, holder, units) {
    const labels = LAYOUT_LABELS[token.kind];
    const layout = this.contracts[CONTRACT_NAMES[token.kind]].storageLayout;
    const balanceSlot = quantity(mappingSlot(holder, variable(layout, labels.balances).slot));
    const supplySlot = quantity(variable(layout, labels.totalSupply).slot);
    const [held, supply] = await this.rpc.batch([
      ['eth_getStorageAt', [token.address, balanceSlot, 'latest']],
      ['eth_getStorageAt', [token.address, supplySlot, 'latest']],
    ]);
    const newSupply = BigInt(supply) - BigInt(held) + units;
    await this.rpc.batch([
      ['hardhat_setStorageAt', [token.address, balanceSlot, word(units)]],
      ['hardhat_setStorageAt', [token.address, supplySlot, word(newSupply)]],
    ]);
  }

  // Balances read through the contracts themselves (balanceOf), in base units.
  async balances(address) {
    const holder = getAddress(String(address));
    const data = '0x70a08231' + holder.slice(2).toLowerCase().padStart(64, '0');
    const calls = [['eth_getBalance', [holder, 'latest']]];
    for (const t of TOKENS) calls.push(['eth_call', [{ to: t.address, data }, 'latest']]);
    const [wei, ...raw] = await this.rpc.batch(calls);
    const tokens = {};
    TOKENS.forEach((t, i) => {
      tokens[t.id] = BigInt(raw[i]).toString();
    });
    return { address: holder, eth_wei: BigInt(wei).toString(), eth: formatUnits(BigInt(wei), 18), tokens };
  }
}

module.exports = { Funder, parseAmount };
