'use strict';
// Sets balances on a running devnet through its control API; see ./fund.
const fs = require('fs');
const { readEnv, control } = require('./lib/client');

const USAGE = `usage: fund <dir> <address> [eth=<ether>] [<TOKEN>=<amount> ...]
       fund <dir> new <file> [eth=<ether>] [<TOKEN>=<amount> ...]
<TOKEN> is a token id of devnet.env's TOKEN_IDS or a contract address; amounts
are decimal texts in whole units and replace the balance. "new" makes a fresh
wallet, writes its address, key and phrase as JSON to <file> (mode 0600) and
prints its address; without amounts it gets the new-account defaults.`;

function parseAmounts(args) {
  const out = {};
  for (const arg of args) {
    const eq = arg.indexOf('=');
    if (eq <= 0) {
      if (/^\d+(\.\d+)?$/.test(arg) && out.eth === undefined) out.eth = arg;
      else throw new Error(`cannot read "${arg}"\n${USAGE}`);
    } else if (arg.slice(0, eq).toLowerCase() === 'eth') {
      out.eth = arg.slice(eq + 1);
    } else {
      out.tokens = out.tokens || {};
      out.tokens[arg.slice(0, eq)] = arg.slice(eq + 1);
    }
  }
  return out;
}

async function main(argv) {
  if (argv.length < 2) throw new Error(USAGE);
  const env = readEnv(argv[0]);
  if (argv[1] === 'new') {
    if (argv.length < 3) throw new Error(USAGE);
    const account = await control(env, 'account', parseAmounts(argv.slice(3)));
    fs.writeFileSync(argv[2], JSON.stringify(account, null, 2) + '\n', { mode: 0o600 });
    console.log(account.address);
    return;
  }
  const balances = await control(env, 'fund', { address: argv[1], ...parseAmounts(argv.slice(2)) });
  console.log(JSON.stringify(balances, null, 2));
}

main(process.argv.slice(2)).catch((e) => {
  console.error(`fund: ${e.message}`);
  process.exit(1);
});
