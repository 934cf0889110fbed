'use strict';
// Faults of the node proxy for testing transfers against a misbehaving node:
// - `gas_price`: the request is passed on, and every eth_gasPrice answer in the
//   reply (single call or batch) is replaced by this quantity: a gas price that
//   rose between a fee estimate and the send;
// - `drop_reply`: the request is passed on to the node, then the connection is
//   reset instead of answered: a transaction that arrived while its reply was lost;
// - `outage`: from this request on, every node request of the session is reset
//   unanswered (with `drop_reply`, this one still reaches the node first) until
//   the session's faults are cleared: a node unreachable during a send, then back.
// (A reply slower than the client's time-out is `delay_ms`, which passes the
// request on too.)
const PROXY_FAULT_FIELDS = ['gas_price', 'drop_reply', 'outage'];

// Checks the proxy fields of a new fault and says how the stage applies them.
function prepareProxyFault(fault) {
  if (fault.gas_price !== undefined && !/^0x[0-9a-fA-F]+$/.test(fault.gas_price)) {
    throw new Error('"gas_price" must be a 0x quantity');
  }
  if ((fault.drop_reply || fault.outage || fault.gas_price !== undefined) && fault.service !== undefined && fault.service !== 'node') {
    throw new Error('"gas_price", "drop_reply" and "outage" are faults of the node proxy');
  }
  const extra = {};
  if (fault.drop_reply) Object.assign(extra, { reset: true, forward: true });
  if (fault.outage && !fault.drop_reply) extra.reset = true;
  return extra;
}

function isProxyFault(fault) {
  return fault.gas_price !== undefined || Boolean(fault.drop_reply) || Boolean(fault.outage);
}

// The reply with the result of every eth_gasPrice call of the request replaced.
function withGasPrice(requestBody, reply, price) {
  let calls;
  let answers;
  try {
    calls = JSON.parse(requestBody);
    answers = JSON.parse(Buffer.isBuffer(reply.body) ? reply.body.toString('utf8') : String(reply.body));
  } catch {
    return reply;
  }
  const ids = new Set(
    (Array.isArray(calls) ? calls : [calls]).filter((c) => c && c.method === 'eth_gasPrice').map((c) => JSON.stringify(c.id)),
  );
  const fix = (a) => {
    if (a && typeof a === 'object' && ids.has(JSON.stringify(a.id)) && 'result' in a) a.result = price;
    return a;
  };
  return { ...reply, body: JSON.stringify(Array.isArray(answers) ? answers.map(fix) : fix(answers)) };
}

module.exports = { PROXY_FAULT_FIELDS, prepareProxyFault, isProxyFault, withGasPrice };
