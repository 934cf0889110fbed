'use strict';
// Stand-in for the price service's two simple-price requests, answering the
// fixture prices of lib/tokens.js in the service's reply shapes.
const { TOKENS, ETHER_PRICE } = require('./tokens');
const { json } = require('./stage');

const PRICE_BY_CONTRACT = new Map(TOKENS.filter((t) => t.price !== null).map((t) => [t.address, t.price]));
const PRICE_BY_ID = new Map([['ethereum', ETHER_PRICE]]);

function priceKey(req, url) {
  return url.searchParams.get('x_cg_pro_api_key') ?? req.headers['x-cg-pro-api-key'];
}

function classifyPrice(stage) {
  return (req, url) => {
    let kind = 'other';
    if (url.pathname.startsWith('/api/v3/simple/token_price/')) kind = 'token_price';
    else if (url.pathname === '/api/v3/simple/price') kind = 'ether_price';
    return { kind, session: stage.sessionByKey('price_key', priceKey(req, url)) };
  };
}

function list(param) {
  return param === null ? null : param.split(',').map((s) => s.trim().toLowerCase()).filter((s) => s !== '');
}

// Entries for the asked ids; only "usd" is quoted, other currencies are left out.
function quote(ids, currencies, table) {
  const out = {};
  for (const id of ids) {
    if (!table.has(id)) continue;
    out[id] = {};
    if (currencies.includes('usd')) out[id].usd = table.get(id);
  }
  return out;
}

function handlePrice({ req, url, info }) {
  if (req.method !== 'GET') return json(405, { error: 'Method Not Allowed' });
  if (info.session === null) {
    const missing = priceKey(req, url) === undefined || priceKey(req, url) === null;
    return json(401, { status: { error_code: missing ? 10002 : 10010, error_message: missing ? 'API Key Missing' : 'Invalid API Key' } });
  }
  if (info.kind === 'other') return json(404, { error: 'Not Found' });
  const currencies = list(url.searchParams.get('vs_currencies'));
  if (currencies === null) return json(400, { error: 'Missing parameter vs_currencies' });
  if (info.kind === 'ether_price') {
    const ids = list(url.searchParams.get('ids'));
    if (ids === null) return json(400, { error: 'Missing parameter ids' });
    return json(200, quote(ids, currencies, PRICE_BY_ID));
  }
  const platform = url.pathname.slice('/api/v3/simple/token_price/'.length);
  if (platform !== 'ethereum') return json(404, { error: 'asset platform not found' });
  const contracts = list(url.searchParams.get('contract_addresses'));
  if (contracts === null) return json(400, { error: 'Missing parameter contract_addresses' });
  return json(200, quote(contracts, currencies, PRICE_BY_CONTRACT));
}

module.exports = { classifyPrice, handlePrice };
