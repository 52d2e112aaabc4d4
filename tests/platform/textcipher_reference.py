"""Second implementation of the text cipher, for checking ours.

Reads a JSON list of cases on stdin, each {"pass": hex, "plain": hex, "ours": base64 of our
cipher text}, and writes a JSON list with, per case, {"cipher": base64 of this implementation's
cipher text, "decrypted": hex of this implementation's decryption of "ours"}.
Exits with status 3 when pycryptodomex is not installed.
"""

import base64
import hashlib
import json
import sys

try:
    from Cryptodome.Cipher import Blowfish
except ImportError:
    sys.stderr.write("pycryptodomex (module Cryptodome) is not installed\n")
    sys.exit(3)


def stream(pass_phrase):
    key = hashlib.sha1(pass_phrase).digest()
    iv = Blowfish.new(key, Blowfish.MODE_ECB).encrypt(b"\xff" * 8)
    return Blowfish.new(key, Blowfish.MODE_CFB, iv=iv, segment_size=8)


def main():
    results = []
    for case in json.load(sys.stdin):
        pass_phrase = bytes.fromhex(case["pass"])
        plain = bytes.fromhex(case["plain"])
        ours = base64.b64decode(case["ours"], validate=True)
        results.append({
            "cipher": base64.b64encode(stream(pass_phrase).encrypt(plain)).decode("ascii"),
            "decrypted": stream(pass_phrase).decrypt(ours).hex(),
        })
    json.dump(results, sys.stdout)


if __name__ == "__main__":
    main()
