'use strict';
// What the tests control about the stand-in services: sessions (their own API
// keys, so tests running at the same time do not see each other's faults and
// log entries), canned replies, delays, connection resets, a fixed latency, and
// the log of every request received. Every service request goes through serve().
const crypto = require('crypto');
const { PROXY_FAULT_FIELDS, prepareProxyFault, isProxyFault, forwardWithFault } = require('./proxy_faults');

const ALNUM = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789';
const UPPER_ALNUM = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789';

function randomText(alphabet, length) {
  const bytes = crypto.randomBytes(length);
  return Array.from(bytes, (b) => alphabet[b % alphabet.length]).join('');
}

// Made-up keys of the shapes the real services hand out.
function newKeys() {
  return {
    price_key: 'CG-' + randomText(ALNUM, 24),
    explorer_key: randomText(UPPER_ALNUM, 34),
    project_id: crypto.randomBytes(16).toString('hex'),
  };
}

const LOG_LIMIT = 200000;
const FAULT_FIELDS = ['session', 'service', 'kind', 'match', 'status', 'body', 'json', 'content_type', 'headers', 'delay_ms', 'reset', 'times', ...PROXY_FAULT_FIELDS];

class Stage {
  constructor() {
    this.sessions = new Map();
    this.faults = [];
    this.latency = new Map(); // session id, or '*' for every request -> ms
    this.outages = new Set(); // sessions whose node requests are reset unanswered (proxy_faults.js)
    this.held = new Map(); // session -> releases of replies held until the session's faults are cleared
    this.log = [];
    this.seq = 0;
    this.faultSeq = 0;
    this.connSeq = 0;
  }

  addSession(id, keys) {
    const session = { id, ...keys };
    this.sessions.set(id, session);
    return session;
  }

  newSession() {
    return this.addSession(`s${this.sessions.size}`, newKeys());
  }

  sessionByKey(field, value) {
    if (value === undefined || value === null) return null;
    for (const s of this.sessions.values()) if (s[field] === value) return s;
    return null;
  }

  // A fault: which requests it hits (session, service, kind, `match`: a text
  // found in the request target or body), what it does (a canned reply from
  // status/body/json/content_type/headers, a delay, a reset connection) and how
  // many times (`times`, unlimited when absent).
  addFault(wanted) {
    for (const k of Object.keys(wanted)) {
      if (!FAULT_FIELDS.includes(k)) throw new Error(`unknown fault field "${k}"`);
    }
    if (wanted.session !== undefined && !this.sessions.has(wanted.session)) throw new Error(`unknown session "${wanted.session}"`);
    const canned = wanted.status !== undefined || wanted.body !== undefined || wanted.json !== undefined;
    if (!canned && !wanted.reset && !wanted.delay_ms && !isProxyFault(wanted)) {
      throw new Error(`a fault needs status/body/json, reset, delay_ms or one of ${PROXY_FAULT_FIELDS.join(', ')}`);
    }
    if (wanted.body !== undefined && typeof wanted.body !== 'string') throw new Error('"body" must be a string');
    const fault = { id: ++this.faultSeq, ...wanted, ...prepareProxyFault(wanted), canned };
    this.faults.push(fault);
    return fault;
  }

  setLatency(ms, session) {
    if (!Number.isFinite(ms) || ms < 0) throw new Error('"ms" must be a non-negative number');
    if (session !== undefined && !this.sessions.has(session)) throw new Error(`unknown session "${session}"`);
    this.latency.set(session === undefined ? '*' : session, ms);
  }

  // Without a session: every fault and latency. With one: only that session's.
  clear(session) {
    for (const [s, releases] of this.held) {
      if (session === undefined || s === session) {
        releases.forEach((r) => r());
        this.held.delete(s);
      }
    }
    if (session === undefined) {
      this.faults = [];
      this.latency.clear();
      this.outages.clear();
      return;
    }
    this.faults = this.faults.filter((f) => f.session !== session);
    this.latency.delete(session);
    this.outages.delete(session);
  }

  clearLog(session) {
    this.log = session === undefined ? [] : this.log.filter((e) => e.session !== session);
  }

  queryLog({ session, service, kind, since }) {
    const after = since === undefined ? 0 : Number(since);
    return this.log.filter(
      (e) =>
        (session === undefined || e.session === session) &&
        (service === undefined || e.service === service) &&
        (kind === undefined || e.kind === kind) &&
        e.seq > after,
    );
  }

