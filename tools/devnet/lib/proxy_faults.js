'use strict';
// Faults of the node proxy for testing transfers against a misbehaving node:
// - `gas_price`: the request is passed on, and every eth_gasPrice answer in the
//   reply (single call or batch) is replaced by this quantity: a gas price that
//   rose between a fee estimate and the send;
// - `drop_reply`: the request is passed on to the node, then the connection is
//   reset instead of answered: a transaction that arrived while its reply was lost;
// - `outage`: from this request on, every node request of the session is reset
//   unanswered (with `drop_reply`, this one still reaches the node first) until
//   the session's faults are cleared: a node unreachable during a send, then back;
// - `rpc_result`: {method: value}: the request is passed on and the result of
//   every call of that method is replaced by the value: a backend that lags
//   behind the one that took the transaction;
// - `rpc_error`: {method: {code, message}}: calls of that method never reach the
//   node and are answered with that error; the request's other calls pass on;
// - `rpc_answer`: {method: value}: calls of that method never reach the node and
//   are answered with that result: a node that answered a transaction's hash and
//   then lost the transaction;
// - `count_lag`: n: every eth_getTransactionCount result is lowered by n (not
//   below 0): a load-balanced provider whose backend lags.
// - `behind`: n: a load-balanced provider whose backend is n blocks behind, for
//   every read alike: the node's head is read first, and with view = head - n
//   (not below 0) the state reads at "latest", "pending" or no block tag are
//   asked at view, eth_blockNumber and the latest block answer view, and a block,
//   transaction or receipt above view answers null; sends pass unchanged.
// - `stuck_at`: N: the same, with view = block N (or the head, when lower): a
//   backend stalled there while the chain goes on, whatever else is mined.
// - `hold`: the reply (passed on first) waits until the session's faults are
//   cleared: an answer the test lets go when it chooses.
// All but drop_reply, outage and hold work call by call, in a single call or a batch
// alike: the batch's other calls pass unchanged and the reply keeps its order.
// (A reply slower than the client's time-out is `delay_ms`, which passes the
// request on too.)
const PROXY_FAULT_FIELDS = ['gas_price', 'drop_reply', 'outage', 'rpc_result', 'rpc_error', 'rpc_answer', 'count_lag', 'behind', 'stuck_at', 'hold'];

const QUANTITY = /^0x[0-9a-fA-F]+$/;
const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

function checkMethods(field, value, checkValue) {
  if (!isObject(value) || Object.keys(value).length === 0) {
    throw new Error(`"${field}" must be an object naming at least one method`);
  }
  for (const [method, v] of Object.entries(value)) {
    if (method === '') throw new Error(`"${field}" names an empty method`);
    checkValue(method, v);
  }
}

// Checks the proxy fields of a new fault and says how the stage applies them.
function prepareProxyFault(fault) {
  if (fault.gas_price !== undefined && !QUANTITY.test(fault.gas_price)) {
    throw new Error('"gas_price" must be a 0x quantity');
  }
  if (fault.rpc_result !== undefined) checkMethods('rpc_result', fault.rpc_result, () => {});
  if (fault.rpc_answer !== undefined) checkMethods('rpc_answer', fault.rpc_answer, () => {});
  if (fault.hold !== undefined && fault.hold !== true) throw new Error('"hold" must be true');
  if (fault.rpc_error !== undefined) {
    checkMethods('rpc_error', fault.rpc_error, (method, e) => {
      if (!isObject(e) || !Number.isInteger(e.code) || typeof e.message !== 'string') {
        throw new Error(`"rpc_error" of ${method} must be an error object with an integer "code" and a text "message"`);
      }
    });
  }
  if (fault.count_lag !== undefined && !(Number.isSafeInteger(fault.count_lag) && fault.count_lag >= 0)) {
    throw new Error('"count_lag" must be a whole number, 0 or more');
  }
  if (fault.behind !== undefined && !(Number.isSafeInteger(fault.behind) && fault.behind >= 1)) {
    throw new Error('"behind" must be a whole number, 1 or more');
  }
  if (fault.stuck_at !== undefined && !(Number.isSafeInteger(fault.stuck_at) && fault.stuck_at >= 0)) {
    throw new Error('"stuck_at" must be a whole number, 0 or more');
  }
  if (fault.behind !== undefined && fault.stuck_at !== undefined) throw new Error('"behind" or "stuck_at", not both');
  if (isProxyFault(fault) && fault.service !== undefined && fault.service !== 'node') {
    throw new Error(`${PROXY_FAULT_FIELDS.map((f) => `"${f}"`).join(', ')} are faults of the node proxy`);
  }
  const extra = {};
  if (fault.drop_reply) Object.assign(extra, { reset: true, forward: true });
  if (fault.outage && !fault.drop_reply) extra.reset = true;
  return extra;
}

