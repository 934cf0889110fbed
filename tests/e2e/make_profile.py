#!/usr/bin/python3
"""Writes a wallet data folder holding one profile, as the program saves them: the key file and the user store
(a Fernet token over the store's JSON). Used to start the program signed in for screenshots and benchmarks.

    make_profile.py <dir> <user> <password> <wallet.json>

<wallet.json> is what `tools/devnet/fund <devnet> new <file>` writes (address, private_key, mnemonic). The
end-to-end scripts write their profiles with the same writer, lib/store.py.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))

from store import main  # noqa: E402

if __name__ == "__main__":
    main()
