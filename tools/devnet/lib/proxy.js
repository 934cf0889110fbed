'use strict';
// A pass-through in front of the hardhat node, reached like the real node
// provider at /v3/<project id>, so node requests can be logged, delayed and
// faulted per session like the other services.
const http = require('http');
const { json } = require('./stage');

function rpcMethods(body) {
  try {
    const msg = JSON.parse(body);
    return (Array.isArray(msg) ? msg : [msg]).map((m) => m && m.method).filter(Boolean).join(',');
  } catch {
    return '';
  }
}

// A node that takes no JSON-RPC batches, in the ways real nodes and gateways refuse one: a single
// error object, a list holding one error that answers no call, or an HTTP error status. Set per
// session (or for every request) by POST /__control/node/batches; single calls pass as before.
const BATCH_REFUSAL = { code: -32600, message: 'batch requests are not supported' };
const BATCH_REFUSALS = {
  error: () => json(200, { jsonrpc: '2.0', id: null, error: BATCH_REFUSAL }),
  list: () => json(200, [{ jsonrpc: '2.0', id: null, error: BATCH_REFUSAL }]),
  status: () => ({ status: 400, body: `${BATCH_REFUSAL.message}\n`, headers: { 'Content-Type': 'text/plain' } }),
};

function batchRefusals(stage) {
  if (!stage.batchRefusals) stage.batchRefusals = new Map(); // session id, or '*' -> how
  return stage.batchRefusals;
}

// `how`: a key of BATCH_REFUSALS, or null to take batches again.
function refuseBatches(stage, how, session) {
  if (how !== null && !Object.hasOwn(BATCH_REFUSALS, how)) {
    throw new Error(`"refuse" must be null or one of ${Object.keys(BATCH_REFUSALS).join(', ')}`);
  }
  if (session !== undefined && !stage.sessions.has(session)) throw new Error(`unknown session "${session}"`);
  const key = session === undefined ? '*' : session;
  if (how === null) batchRefusals(stage).delete(key);
  else batchRefusals(stage).set(key, how);
}

function clearBatchRefusals(stage, session) {
  if (session === undefined) batchRefusals(stage).clear();
  else batchRefusals(stage).delete(session);
}

// The refusal for this request, or null: only a batch (a JSON list) is refused.
function batchRefusalFor(stage, session, body) {
  const refusals = batchRefusals(stage);
  const how = (session && refusals.get(session.id)) || refusals.get('*');
  if (!how || !body.trimStart().startsWith('[')) return null;
  return BATCH_REFUSALS[how]();
}

function classifyRpc(stage) {
  return (req, url, body) => {
    const m = /^\/v3\/([0-9a-f]{32})\/?$/.exec(url.pathname);
    const session = m ? stage.sessionByKey('project_id', m[1]) : null;
    return {
      kind: 'rpc',
      session,
      log: { rpc_method: rpcMethods(body) },
      batchRefusal: batchRefusalFor(stage, session, body),
    };
  };
}

function proxyHandler(nodePort) {
  const agent = new http.Agent({ keepAlive: true, maxSockets: 64 });
  return ({ req, body, info }) => {
    if (info.session === null) return { status: 401, body: 'invalid project id\n', headers: { 'Content-Type': 'text/plain' } };
    if (req.method !== 'POST') return json(405, { jsonrpc: '2.0', id: null, error: { code: -32600, message: 'only POST is served' } });
    if (info.batchRefusal) return info.batchRefusal;
    return new Promise((resolve) => {
      const up = http.request(
        {
          host: '127.0.0.1',
          port: nodePort,
          path: '/',
          method: 'POST',
          agent,
          headers: { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(body) },
        },
        (res) => {
          const chunks = [];
          res.on('data', (c) => chunks.push(c));
          res.on('end', () =>
            resolve({ status: res.statusCode, body: Buffer.concat(chunks), headers: { 'Content-Type': res.headers['content-type'] || 'application/json' } }),
          );
        },
      );
      up.on('error', (e) => resolve(json(502, { jsonrpc: '2.0', id: null, error: { code: -32603, message: `node unreachable: ${e.message}` } })));
      up.end(body);
    });
  };
}

module.exports = { classifyRpc, proxyHandler, refuseBatches, clearBatchRefusals };
