'use strict';
// A small JSON-RPC client for the local hardhat node over plain http, with
// batches and one kept-alive connection pool.
const http = require('http');

class RpcError extends Error {
  constructor(method, error) {
    super(`${method}: ${error && error.message ? error.message : JSON.stringify(error)}`);
    this.code = error && error.code;
    this.data = error && error.data;
  }
}

class Rpc {
  constructor(url) {
    this.url = new URL(url);
    this.agent = new http.Agent({ keepAlive: true, maxSockets: 8 });
    this.nextId = 1;
  }

  post(payload, timeoutMs = 30000) {
    const body = Buffer.from(JSON.stringify(payload));
    return new Promise((resolve, reject) => {
      const req = http.request(
        {
          host: this.url.hostname,
          port: this.url.port,
          path: this.url.pathname + this.url.search,
          method: 'POST',
          agent: this.agent,
          headers: { 'Content-Type': 'application/json', 'Content-Length': body.length },
          timeout: timeoutMs,
        },
        (res) => {
          const chunks = [];
          res.on('data', (c) => chunks.push(c));
          res.on('end', () => {
            try {
              resolve(JSON.parse(Buffer.concat(chunks).toString('utf8')));
            } catch (e) {
              reject(new Error(`node reply is not JSON (HTTP ${res.statusCode})`));
            }
          });
          res.on('error', reject);
        },
      );
      req.on('timeout', () => req.destroy(new Error('node request timed out')));
      req.on('error', reject);
      req.end(body);
    });
  }

  async call(method, params = []) {
    const reply = await this.post({ jsonrpc: '2.0', id: this.nextId++, method, params });
    if (reply.error) throw new RpcError(method, reply.error);
    return reply.result;
  }

  // Sends many calls in one request; answers their results in the same order.
  async batch(calls) {
    if (calls.length === 0) return [];
    const first = this.nextId;
    this.nextId += calls.length;
    const payload = calls.map(([method, params], i) => ({ jsonrpc: '2.0', id: first + i, method, params: params || [] }));
    const replies = await this.post(payload);
    const byId = new Map(replies.map((r) => [r.id, r]));
    return calls.map(([method], i) => {
      const r = byId.get(first + i);
      if (!r) throw new Error(`${method}: no reply in batch`);
      if (r.error) throw new RpcError(method, r.error);
      return r.result;
    });
  }

  close() {
    this.agent.destroy();
  }
}

module.exports = { Rpc, RpcError };
