// The devnet's hardhat network: main-network chain id, shanghai rules,
// instant mining, and accounts from the well-known test phrase.
// chain.js sets CORVELLE_DEVNET_STATE to the run's folder, so nothing is
// written next to the sources.
const path = require('path');

const { TEST_MNEMONIC, ACCOUNT_COUNT, ACCOUNT_ETHER_WEI } = require('./lib/accounts');

const state = process.env.CORVELLE_DEVNET_STATE || path.join(__dirname, 'state');

module.exports = {
  paths: {
    root: state,
    // No sources here: the tokens are compiled with solc directly, and an empty
    // sources folder keeps hardhat from ever fetching a compiler.
    sources: path.join(state, 'no-sources'),
    cache: path.join(state, 'cache'),
    artifacts: path.join(state, 'artifacts'),
  },
  networks: {
    hardhat: {
      chainId: 1,
      hardfork: 'shanghai',
      loggingEnabled: false,
      accounts: {
        mnemonic: TEST_MNEMONIC,
        path: "m/44'/60'/0'/0",
        count: ACCOUNT_COUNT,
        accountsBalance: ACCOUNT_ETHER_WEI.toString(),
      },
      mining: { auto: true, interval: 0 },
      // Without this every block is one second after the last, and a busy test
      // run pushes the chain's clock minutes ahead of the wall clock.
      allowBlocksWithSameTimestamp: true,
      initialDate: process.env.CORVELLE_DEVNET_GENESIS_DATE || undefined,
    },
  },
};
