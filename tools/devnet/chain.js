'use strict';
// The devnet's Ethereum node: hardhat's JSON-RPC server on a free loopback
// port. Usage: node chain.js <dir>. Writes <dir>/node.json ({"port": N}) once it
// listens. Started in the background by ./start.
const fs = require('fs');
const path = require('path');

const dir = path.resolve(process.argv[2] || '');
if (!process.argv[2]) {
  console.error('usage: node chain.js <dir>');
  process.exit(2);
}
process.env.CORVELLE_DEVNET_STATE = path.join(dir, 'hardhat');
process.env.HARDHAT_CONFIG = path.join(__dirname, 'hardhat.config.js');
process.env.HARDHAT_DISABLE_TELEMETRY_PROMPT = 'true';
// hardhat keeps a few files under the XDG folders; keep them inside <dir>.
for (const [name, sub] of [['XDG_CONFIG_HOME', 'config'], ['XDG_CACHE_HOME', 'cache'], ['XDG_DATA_HOME', 'data']]) {
  process.env[name] = path.join(dir, 'xdg', sub);
}
// The chain begins three days back so the seeded history (lib/seed.js) can be
// spread over those days; the seed brings the clock back to now.
const genesisTime = Math.floor(Date.now() / 1000) - 3 * 24 * 3600;
process.env.CORVELLE_DEVNET_GENESIS_DATE = new Date(genesisTime * 1000).toISOString();

const { writeJsonAtomic } = require('./lib/files');

async function main() {
  const hre = require('hardhat');
  const { TASK_NODE_CREATE_SERVER } = require('hardhat/builtin-tasks/task-names');
  const server = await hre.run(TASK_NODE_CREATE_SERVER, {
    hostname: '127.0.0.1',
    port: 0,
    provider: hre.network.provider,
  });
  // Long-lived kept-alive connections, so a client's connection reuse shows.
  server._httpServer.keepAliveTimeout = 30000;
  server._httpServer.headersTimeout = 35000;
  const { port } = await server.listen();
  writeJsonAtomic(path.join(dir, 'node.json'), { port, pid: process.pid, genesisTime });
  console.log(`hardhat node listening on 127.0.0.1:${port}`);
  for (const sig of ['SIGTERM', 'SIGINT']) {
    process.on(sig, () => {
      server.close().finally(() => process.exit(0));
      setTimeout(() => process.exit(0), 2000).unref();
    });
  }
  await server.waitUntilClosed();
}

main().catch((e) => {
  console.error(e && e.stack ? e.stack : e);
  process.exit(1);
});
