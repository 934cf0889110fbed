'use strict';
// The node's funded accounts: the well-known test phrase along m/44'/60'/0'/0/i.
const TEST_MNEMONIC = 'abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about';
const ACCOUNT_COUNT = 10;
const ACCOUNT_ETHER_WEI = 10000n * 10n ** 18n;

function testAccounts() {
  const { HDNodeWallet, Mnemonic } = require('ethers');
  const mnemonic = Mnemonic.fromPhrase(TEST_MNEMONIC);
  const accounts = [];
  for (let i = 0; i < ACCOUNT_COUNT; i++) {
    const w = HDNodeWallet.fromMnemonic(mnemonic, `m/44'/60'/0'/0/${i}`);
    accounts.push({ address: w.address, privateKey: w.privateKey });
  }
  return accounts;
}

module.exports = { TEST_MNEMONIC, ACCOUNT_COUNT, ACCOUNT_ETHER_WEI, testAccounts };
