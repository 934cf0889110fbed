'use strict';
// Storage words of Solidity state variables, placed by the layout solc reports,
// so the devnet can write a token's state without running its constructor.
const { AbiCoder, keccak256, toUtf8Bytes, hexlify } = require('ethers');

const abi = AbiCoder.defaultAbiCoder();

function word(value) {
  return '0x' + BigInt(value).toString(16).padStart(64, '0');
}

function quantity(value) {
  return '0x' + BigInt(value).toString(16);
}

// The state variable `label` of a solc storageLayout: slot, byte offset, size.
function variable(layout, label) {
  const entry = layout.storage.find((s) => s.label === label);
  if (!entry) throw new Error(`no state variable "${label}" in the storage layout`);
  return {
    slot: BigInt(entry.slot),
    offset: entry.offset,
    bytes: Number(layout.types[entry.type].numberOfBytes),
    encoding: layout.types[entry.type].encoding,
  };
}

// Slot of mapping(address => ...) entry `key` for a mapping declared at `slot`.
function mappingSlot(key, slot) {
  return BigInt(keccak256(abi.encode(['address', 'uint256'], [key, slot])));
}

// Collects the words of several variables; variables packed into one slot are merged.
class StorageImage {
  constructor(layout) {
    this.layout = layout;
    this.words = new Map();
  }

  set(slot, value) {
    this.words.set(slot, BigInt(value));
  }

  setValue(label, value) {
    const v = variable(this.layout, label);
    if (v.encoding !== 'inplace') throw new Error(`"${label}" is not a value type`);
    const big = BigInt(value);
    if (big < 0n || big >= 1n << BigInt(8 * v.bytes)) throw new Error(`"${label}" does not fit ${v.bytes} bytes`);
    const old = this.words.get(v.slot) || 0n;
    const mask = ((1n << BigInt(8 * v.bytes)) - 1n) << BigInt(8 * v.offset);
    this.words.set(v.slot, (old & ~mask) | (big << BigInt(8 * v.offset)));
  }

  // Short strings (up to 31 bytes) live in the slot with twice their length in
  // the lowest byte; longer ones keep 2*length+1 there and the bytes from keccak(slot) on.
  setString(label, text) {
    const v = variable(this.layout, label);
    if (v.encoding !== 'bytes') throw new Error(`"${label}" is not a string`);
    const bytes = toUtf8Bytes(text);
    if (bytes.length <= 31) {
      const padded = Buffer.alloc(32);
      Buffer.from(bytes).copy(padded);
      padded[31] = bytes.length * 2;
      this.words.set(v.slot, BigInt(hexlify(padded)));
      return;
    }
    this.words.set(v.slot, BigInt(bytes.length * 2 + 1));
    const base = BigInt(keccak256(word(v.slot)));
    for (let i = 0; i * 32 < bytes.length; i++) {
      const chunk = Buffer.alloc(32);
      Buffer.from(bytes.slice(i * 32, i * 32 + 32)).copy(chunk);
      this.words.set(base + BigInt(i), BigInt(hexlify(chunk)));
    }
  }

  setMapping(label, key, value) {
    const v = variable(this.layout, label);
    if (v.encoding !== 'mapping') throw new Error(`"${label}" is not a mapping`);
    this.words.set(mappingSlot(key, v.slot), BigInt(value));
  }

  // [slot, value] pairs as hardhat_setStorageAt wants them: the slot as a
  // quantity (no leading zeros), the value as a full 32-byte word.
  entries() {
    return [...this.words.entries()].map(([slot, value]) => [quantity(slot), word(value)]);
  }
}

module.exports = { StorageImage, variable, mappingSlot, word, quantity };
