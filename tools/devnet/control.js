'use strict';
// Calls the devnet's control API from a shell or a test program; see ./control.
const fs = require('fs');
const { readEnv, control } = require('./lib/client');

const USAGE = `usage: control <dir> <route> [<json body>] [--out <file>]
Sends POST /__control/<route> with the body (GET without one; a route with a
query, as "log?session=s1", is read with GET) and prints the JSON reply, or
writes it to <file> (mode 0600) when the reply carries keys you would rather
not print. Routes: session, fault, latency, clear, log, log/clear, fund,
account, balances?address=<a>, health.`;

async function main(argv) {
  const args = [...argv];
  let out = null;
  const o = args.indexOf('--out');
  if (o >= 0) {
    out = args[o + 1];
    if (!out) throw new Error(USAGE);
    args.splice(o, 2);
  }
  if (args.length < 2 || args.length > 3) throw new Error(USAGE);
  const [dir, route, body] = args;
  let parsed;
  if (body !== undefined) {
    try {
      parsed = JSON.parse(body);
    } catch {
      throw new Error(`the body is not JSON\n${USAGE}`);
    }
  } else if (!route.includes('?') && !['log', 'health', 'balances'].includes(route)) {
    parsed = {};
  }
  const reply = JSON.stringify(await control(readEnv(dir), route, parsed), null, 2) + '\n';
  if (out) fs.writeFileSync(out, reply, { mode: 0o600 });
  else process.stdout.write(reply);
}

main(process.argv.slice(2)).catch((e) => {
  console.error(`control: ${e.message}`);
  process.exit(1);
});
