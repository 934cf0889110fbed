'use strict';
// Stand-in for the block explorer's account requests (txlist, tokentx),
// answered from the live devnet: an index of its blocks, transactions and
// ERC-20 Transfer logs, brought up to date before every answer, so a transfer
// made a moment ago is listed.
const { id: eventTopic, Interface } = require('ethers');
const { TOKENS } = require('./tokens');
const { json } = require('./stage');

const TRANSFER_TOPIC = eventTopic('Transfer(address,address,uint256)');
const MAX_WINDOW = 10000;
const BATCH_BLOCKS = 200;

const dec = (hex) => (hex === null || hex === undefined ? '' : BigInt(hex).toString());
const lower = (a) => (a ? a.toLowerCase() : '');

// The explorer's "functionName": the signature with parameter names, as in
// "transfer(address _to, uint256 _value)".
function signatureTable(abis) {
  const table = new Map();
  for (const abi of abis) {
    for (const f of new Interface(abi).fragments) {
      if (f.type !== 'function') continue;
      table.set(f.selector, `${f.name}(${f.inputs.map((p) => `${p.type} ${p.name}`.trim()).join(', ')})`);
    }
  }
  return table;
}

class ChainIndex {
  // `abisByContract`: lower-case contract address -> ABI, for function names.
  constructor(rpc, abisByContract) {
    this.rpc = rpc;
    this.names = new Map();
    for (const [address, abi] of Object.entries(abisByContract)) this.names.set(address, signatureTable([abi]));
    this.anyNames = signatureTable(Object.values(abisByContract));
    this.tokens = new Map(TOKENS.map((t) => [t.address, t]));
    this.running = null;
    this.queued = null;
    this.reset();
  }

  reset() {
    this.tip = -1;
    this.tipHash = null;
    this.txs = [];
    this.transfers = [];
    this.txsByAddress = new Map();
    this.transfersByAddress = new Map();
    this.transfersByContract = new Map();
  }

  // Several requests at once share one catch-up; one that arrives during a
  // catch-up waits for the next, which sees every block mined before it came.
  sync() {
    if (!this.running) {
      this.running = this._sync().finally(() => {
        this.running = null;
      });
      return this.running;
    }
    if (!this.queued) {
      this.queued = this.running
        .catch(() => {})
        .then(() => {
          this.queued = null;
          return this.sync();
        });
    }
    return this.queued;
  }

  async _sync() {
    const head = Number(await this.rpc.call('eth_blockNumber'));
    if (this.tip >= 0) {
      // A snapshot revert or a reset rewrites history: index again from scratch.
      const block = head >= this.tip ? await this.rpc.call('eth_getBlockByNumber', ['0x' + this.tip.toString(16), false]) : null;
      if (!block || block.hash !== this.tipHash) this.reset();
    }
    for (let from = this.tip + 1; from <= head; from += BATCH_BLOCKS) {
      const to = Math.min(head, from + BATCH_BLOCKS - 1);
      const calls = [];
      for (let n = from; n <= to; n++) calls.push(['eth_getBlockByNumber', ['0x' + n.toString(16), true]]);
      const blocks = await this.rpc.batch(calls);
      const hashes = blocks.flatMap((b) => b.transactions.map((t) => t.hash));
      const receipts = await this.rpc.batch(hashes.map((h) => ['eth_getTransactionReceipt', [h]]));
      const byHash = new Map(receipts.map((r) => [r.transactionHash, r]));
      for (const block of blocks) this._add(block, byHash);
      const last = blocks[blocks.length - 1];
      this.tip = Number(last.number);
      this.tipHash = last.hash;
    }
  }

  _add(block, receipts) {
    const timeStamp = dec(block.timestamp);
    for (const tx of block.transactions) {
      const r = receipts.get(tx.hash);
      const input = tx.input || '0x';
      const to = lower(tx.to);
      const methodId = input.length >= 10 ? input.slice(0, 10) : '0x';
      const names = this.names.get(to) || this.anyNames;
      const common = {
        blockNumber: dec(block.number),
        timeStamp,
        hash: tx.hash,
        nonce: dec(tx.nonce),
        blockHash: block.hash,
        transactionIndex: dec(tx.transactionIndex),
      };
      const entry = {
        ...common,
        from: lower(tx.from),
        to,
        value: dec(tx.value),
        gas: dec(tx.gas),
        gasPrice: dec(r.effectiveGasPrice || tx.gasPrice),
        isError: r.status === '0x1' ? '0' : '1',
        txreceipt_status: r.status === '0x1' ? '1' : '0',
        input,
        contractAddress: lower(r.contractAddress),
        cumulativeGasUsed: dec(r.cumulativeGasUsed),
        gasUsed: dec(r.gasUsed),
        confirmations: '',
        methodId,
        functionName: methodId === '0x' ? '' : names.get(methodId) || '',
      };
      const i = this.txs.push(entry) - 1;
      for (const a of new Set([entry.from, entry.to, entry.contractAddress])) if (a) push(this.txsByAddress, a, i);

      for (const log of r.logs) {
        if (log.topics.length !== 3 || log.topics[0] !== TRANSFER_TOPIC || log.data.length !== 66) continue;
        const contract = lower(log.address);
        const token = this.tokens.get(contract);
        const t = {
          ...common,
          from: '0x' + log.topics[1].slice(26).toLowerCase(),
          contractAddress: contract,
          to: '0x' + log.topics[2].slice(26).toLowerCase(),
          value: dec(log.data),
          tokenName: token ? token.name : '',
          tokenSymbol: token ? token.symbol : '',
          tokenDecimal: token ? String(token.decimals) : '',
          transactionIndex: common.transactionIndex,
          gas: entry.gas,
          gasPrice: entry.gasPrice,
          gasUsed: entry.gasUsed,
          cumulativeGasUsed: entry.cumulativeGasUsed,
          input: 'deprecated',
          confirmations: '',
        };
        const j = this.transfers.push(t) - 1;
        for (const a of new Set([t.from, t.to])) push(this.transfersByAddress, a, j);
        push(this.transfersByContract, contract, j);
      }
    }
  }

