#!/usr/bin/env python3
"""Writes the key file and a user store with one profile into a folder, as another copy of the wallet would.

    store.py FOLDER NAME PASSWORD WALLET_JSON

WALLET_JSON holds "mnemonic", "private_key" and "address" (what tools/devnet/fund ... new writes). Nothing is
printed: the values are secrets.
"""
import json
import os
import sys

from cryptography.fernet import Fernet


def write_private(path, data):
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(fd, "wb") as f:
        f.write(data)


def main():
    folder, name, password, wallet_file = sys.argv[1:5]
    with open(wallet_file) as f:
        wallet = json.load(f)
    key = Fernet.generate_key()
    store = {"registered_user": {name: {"password": password, "mnemonic": wallet["mnemonic"],
                                        "private_key": wallet["private_key"], "address": wallet["address"],
                                        "tokens": {}}}}
    write_private(os.path.join(folder, "encryption_key.key"), key)
    write_private(os.path.join(folder, "user_data.json"), Fernet(key).encrypt(json.dumps(store).encode()))


if __name__ == "__main__":
    main()
