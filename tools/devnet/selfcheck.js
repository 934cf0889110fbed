'use strict';
// Checks a running devnet end to end: node, tokens, stand-in services and
// their control API. Usage: node selfcheck.js <dir> (ctest runs it as chain.devnet).
const test = require('node:test');
const assert = require('node:assert/strict');
const http = require('http');
const { JsonRpcProvider, Wallet, Interface, parseUnits, toQuantity, keccak256 } = require('ethers');
const { readEnv, request, control } = require('./lib/client');

const env = readEnv(process.argv[2] || process.env.CORVELLE_DEVNET_DIR || '');
const tokenIds = env.TOKEN_IDS.split(',');
const erc20 = new Interface([
  'function decimals() view returns (uint8)',
  'function balanceOf(address) view returns (uint256)',
  'function transfer(address to, uint256 value) returns (bool)',
]);

const provider = new JsonRpcProvider(env.NODE_URL, 1, { staticNetwork: true, batchMaxCount: 1 });
const rpc = (method, params = []) => provider.send(method, params);
const priceUrl = (key, contract) =>
  `${env.PRICE_URL}/api/v3/simple/token_price/ethereum?contract_addresses=${contract}&vs_currencies=usd&x_cg_pro_api_key=${key}`;
const tokentxUrl = (key, contract, address, sort = 'desc') =>
  `${env.EXPLORER_URL}/api?module=account&action=tokentx&contractaddress=${contract}&address=${address}&page=1&offset=100&sort=${sort}&apikey=${key}`;
const txlistUrl = (key, address) =>
  `${env.EXPLORER_URL}/api?module=account&action=txlist&address=${address}&startblock=0&endblock=99999999&sort=desc&apikey=${key}`;

async function newAccount(funding) {
  const account = await control(env, 'account', funding);
  return new Wallet(account.private_key, provider);
}

// A legacy (EIP-155) transfer, the kind the wallet sends.
async function sendLegacy(wallet, tx) {
  const gasPrice = BigInt(await rpc('eth_gasPrice'));
  // Read raw: ethers briefly caches identical provider reads, nonces included.
  const nonce = Number(await rpc('eth_getTransactionCount', [wallet.address, 'pending']));
  const sent = await wallet.sendTransaction({ type: 0, chainId: 1, gasPrice, nonce, gasLimit: 100000, ...tx });
  const receipt = await sent.wait();
  assert.equal(receipt.status, 1);
  return receipt;
}