  txlist(address) {
    return (this.txsByAddress.get(address) || []).map((i) => this.txs[i]);
  }

  tokentx(address, contract) {
    if (address === null) return (this.transfersByContract.get(contract) || []).map((i) => this.transfers[i]);
    const rows = (this.transfersByAddress.get(address) || []).map((i) => this.transfers[i]);
    return contract === null ? rows : rows.filter((t) => t.contractAddress === contract);
  }
}

function push(map, key, value) {
  const list = map.get(key);
  if (list) list.push(value);
  else map.set(key, [value]);
}

function classifyExplorer(stage) {
  return (req, url) => {
    const action = url.searchParams.get('action');
    const kind = url.pathname === '/api' && (action === 'txlist' || action === 'tokentx') ? action : 'other';
    return { kind, session: stage.sessionByKey('explorer_key', url.searchParams.get('apikey')) };
  };
}

const notOk = (result) => json(200, { status: '0', message: 'NOTOK', result });
const ADDRESS = /^0x[0-9a-fA-F]{40}$/;

function intParam(url, name, fallback) {
  const v = url.searchParams.get(name);
  if (v === null || v === '') return fallback;
  return /^\d+$/.test(v) ? Number(v) : NaN;
}

function explorerHandler(index) {
  return async ({ req, url, info }) => {
    if (url.pathname !== '/api' && url.pathname !== '/api/') return json(404, { status: '0', message: 'NOTOK', result: 'Error! Invalid endpoint' });
    if (req.method !== 'GET' && req.method !== 'POST') return json(405, { status: '0', message: 'NOTOK', result: 'Error! Method not allowed' });
    const p = url.searchParams;
    if (info.session === null) return notOk('Invalid API Key');
    if (p.get('module') !== 'account') return notOk('Error! Missing Or invalid Module name');
    if (info.kind === 'other') return notOk('Error! Missing Or invalid Action name');

    const address = p.get('address');
    const contract = p.get('contractaddress');
    if (info.kind === 'txlist' && address === null) return notOk('Error! Missing Or invalid Address');
    if (info.kind === 'tokentx' && address === null && contract === null) return notOk('Error! Missing address or contract address');
    if (address !== null && !ADDRESS.test(address)) return notOk('Error! Invalid address format');
    if (contract !== null && !ADDRESS.test(contract)) return notOk('Error! Invalid contract address format');
    const startblock = intParam(url, 'startblock', 0);
    const endblock = intParam(url, 'endblock', 99999999);
    const page = intParam(url, 'page', null);
    const offset = intParam(url, 'offset', null);
    if ([startblock, endblock, page, offset].some(Number.isNaN)) return notOk('Error! Invalid parameter');
    if (page !== null && offset !== null && page * offset > MAX_WINDOW) {
      return notOk('Result window is too large, PageNo x Offset size must be less than or equal to 10000');
    }

    await index.sync();
    let rows =
      info.kind === 'txlist'
        ? index.txlist(address.toLowerCase())
        : index.tokentx(address === null ? null : address.toLowerCase(), contract === null ? null : contract.toLowerCase());
    rows = rows.filter((r) => Number(r.blockNumber) >= startblock && Number(r.blockNumber) <= endblock);
    if (p.get('sort') === 'desc') rows = rows.slice().reverse();
    if (page !== null && offset !== null && page > 0 && offset > 0) rows = rows.slice((page - 1) * offset, page * offset);
    else rows = rows.slice(0, MAX_WINDOW);
    if (rows.length === 0) return json(200, { status: '0', message: 'No transactions found', result: [] });
    const confirmed = (r) => ({ ...r, confirmations: String(index.tip - Number(r.blockNumber) + 1) });
    return json(200, { status: '1', message: 'OK', result: rows.map(confirmed) });
  };
}

module.exports = { ChainIndex, classifyExplorer, explorerHandler, TRANSFER_TOPIC };
