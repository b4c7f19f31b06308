#!/usr/bin/python3
"""Damaged data files for the damaged-data run.

  damage.py FILE random           FILE's bytes replaced by as many random
                                  bytes, the same for every run (seeded by
                                  FILE's name)
  damage.py FILE huge             FILE replaced by a valid PNG whose header
  damage.py FILE hugeAtTheLimit   claims 100000 (or 8192) pixels a side and
                                  whose data is one short row
"""

import random
import struct
import sys
import zlib

CLAIMED_SIDES = {"huge": 100000, "hugeAtTheLimit": 8192}  # pixels


def randomise(path):
    size = len(open(path, "rb").read())
    rng = random.Random(path.split("/")[-1])
    open(path, "wb").write(bytes(rng.getrandbits(8) for _ in range(size)))


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def claim_size(path, side):
    header = struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 0)
    data = zlib.compress(b"\0" + b"\x80" * 64)
    open(path, "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", data) + chunk(b"IEND", b""))


def main(arguments):
    if len(arguments) != 2 or arguments[1] not in ("random", *CLAIMED_SIDES):
        sys.exit(__doc__)
    path, variant = arguments
    if variant == "random":
        randomise(path)
    else:
        claim_size(path, CLAIMED_SIDES[variant])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