function isProxyFault(fault) {
  return (
    Boolean(fault.drop_reply) ||
    Boolean(fault.outage) ||
    Boolean(fault.hold) ||
    ['gas_price', 'rpc_result', 'rpc_error', 'rpc_answer', 'count_lag', 'behind', 'stuck_at'].some((f) => fault[f] !== undefined)
  );
}

const quantity = (n) => `0x${n.toString(16)}`;

function lowered(count, lag) {
  if (typeof count !== 'string' || !QUANTITY.test(count)) return count;
  const n = BigInt(count) - BigInt(lag);
  return quantity(n > 0n ? n : 0n);
}

// Where the block tag sits in the params of the state reads a `behind` fault asks at its view.
const BLOCK_TAG_AT = new Map([
  ['eth_getTransactionCount', 1],
  ['eth_getBalance', 1],
  ['eth_call', 1],
  ['eth_getCode', 1],
  ['eth_getStorageAt', 2],
  ['eth_estimateGas', 1],
]);

const isQuantity = (v) => typeof v === 'string' && QUANTITY.test(v);
const above = (v, view) => isQuantity(v) && BigInt(v) > view;

// The call as a backend whose head is block `at` is asked: the latest block, and a state read's
// "latest", "pending" or missing block tag, become that block.
function askedAt(call, at) {
  if (!isObject(call) || !Array.isArray(call.params)) return call;
  const block = call.method === 'eth_getBlockByNumber';
  const place = block ? 0 : BLOCK_TAG_AT.get(call.method);
  if (place === undefined || call.params.length < place) return call;
  const tag = call.params[place];
  const moves = tag === 'latest' || tag === 'pending' || (!block && (tag === undefined || tag === null));
  if (!moves) return call;
  const params = [...call.params];
  params[place] = at;
  return { ...call, params };
}

// What `behind` does to the node's answers, with view its head: what the backend has not seen answers null.
function behindResults(view) {
  const unseen = (field) => (r) => (isObject(r) && above(r[field], view) ? null : r);
  return [
    ['eth_blockNumber', () => quantity(view)],
    ['eth_getBlockByNumber', (r, call) => (Array.isArray(call.params) && above(call.params[0], view) ? null : r)],
    ['eth_getBlockByHash', unseen('number')],
    ['eth_getTransactionByHash', unseen('blockNumber')],
    ['eth_getTransactionReceipt', unseen('blockNumber')],
  ];
}

// The node's head block for a `behind` fault, or the node's reply when it did not answer one.
async function readHead(forward) {
  const reply = await forward(JSON.stringify({ jsonrpc: '2.0', id: 1, method: 'eth_blockNumber', params: [] }));
  const answer = (pairAnswers([{ id: 1 }], reply) || [])[0];
  return answer && isQuantity(answer.result) ? BigInt(answer.result) : reply;
}

