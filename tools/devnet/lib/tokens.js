'use strict';
// The token contracts the wallet knows, at their main-network addresses, with
// the facts the devnet installs there and the prices the stand-in service quotes.

// `id` names the token in devnet.env (TOKEN_<id>) and in funding requests.
// `kind` picks the contract source: "tether" for the USDT-like one whose
// transfer returns nothing, "standard" for a plain ERC-20.
// `price` is in US dollars; null means the price service does not know it.
const TOKENS = [
  { id: 'LINK', address: '0x514910771af9ca656af840dff83e8264ecf986ca', name: 'ChainLink Token', symbol: 'LINK', decimals: 18, kind: 'standard', price: 14.52 },
  { id: 'TUSD', address: '0x0000000000085d4780b73119b644ae5ecd22b376', name: 'TrueUSD', symbol: 'TUSD', decimals: 18, kind: 'standard', price: 0.9981 },
  { id: 'UNI', address: '0x1f9840a85d5af5bf1d1762f925bdaddc4201f984', name: 'Uniswap', symbol: 'UNI', decimals: 18, kind: 'standard', price: 7.84 },
  { id: 'USDC', address: '0xa0b86991c6218b36c1d19d4a2e9eb0ce3606eb48', name: 'USD Coin', symbol: 'USDC', decimals: 6, kind: 'standard', price: 0.9998 },
  { id: 'SHIB', address: '0x95ad61b0a150d79219dcf64e1e6cc01f0b64c4ce', name: 'SHIBA INU', symbol: 'SHIB', decimals: 18, kind: 'standard', price: 0.00001307 },
  { id: 'WBTC', address: '0x2260fac5e5542a773aa44fbcfedf7c193bc2c599', name: 'Wrapped BTC', symbol: 'WBTC', decimals: 8, kind: 'standard', price: 97250.31 },
  { id: 'USDT', address: '0xdac17f958d2ee523a2206206994597c13d831ec7', name: 'Tether USD', symbol: 'USDT', decimals: 6, kind: 'tether', price: 1.001 },
  // The further USDT contract the dashboard and the history add to USDT; unpriced.
  { id: 'USDT2', address: '0x0d44499364bb5a9710c79c5707025735b44ace51', name: 'Tether USD (legacy)', symbol: 'USDT', decimals: 6, kind: 'standard', price: null },
  // The further USDT contract the token transfer screen adds to USDT; unpriced.
  { id: 'USDT3', address: '0x9ccfbc0615b7485ad956f54a3b727f7eefcad1ec', name: 'Tether USD (bridged)', symbol: 'USDT', decimals: 6, kind: 'standard', price: null },
];

const ETHER_PRICE = 3456.78;

// Which state variable of each contract source holds which token fact.
const LAYOUT_LABELS = {
  standard: { name: 'name', symbol: 'symbol', decimals: 'decimals', totalSupply: 'totalSupply', balances: 'balanceOf' },
  tether: { name: 'name', symbol: 'symbol', decimals: 'decimals', totalSupply: '_totalSupply', balances: 'balances' },
};

const CONTRACT_NAMES = { standard: 'StandardToken', tether: 'TetherToken' };

// Finds a token by id (any case) or by contract address (any case).
function findToken(key) {
  const k = String(key).toLowerCase();
  return TOKENS.find((t) => t.id.toLowerCase() === k || t.address === k) || null;
}

module.exports = { TOKENS, ETHER_PRICE, LAYOUT_LABELS, CONTRACT_NAMES, findToken };