  takeFault(service, info, target, body) {
    for (let i = 0; i < this.faults.length; i++) {
      const f = this.faults[i];
      if (f.session !== undefined && f.session !== info.session) continue;
      if (f.service !== undefined && f.service !== service) continue;
      if (f.kind !== undefined && f.kind !== info.kind) continue;
      if (f.match !== undefined && !target.includes(f.match) && !body.includes(f.match)) continue;
      if (f.times !== undefined) {
        f.times -= 1;
        if (f.times <= 0) this.faults.splice(i, 1);
      }
      return f;
    }
    return null;
  }

  latencyFor(session) {
    if (session !== null && this.latency.has(session)) return this.latency.get(session);
    return this.latency.get('*') || 0;
  }

  // Numbers every accepted connection, so the log can tell how many a client opened.
  watchConnections(server) {
    server.on('connection', (socket) => {
      socket.connId = ++this.connSeq;
    });
  }

  // Wraps a service: `classify(req, url, body)` -> {kind, session, ...extra to log};
  // `handle(ctx)` -> {status, body, headers}.
  serve(service, classify, handle) {
    return (req, res) => {
      const chunks = [];
      req.on('data', (c) => chunks.push(c));
      req.on('end', () => {
        const body = Buffer.concat(chunks);
        this._serve(service, classify, handle, req, res, body).catch((e) => {
          console.error(`${service}: ${e && e.stack ? e.stack : e}`);
          if (!res.headersSent && !res.destroyed) send(res, json(500, { error: 'internal error' }));
        });
      });
    };
  }

  async _serve(service, classify, handle, req, res, body) {
    const started = Date.now();
    const url = new URL(req.url, 'http://localhost');
    const bodyText = body.toString('utf8');
    const info = classify(req, url, bodyText);
    const session = info.session ? info.session.id : null;
    const entry = {
      seq: ++this.seq,
      time: new Date(started).toISOString(),
      time_ms: started,
      service,
      kind: info.kind,
      session,
      method: req.method,
      path: req.url,
      remote_port: req.socket.remotePort,
      conn: req.socket.connId,
      ...(info.log || {}),
      status: null,
      duration_ms: null,
    };
    this.log.push(entry);
    if (this.log.length > LOG_LIMIT) this.log.splice(0, this.log.length - LOG_LIMIT);

    if (service === 'node' && this.outages.has(session)) {
      entry.status = 'reset';
      entry.duration_ms = Date.now() - started;
      resetConnection(req);
      return;
    }
    const fault = this.takeFault(service, { kind: info.kind, session }, req.url, bodyText);
    if (fault && fault.outage && session !== null) this.outages.add(session);
    let reply = null;
    if (!fault || (!fault.canned && !fault.reset) || fault.forward) {
      const forward = async (forwarded) => {
        try {
          return await handle({ req, url, body: forwarded, info });
        } catch (e) {
          console.error(`${service}: ${e && e.stack ? e.stack : e}`);
          return json(500, { error: 'internal error' });
        }
      };
      reply = fault ? await forwardWithFault(fault, bodyText, forward) : await forward(bodyText);
    } else if (fault.canned) {
      reply = cannedReply(fault);
    }
    const delay = this.latencyFor(session) + ((fault && fault.delay_ms) || 0);
    if (delay > 0) await new Promise((r) => setTimeout(r, delay));
    if (fault && fault.hold && session !== null) {
      // The log says so only from here: a clear before this point (the request still on its way to the node)
      // would let nothing go, and the reply would wait for the next one.
      entry.held = true;
      await new Promise((r) => {
        if (!this.held.has(session)) this.held.set(session, []);
        this.held.get(session).push(r);
      });
      delete entry.held;
    }
    entry.duration_ms = Date.now() - started;
    if (res.destroyed || req.socket.destroyed) {
      entry.status = 'gone';
      return;
    }
    if (fault && fault.reset) {
      entry.status = 'reset';
      resetConnection(req);
      return;
    }
    entry.status = reply.status;
    send(res, reply);
  }
}

function resetConnection(req) {
  if (typeof req.socket.resetAndDestroy === 'function') req.socket.resetAndDestroy();
  else req.socket.destroy();
}

function cannedReply(fault) {
  let body = fault.body;
  if (fault.json !== undefined) body = JSON.stringify(fault.json);
  const headers = { 'Content-Type': fault.content_type || 'application/json; charset=utf-8', ...(fault.headers || {}) };
  return { status: fault.status === undefined ? 200 : fault.status, body: body === undefined ? '' : body, headers };
}

function send(res, { status, body, headers }) {
  const payload = Buffer.isBuffer(body) ? body : Buffer.from(String(body), 'utf8');
  res.writeHead(status, { 'Content-Type': 'application/json; charset=utf-8', ...(headers || {}), 'Content-Length': payload.length });
  res.end(payload);
}

function json(status, value, headers) {
  return { status, body: JSON.stringify(value), headers };
}

module.exports = { Stage, newKeys, send, json };