// What a fault does call by call: how a call passed on is asked, the methods answered here with
// an error or a result, and the methods whose result in the node's answer is replaced
// (method -> (result, call) -> new result). `view`: the head of a `behind` fault's backend.
function callFaults(fault, view) {
  const results = new Map(view === undefined ? [] : behindResults(view));
  const ask = view === undefined ? (call) => call : (call) => askedAt(call, quantity(view));
  if (fault.gas_price !== undefined) results.set('eth_gasPrice', () => fault.gas_price);
  if (fault.count_lag !== undefined) results.set('eth_getTransactionCount', (r) => lowered(r, fault.count_lag));
  for (const [method, value] of Object.entries(fault.rpc_result || {})) results.set(method, () => structuredClone(value));
  const errors = new Map(Object.entries(fault.rpc_error || {}).map(([m, e]) => [m, { error: e }]));
  for (const [method, value] of Object.entries(fault.rpc_answer || {})) errors.set(method, { result: value });
  return { ask, results, errors };
}

const methodOf = (call) => (isObject(call) ? call.method : undefined);
const idKey = (call) => JSON.stringify(isObject(call) && call.id !== undefined ? call.id : null);
const textOf = (body) => (Buffer.isBuffer(body) ? body.toString('utf8') : String(body));

// The node's answers to `calls` in their order, paired by id (equal ids in
// turn), or null where the reply does not answer each of them: a refused
// batch, an HTTP error, a reply that is not JSON.
function pairAnswers(calls, reply) {
  let answers;
  try {
    answers = JSON.parse(textOf(reply.body));
  } catch {
    return null;
  }
  const byId = new Map();
  for (const a of Array.isArray(answers) ? answers : [answers]) {
    const key = idKey(a);
    if (!byId.has(key)) byId.set(key, []);
    byId.get(key).push(a);
  }
  const paired = calls.map((c) => (byId.get(idKey(c)) || []).shift());
  return paired.every(isObject) ? paired : null;
}

// Runs one request through the fault: `forward(body)` passes a body on to the
// node and resolves to its reply. Calls that the fault answers itself are left
// out of what is passed on (nothing is passed on when no call is left), the
// others are passed on as the fault asks them, the results it replaces are
// replaced, and the answers go back in the request's order.
async function forwardWithFault(fault, body, forward) {
  let view;
  if (fault.behind !== undefined || fault.stuck_at !== undefined) {
    const head = await readHead(forward);
    if (typeof head !== 'bigint') return head;
    if (fault.stuck_at !== undefined) {
      view = head < BigInt(fault.stuck_at) ? head : BigInt(fault.stuck_at);
    } else {
      view = head > BigInt(fault.behind) ? head - BigInt(fault.behind) : 0n;
    }
  }
  const { ask, results, errors } = callFaults(fault, view);
  if (results.size === 0 && errors.size === 0) return forward(body);
  let request;
  try {
    request = JSON.parse(body);
  } catch {
    return forward(body);
  }
  const batch = Array.isArray(request);
  const calls = batch ? request : [request];
  const refused = calls.map((c) => errors.has(methodOf(c)));
  const passed = calls.filter((_, i) => !refused[i]);
  const asked = passed.map(ask);
  const changed = refused.includes(true) || asked.some((c, i) => c !== passed[i]);
  if (!changed && !passed.some((c) => results.has(methodOf(c)))) return forward(body);

  let reply = { status: 200, body: '', headers: { 'Content-Type': 'application/json' } };
  let answers = [];
  if (passed.length > 0) {
    reply = await forward(changed ? JSON.stringify(batch ? asked : asked[0]) : body);
    answers = pairAnswers(passed, reply);
    if (answers === null) return reply;
  }
  const out = calls.map((call, i) => {
    if (refused[i]) {
      return { jsonrpc: '2.0', id: isObject(call) && call.id !== undefined ? call.id : null, ...structuredClone(errors.get(methodOf(call))) };
    }
    const answer = answers.shift();
    const change = results.get(methodOf(call));
    return change && 'result' in answer ? { ...answer, result: change(answer.result, call) } : answer;
  });
  return { ...reply, body: JSON.stringify(batch ? out : out[0]) };
}

module.exports = { PROXY_FAULT_FIELDS, prepareProxyFault, isProxyFault, forwardWithFault };
