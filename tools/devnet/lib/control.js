'use strict';
// The control API the tests drive the stand-ins with (JSON in, JSON out), on
// its own port so that its traffic never shows in the service log.
const { Wallet } = require('ethers');
const { TOKENS } = require('./tokens');
const { send, json } = require('./stage');
const { refuseBatches, clearBatchRefusals } = require('./proxy');

const DEFAULT_NEW_ACCOUNT = { eth: '100', tokens: Object.fromEntries(TOKENS.map((t) => [t.id, '1000'])) };

function readJson(req) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => {
      const text = Buffer.concat(chunks).toString('utf8').trim();
      if (text === '') return resolve({});
      try {
        const value = JSON.parse(text);
        if (value === null || typeof value !== 'object' || Array.isArray(value)) throw new Error('not an object');
        resolve(value);
      } catch {
        reject(new Error('the request body must be a JSON object'));
      }
    });
    req.on('error', reject);
  });
}

function optionalSession(stage, value) {
  if (value === undefined || value === null) return undefined;
  if (!stage.sessions.has(value)) throw new Error(`unknown session "${value}"`);
  return value;
}

// `urls`: {node, nodeProxy, price, explorer, help}: what a session's settings point at.
function controlHandler(stage, funder, urls) {
  const sessionView = (s) => ({
    session: s.id,
    price_key: s.price_key,
    explorer_key: s.explorer_key,
    project_id: s.project_id,
    node_url: `${urls.nodeProxy}/v3/${s.project_id}`,
    settings: {
      api_key: `${urls.nodeProxy}/v3/${s.project_id}`,
      api_key_h: s.explorer_key,
      api_key_price: s.price_key,
      price_api_url: urls.price,
      explorer_api_url: urls.explorer,
      help_page_url: urls.help,
    },
  });

  const routes = {
    'GET /__control/health': async () => ({ ok: true }),
    'POST /__control/session': async () => sessionView(stage.newSession()),
    'POST /__control/fault': async (body) => ({ id: stage.addFault(body).id }),
    'POST /__control/latency': async (body) => {
      stage.setLatency(Number(body.ms), optionalSession(stage, body.session));
      return { ok: true };
    },
    'POST /__control/clear': async (body) => {
      stage.clear(optionalSession(stage, body.session));
      clearBatchRefusals(stage, optionalSession(stage, body.session));
      return { ok: true };
    },
    'POST /__control/node/batches': async (body) => {
      refuseBatches(stage, body.refuse === undefined ? null : body.refuse, optionalSession(stage, body.session));
      return { ok: true };
    },
    'GET /__control/log': async (_body, url) => {
      const q = Object.fromEntries(url.searchParams);
      return { requests: stage.queryLog(q) };
    },
    'POST /__control/log/clear': async (body) => {
      stage.clearLog(optionalSession(stage, body.session));
      return { ok: true };
    },
    'POST /__control/fund': async (body) => {
      if (typeof body.address !== 'string') throw new Error('"address" is required');
      return funder.fund(body.address, { eth: body.eth, tokens: body.tokens });
    },
    'POST /__control/account': async (body) => {
      const wallet = Wallet.createRandom();
      const funding = {
        eth: body.eth === undefined ? DEFAULT_NEW_ACCOUNT.eth : body.eth,
        tokens: body.tokens === undefined ? DEFAULT_NEW_ACCOUNT.tokens : body.tokens,
      };
      const balances = await funder.fund(wallet.address, funding);
      return { address: wallet.address, private_key: wallet.privateKey, mnemonic: wallet.mnemonic.phrase, balances };
    },
    'GET /__control/balances': async (_body, url) => {
      const address = url.searchParams.get('address');
      if (!address) throw new Error('"address" is required');
      return funder.balances(address);
    },
  };

  return async (req, res) => {
    const url = new URL(req.url, 'http://localhost');
    const route = routes[`${req.method} ${url.pathname.replace(/\/$/, '')}`];
    if (!route) return send(res, json(404, { error: `no control route ${req.method} ${url.pathname}` }));
    try {
      const body = await readJson(req);
      send(res, json(200, await route(body, url)));
    } catch (e) {
      send(res, json(400, { error: e.message }));
    }
  };
}

module.exports = { controlHandler, DEFAULT_NEW_ACCOUNT };