test('the node is chain 1 and funds the test phrase accounts', async () => {
  assert.equal(await rpc('eth_chainId'), '0x1');
  assert.match(await rpc('web3_clientVersion'), /^HardhatNetwork\/2\.28\.6\//);
  const accounts = await rpc('eth_accounts');
  assert.equal(accounts[0], env.ACCOUNT_0_ADDRESS.toLowerCase());
  assert.equal(env.ACCOUNT_0_ADDRESS, '0x9858EfFD232B4033E47d90003D41EC34EcaEda94');
  assert.equal(env.ACCOUNT_2_ADDRESS, '0xb6716976A3ebe8D39aCEB04372f22Ff8e6802D7A');
});

test('every token answers its real decimals and funded balances', async () => {
  const expected = { LINK: 18, TUSD: 18, UNI: 18, USDC: 6, SHIB: 18, WBTC: 8, USDT: 6, USDT2: 6, USDT3: 6 };
  assert.deepEqual(tokenIds, Object.keys(expected));
  // ID=amount for every token, in the order of TOKEN_IDS.
  const funded = Object.fromEntries(env.ACCOUNT_0_TOKENS.split(',').map((pair) => pair.split('=')));
  assert.deepEqual(Object.keys(funded), tokenIds);
  for (const id of tokenIds) {
    const to = env[`TOKEN_${id}`];
    const decimals = erc20.decodeFunctionResult('decimals', await rpc('eth_call', [{ to, data: erc20.encodeFunctionData('decimals') }, 'latest']))[0];
    assert.equal(Number(decimals), expected[id], id);
    const data = erc20.encodeFunctionData('balanceOf', [env.ACCOUNT_0_ADDRESS]);
    const held = BigInt(await rpc('eth_call', [{ to, data }, 'latest']));
    assert.equal(held, parseUnits(funded[id], expected[id]), id);
  }
});

test('USDT transfer returns no data while a standard token returns true', async () => {
  const data = erc20.encodeFunctionData('transfer', [env.ACCOUNT_1_ADDRESS, 1n]);
  const call = (to) => rpc('eth_call', [{ from: env.ACCOUNT_0_ADDRESS, to, data }, 'latest']);
  assert.equal(await call(env.TOKEN_USDT), '0x');
  assert.equal(BigInt(await call(env.TOKEN_USDC)), 1n);
});

test('a signed token transfer and an Ether transfer show in the explorer', async () => {
  const wallet = await newAccount({ eth: '1', tokens: { USDT: '50' } });
  const to = Wallet.createRandom().address;
  const tokenReceipt = await sendLegacy(wallet, { to: env.TOKEN_USDT, data: erc20.encodeFunctionData('transfer', [to, 12_340_000n]) });
  const ethReceipt = await sendLegacy(wallet, { to, value: 10n ** 15n, gasLimit: 21000 });

  const tokentx = (await request(tokentxUrl(env.EXPLORER_KEY, env.TOKEN_USDT, wallet.address))).json;
  assert.equal(tokentx.status, '1');
  assert.equal(tokentx.result.length, 1);
  assert.deepEqual(
    (({ hash, from, to: dest, value, tokenDecimal }) => ({ hash, from, to: dest, value, tokenDecimal }))(tokentx.result[0]),
    { hash: tokenReceipt.hash, from: wallet.address.toLowerCase(), to: to.toLowerCase(), value: '12340000', tokenDecimal: '6' },
  );

  const txlist = (await request(txlistUrl(env.EXPLORER_KEY, wallet.address))).json;
  assert.deepEqual(
    txlist.result.map((r) => [r.hash, r.functionName, r.value]),
    [
      [ethReceipt.hash, '', '1000000000000000'],
      [tokenReceipt.hash, 'transfer(address _to, uint256 _value)', '0'],
    ],
  );
  const paged = (sort, page, offset) =>
    request(`${env.EXPLORER_URL}/api?module=account&action=txlist&address=${wallet.address}&page=${page}&offset=${offset}&sort=${sort}&apikey=${env.EXPLORER_KEY}`);
  assert.deepEqual((await paged('asc', 1, 100)).json.result.map((r) => r.hash), [tokenReceipt.hash, ethReceipt.hash]);
  assert.deepEqual((await paged('desc', 2, 1)).json.result.map((r) => r.hash), [tokenReceipt.hash]);
  const block = await provider.getBlock(ethReceipt.blockNumber);
  assert.equal(txlist.result[0].timeStamp, String(block.timestamp));

  const none = (await request(tokentxUrl(env.EXPLORER_KEY, env.TOKEN_USDT2, wallet.address))).json;
  assert.deepEqual(none, { status: '0', message: 'No transactions found', result: [] });
});

test('prices: fixtures, the unpriced contract, a wrong key', async () => {
  assert.deepEqual((await request(priceUrl(env.PRICE_KEY, env.TOKEN_USDT))).json, { [env.TOKEN_USDT]: { usd: Number(env.PRICE_USDT) } });
  assert.deepEqual((await request(priceUrl(env.PRICE_KEY, env.TOKEN_USDT2))).json, {});
  const eth = await request(`${env.PRICE_URL}/api/v3/simple/price?ids=ethereum&vs_currencies=usd&x_cg_pro_api_key=${env.PRICE_KEY}`);
  assert.deepEqual(eth.json, { ethereum: { usd: Number(env.PRICE_ETH) } });
  const refused = await request(priceUrl('CG-' + 'x'.repeat(24), env.TOKEN_USDT));
  assert.equal(refused.status, 401);
  assert.ok(refused.json.status.error_message);
});

test('faults stay in their session and the log counts kept-alive connections', async () => {
  const s = await control(env, 'session', {});
  const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
  const get = (key) => request(priceUrl(key, env.TOKEN_LINK), { agent });

  await control(env, 'fault', { session: s.session, kind: 'token_price', status: 503, body: '<html>busy</html>', content_type: 'text/html', times: 1 });
  const canned = await get(s.price_key);
  assert.equal(canned.status, 503);
  assert.equal(canned.body, '<html>busy</html>');
  assert.equal((await get(env.PRICE_KEY)).status, 200, 'another session is not hit');
  assert.equal((await get(s.price_key)).status, 200, 'the fault was used up');

  const log = (await control(env, 'log?session=' + s.session)).requests;
  assert.deepEqual(log.map((e) => e.status), [503, 200]);
  assert.equal(new Set(log.map((e) => e.conn)).size, 1, 'one kept-alive connection');
  assert.ok(log.every((e) => e.path.includes('/api/v3/simple/token_price/ethereum') && e.remote_port > 0));

  await control(env, 'fault', { session: s.session, kind: 'txlist', reset: true });
  await assert.rejects(request(txlistUrl(s.explorer_key, env.ACCOUNT_0_ADDRESS)), /ECONNRESET|socket hang up/);
  await control(env, 'latency', { session: s.session, ms: 200 });
  const t0 = Date.now();
  assert.equal((await request(tokentxUrl(s.explorer_key, env.TOKEN_USDT, env.ACCOUNT_0_ADDRESS))).json.status, '1');
  assert.ok(Date.now() - t0 >= 200, 'the session latency applies');
  await control(env, 'clear', { session: s.session });
  assert.equal((await request(txlistUrl(s.explorer_key, env.ACCOUNT_0_ADDRESS))).json.status, '1');
  agent.destroy();
});

test('the node proxy forwards per session and can be faulted', async () => {
  const s = await control(env, 'session', {});
  const body = { jsonrpc: '2.0', id: 1, method: 'eth_chainId', params: [] };
  assert.equal((await request(s.node_url, { method: 'POST', body })).json.result, '0x1');
  await control(env, 'fault', { session: s.session, kind: 'rpc', match: 'eth_chainId', status: 200, body: 'not json' });
  assert.equal((await request(s.node_url, { method: 'POST', body })).body, 'not json');
  const log = (await control(env, 'log?session=' + s.session + '&service=node')).requests;
  assert.deepEqual(log.map((e) => e.rpc_method), ['eth_chainId', 'eth_chainId']);
  assert.equal((await request(`${env.NODE_PROXY_URL.replace(/\/v3\/.*/, '')}/v3/${'0'.repeat(32)}`, { method: 'POST', body })).status, 401);
  await control(env, 'clear', { session: s.session });
});

test('the node proxy can refuse batches and still answer single calls', async () => {
  const s = await control(env, 'session', {});
  const call = (id) => ({ jsonrpc: '2.0', id, method: 'eth_chainId', params: [] });
  const batch = [call(1), call(2)];
  assert.deepEqual((await request(s.node_url, { method: 'POST', body: batch })).json.map((r) => r.result), ['0x1', '0x1']);
  const refusals = {
    error: (r) => r.status === 200 && !Array.isArray(r.json) && r.json.error.code === -32600,
    list: (r) => r.status === 200 && r.json.length === 1 && r.json[0].id === null && r.json[0].error.code === -32600,
    status: (r) => r.status === 400,
  };
  for (const [how, refused] of Object.entries(refusals)) {
    await control(env, 'node/batches', { session: s.session, refuse: how });
    assert.ok(refused(await request(s.node_url, { method: 'POST', body: batch })), how);
    assert.equal((await request(s.node_url, { method: 'POST', body: call(3) })).json.result, '0x1', how);
  }
  await assert.rejects(control(env, 'node/batches', { session: s.session, refuse: 'sometimes' }));
  await control(env, 'clear', { session: s.session });
  assert.equal((await request(s.node_url, { method: 'POST', body: batch })).json.length, 2, 'clear takes batches again');
});

const rpcCall = (id, method, params = []) => ({ jsonrpc: '2.0', id, method, params });
// Each answer of a reply as [id, result or error], in the reply's order.
const answered = (reply) => (Array.isArray(reply) ? reply : [reply]).map((a) => [a.id, 'error' in a ? a.error : a.result]);

test('the node proxy changes results call by call: rpc_result, count_lag, gas_price', async () => {
  const s = await control(env, 'session', {});
  const post = async (body) => (await request(s.node_url, { method: 'POST', body })).json;
  const wallet = await newAccount({ eth: '1', tokens: {} });
  const to = Wallet.createRandom().address;
  await sendLegacy(wallet, { to, value: 1n, gasLimit: 21000 });
  const { hash } = await sendLegacy(wallet, { to, value: 1n, gasLimit: 21000 });
  const byHash = (id) => rpcCall(id, 'eth_getTransactionByHash', [hash]);
  const count = (id) => rpcCall(id, 'eth_getTransactionCount', [wallet.address, 'latest']);
  const cases = [
    { name: 'a lookup that answers null', fault: { rpc_result: { eth_getTransactionByHash: null } }, body: byHash(1), want: [[1, null]] },
    {
      name: 'in a batch only that method, ids and order kept',
      fault: { rpc_result: { eth_getTransactionByHash: null, eth_blockNumber: '0x0' } },
      body: [rpcCall('a', 'eth_chainId'), byHash(7), rpcCall(3, 'eth_blockNumber'), byHash('z')],
      want: [['a', '0x1'], [7, null], [3, '0x0'], ['z', null]],
    },
    { name: 'a lagging nonce', fault: { count_lag: 1 }, body: count(1), want: [[1, '0x1']] },
    { name: 'a nonce lags to 0, not below', fault: { count_lag: 5 }, body: [count(1), rpcCall(2, 'eth_chainId')], want: [[1, '0x0'], [2, '0x1']] },
    {
      name: 'fields combine in one fault',
      fault: { gas_price: '0x77', count_lag: 2, rpc_result: { eth_chainId: '0x5' } },
      body: [rpcCall(1, 'eth_gasPrice'), count(2), rpcCall(3, 'eth_chainId')],
      want: [[1, '0x77'], [2, '0x0'], [3, '0x5']],
    },
    {
      name: 'rpc_result wins over behind',
      fault: { behind: 1, rpc_result: { eth_blockNumber: '0x0' } },
      body: [rpcCall(1, 'eth_blockNumber'), rpcCall(2, 'eth_chainId')],
      want: [[1, '0x0'], [2, '0x1']],
    },
  ];
  for (const c of cases) {
    await control(env, 'fault', { session: s.session, service: 'node', times: 1, ...c.fault });
    assert.deepEqual(answered(await post(c.body)), c.want, c.name);
    assert.notDeepEqual(answered(await post(c.body)), c.want, `${c.name}: used up after one request`);
  }
  assert.equal((await post(byHash(1))).result.hash, hash, 'the lookup answers again once the fault is used up');
  assert.equal((await post(count(1))).result, '0x2');
  await control(env, 'clear', { session: s.session });
});

test('the node proxy answers as a backend one block behind, and a send still reaches the node', async () => {
  const s = await control(env, 'session', {});
  const post = async (body) => (await request(s.node_url, { method: 'POST', body })).json;
  const wallet = await newAccount({ eth: '1', tokens: {} });
  await control(env, 'fault', { session: s.session, service: 'node', behind: 1 });
  let nonce;
  let balance;
  let sent;
  let reads;
  // Other tests share the chain: when one of them mines a block after the transfer, the view one block below
  // the head reaches the transfer; then another transfer is made and read.
  do {
    nonce = await rpc('eth_getTransactionCount', [wallet.address, 'latest']);
    balance = await rpc('eth_getBalance', [wallet.address, 'latest']);
    sent = await sendLegacy(wallet, { to: Wallet.createRandom().address, value: 1n, gasLimit: 21000 });
    reads = answered(
      await post([
        rpcCall(1, 'eth_blockNumber'),
        rpcCall(2, 'eth_getTransactionCount', [wallet.address, 'pending']),
        rpcCall(3, 'eth_getBalance', [wallet.address]),
        rpcCall(4, 'eth_getTransactionByHash', [sent.hash]),
        rpcCall(5, 'eth_getTransactionReceipt', [sent.hash]),
        rpcCall(6, 'eth_getBlockByNumber', [toQuantity(sent.blockNumber), false]),
        rpcCall(7, 'eth_getBlockByHash', [sent.blockHash, false]),
        rpcCall(8, 'eth_getBlockByNumber', ['latest', false]),
      ]),
    );
  } while (Number(await rpc('eth_blockNumber')) !== sent.blockNumber);
  const view = toQuantity(sent.blockNumber - 1);
  const latest = reads.pop()[1];
  assert.deepEqual(reads, [[1, view], [2, nonce], [3, balance], [4, null], [5, null], [6, null], [7, null]]);
  const parent = (await rpc('eth_getBlockByNumber', [toQuantity(sent.blockNumber), false])).parentHash;
  assert.deepEqual([latest.number, latest.hash], [view, parent]);

  const raw = await wallet.signTransaction({
    type: 0, chainId: 1, nonce: Number(nonce) + 1, gasPrice: BigInt(await rpc('eth_gasPrice')), gasLimit: 21000, to: Wallet.createRandom().address, value: 1n,
  });
  assert.deepEqual(answered(await post(rpcCall(9, 'eth_sendRawTransaction', [raw]))), [[9, keccak256(raw)]]);
  assert.equal(await rpc('eth_getTransactionCount', [wallet.address, 'latest']), toQuantity(Number(nonce) + 2), 'the node took it');
  await control(env, 'clear', { session: s.session });
});

test('the node proxy answers rpc_error calls itself and passes the others on', async () => {
  const s = await control(env, 'session', {});
  const post = async (body) => (await request(s.node_url, { method: 'POST', body })).json;
  const wallet = await newAccount({ eth: '1', tokens: {} });
  const raw = await wallet.signTransaction({
    type: 0, chainId: 1, nonce: 0, gasPrice: BigInt(await rpc('eth_gasPrice')), gasLimit: 21000, to: Wallet.createRandom().address, value: 1n,
  });
  const send = (id) => rpcCall(id, 'eth_sendRawTransaction', [raw]);
  const underpriced = { code: -32000, message: 'replacement transaction underpriced' };
  await control(env, 'fault', { session: s.session, service: 'node', rpc_error: { eth_sendRawTransaction: underpriced } });

  assert.deepEqual(await post(send(4)), { jsonrpc: '2.0', id: 4, error: underpriced });
  assert.deepEqual(answered(await post([rpcCall(1, 'eth_chainId'), send('x'), rpcCall(3, 'eth_getTransactionCount', [wallet.address, 'latest'])])), [
    [1, '0x1'],
    ['x', underpriced],
    [3, '0x0'],
  ]);
  assert.deepEqual(answered(await post([send(1), send(2)])), [[1, underpriced], [2, underpriced]]);
  assert.equal(await rpc('eth_getTransactionCount', [wallet.address, 'latest']), '0x0', 'no send reached the node');

  await control(env, 'clear', { session: s.session });
  assert.match((await post(send(5))).result, /^0x[0-9a-f]{64}$/, 'the same transaction goes through without the fault');
});

test('the node proxy refuses call faults of bad shapes', async () => {
  const bad = [
    { rpc_result: null },
    { rpc_result: {} },
    { rpc_result: ['eth_call', null] },
    { rpc_error: { eth_call: 'underpriced' } },
    { rpc_error: { eth_call: { code: '-32000', message: 'underpriced' } } },
    { rpc_error: { eth_call: { code: -32000 } } },
    { count_lag: -1 },
    { count_lag: 1.5 },
    { count_lag: '2' },
    { count_lag: 1, service: 'price' },
    { behind: 0 },
    { behind: 1.5 },
    { behind: '1' },
    { behind: 1, service: 'explorer' },
    { stuck_at: -1 },
    { stuck_at: 1, behind: 1 },
    { rpc_error: { eth_call: { code: -32000, message: 'underpriced' } }, service: 'explorer' },
  ];
  for (const fault of bad) await assert.rejects(control(env, 'fault', fault), /^Error: control fault: "/, JSON.stringify(fault));
});

test.after(() => provider.destroy());
