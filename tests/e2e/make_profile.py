#!/usr/bin/python3
"""Writes a wallet data folder holding one profile, as the program saves them: the key file and the user store
(a Fernet token over the store's JSON). Used to start the program signed in for screenshots and benchmarks.

    make_profile.py <dir> <user> <password> <wallet.json>

<wallet.json> is what `tools/devnet/fund <devnet> new <file>` writes (address, private_key, mnemonic).
"""
import json
import os
import sys

from cryptography.fernet import Fernet


def main():
    folder, user, password, wallet_file = sys.argv[1:5]
    with open(wallet_file) as f:
        wallet = json.load(f)
    key = Fernet.generate_key()
    store = {"registered_user": {user: {"password": password, "mnemonic": wallet["mnemonic"],
                                        "private_key": wallet["private_key"], "address": wallet["address"],
                                        "tokens": {}}}}
    token = Fernet(key).encrypt(json.dumps(store).encode())
    for name, data in (("encryption_key.key", key), ("user_data.json", token)):
        path = os.path.join(folder, name)
        fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
        with os.fdopen(fd, "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
