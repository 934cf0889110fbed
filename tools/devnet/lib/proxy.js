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

function classifyRpc(stage) {
  return (req, url, body) => {
    const m = /^\/v3\/([0-9a-f]{32})\/?$/.exec(url.pathname);
    return {
      kind: 'rpc',
      session: m ? stage.sessionByKey('project_id', m[1]) : null,
      log: { rpc_method: rpcMethods(body) },
    };
  };
}

function proxyHandler(nodePort) {
  const agent = new http.Agent({ keepAlive: true, maxSockets: 64 });
  return ({ req, body, info }) => {
    if (info.session === null) return { status: 401, body: 'invalid project id\n', headers: { 'Content-Type': 'text/plain' } };
    if (req.method !== 'POST') return json(405, { jsonrpc: '2.0', id: null, error: { code: -32600, message: 'only POST is served' } });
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

module.exports = { classifyRpc, proxyHandler };
