'use strict';
// The devnet's services process. Usage: node services.js <dir>.
// Waits for the node started by chain.js (<dir>/node.json), puts the token
// contracts in place with a short seeded history, then serves the stand-in
// price service, block explorer, node proxy and control API on free loopback
// ports and writes <dir>/devnet.env, devnet.sh and settings.json (last).
const fs = require('fs');
const http = require('http');
const path = require('path');
const { Rpc } = require('./lib/rpc');
const { compileTokens } = require('./lib/compile');
const { installTokens } = require('./lib/install');
const { Funder } = require('./lib/funding');
const { seedHistory, START_BALANCES } = require('./lib/seed');
const { TEST_MNEMONIC, testAccounts } = require('./lib/accounts');
const { TOKENS, ETHER_PRICE, CONTRACT_NAMES } = require('./lib/tokens');
const { Stage, newKeys } = require('./lib/stage');
const { classifyPrice, handlePrice } = require('./lib/price');
const { ChainIndex, classifyExplorer, explorerHandler } = require('./lib/explorer');
const { classifyRpc, proxyHandler } = require('./lib/proxy');
const { controlHandler, DEFAULT_NEW_ACCOUNT } = require('./lib/control');
const { writeFileAtomic, writeJsonAtomic } = require('./lib/files');

const HELP_URL = 'https://example.com/corvelle/help';
const READY_WAIT_MS = 60000;

const dir = path.resolve(process.argv[2] || '');
if (!process.argv[2]) {
  console.error('usage: node services.js <dir>');
  process.exit(2);
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function waitForNode() {
  const deadline = Date.now() + READY_WAIT_MS;
  const file = path.join(dir, 'node.json');
  while (Date.now() < deadline) {
    if (fs.existsSync(file)) {
      const node = JSON.parse(fs.readFileSync(file, 'utf8'));
      const rpc = new Rpc(`http://127.0.0.1:${node.port}/`);
      try {
        const version = await rpc.call('web3_clientVersion');
        return { node, rpc, version };
      } catch {
        rpc.close();
      }
    }
    await sleep(50);
  }
  throw new Error('the hardhat node did not answer web3_clientVersion in time');
}

function listen(handler, stage) {
  const server = http.createServer(handler);
  // Generous keep-alive so a client's connection reuse can be measured.
  server.keepAliveTimeout = 30000;
  server.headersTimeout = 35000;
  if (stage) stage.watchConnections(server);
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => resolve(server));
  });
}

const urlOf = (server) => `http://127.0.0.1:${server.address().port}`;

// One KEY=VALUE per line, nothing quoted: the value runs to the end of the line.
function envText(env) {
  return Object.entries(env).map(([k, v]) => `${k}=${v}`).join('\n') + '\n';
}

// The same facts for shells: export lines with single-quoted values.
function shellText(env) {
  const q = (v) => `'${String(v).replace(/'/g, `'\\''`)}'`;
  return Object.entries(env).map(([k, v]) => `export ${k}=${q(v)}`).join('\n') + '\n';
}

async function main() {
  const contracts = compileTokens();
  const { node, rpc, version } = await waitForNode();
  console.log(`node: ${version}`);
  const chainId = await rpc.call('eth_chainId');
  if (chainId !== '0x1') throw new Error(`the node runs chain ${chainId}, not 1`);

  await installTokens(rpc, contracts);
  const funder = new Funder(rpc, contracts);
  const accounts = testAccounts();
  await seedHistory(rpc, contracts, funder, accounts, node.genesisTime);
  console.log('tokens installed, history seeded');

  const stage = new Stage();
  const defaults = stage.addSession('default', newKeys());
  const abis = Object.fromEntries(TOKENS.map((t) => [t.address, contracts[CONTRACT_NAMES[t.kind]].abi]));
  const index = new ChainIndex(rpc, abis);
  await index.sync();

  const price = await listen(stage.serve('price', classifyPrice(stage), handlePrice), stage);
  const explorer = await listen(stage.serve('explorer', classifyExplorer(stage), explorerHandler(index)), stage);
  const proxy = await listen(stage.serve('node', classifyRpc(stage), proxyHandler(node.port)), stage);
  const urls = {
    node: `http://127.0.0.1:${node.port}/v3/${defaults.project_id}`,
    nodeProxy: urlOf(proxy),
    price: urlOf(price),
    explorer: urlOf(explorer),
    help: HELP_URL,
  };
  const control = await listen(controlHandler(stage, funder, urls));
  const servers = [price, explorer, proxy, control];

  const settings = {
    api_key: urls.node,
    api_key_h: defaults.explorer_key,
    api_key_price: defaults.price_key,
    price_api_url: urls.price,
    explorer_api_url: urls.explorer,
    help_page_url: HELP_URL,
  };
  const env = {
    DEVNET_DIR: dir,
    CHAIN_ID: 1,
    NODE_URL: urls.node,
    NODE_PROXY_URL: `${urls.nodeProxy}/v3/${defaults.project_id}`,
    NODE_PROJECT_ID: defaults.project_id,
    PRICE_URL: urls.price,
    EXPLORER_URL: urls.explorer,
    CONTROL_URL: urlOf(control),
    PRICE_KEY: defaults.price_key,
    EXPLORER_KEY: defaults.explorer_key,
    HELP_URL,
    SETTINGS_FILE: path.join(dir, 'settings.json'),
    TEST_MNEMONIC,
    ACCOUNT_COUNT: accounts.length,
  };
  accounts.forEach((a, i) => {
    env[`ACCOUNT_${i}_ADDRESS`] = a.address;
    env[`ACCOUNT_${i}_KEY`] = a.privateKey;
  });
  START_BALANCES.forEach((b, i) => {
    env[`ACCOUNT_${i}_ETH`] = b.eth;
    env[`ACCOUNT_${i}_TOKENS`] = Object.entries(b.tokens).map(([id, amount]) => `${id}=${amount}`).join(',');
  });
  env.TOKEN_IDS = TOKENS.map((t) => t.id).join(',');
  for (const t of TOKENS) {
    env[`TOKEN_${t.id}`] = t.address;
    env[`TOKEN_${t.id}_DECIMALS`] = t.decimals;
    env[`PRICE_${t.id}`] = t.price === null ? '' : t.price;
  }
  env.PRICE_ETH = ETHER_PRICE;
  env.NEW_ACCOUNT_ETH = DEFAULT_NEW_ACCOUNT.eth;
  env.NEW_ACCOUNT_TOKENS = DEFAULT_NEW_ACCOUNT.tokens.USDT;

  writeJsonAtomic(path.join(dir, 'services.json'), { pid: process.pid, ports: Object.fromEntries(Object.entries({ price, explorer, proxy, control }).map(([k, s]) => [k, s.address().port])) });
  writeJsonAtomic(path.join(dir, 'settings.json'), settings, 0o600);
  writeFileAtomic(path.join(dir, 'devnet.sh'), shellText(env), 0o600);
  writeFileAtomic(path.join(dir, 'devnet.env'), envText(env), 0o600);
  console.log(`ready: price ${urls.price}, explorer ${urls.explorer}, node proxy ${urls.nodeProxy}, control ${env.CONTROL_URL}`);

  const stop = () => {
    for (const s of servers) s.close();
    for (const s of servers) s.closeAllConnections();
    rpc.close();
    process.exit(0);
  };
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
}

process.on('unhandledRejection', (e) => console.error('unhandled:', e && e.stack ? e.stack : e));

main().catch((e) => {
  console.error(e && e.stack ? e.stack : e);
  process.exit(1);
});
