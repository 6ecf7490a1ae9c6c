#!/usr/bin/env python3
"""Writes a synthetic Communicator history file for benchmarks.

usage: make_gch.py FILE TURNS RACES PLANETS

Every turn holds PLANETS planets and RACES races named "Race 1" .. "Race N";
no ship types. The values vary with the turn so that no two lines agree.
"""
import math
import struct
import sys

HEADER = bytes([0xDE, 0xDA, 0xAD, 0x1B, 3, 0, 0, 0, 0, 0, 0, 0])


def ext(x):
    """The 10 bytes of an 80-bit extended real (x87 layout)."""
    if x == 0:
        return b"\5" + bytes(10)
    sign = 0x8000 if x < 0 else 0
    m, e = math.frexp(abs(x))
    return b"\5" + struct.pack("<QH", int(m * 2**64), (e - 1 + 16383) | sign)


def integer(v):
    return b"\3" + struct.pack("<h", v)


def string(s):
    b = s.encode("latin-1")
    return b"\6" + bytes([len(b)]) + b


def main():
    path, turns, races, planets = sys.argv[1], *map(int, sys.argv[2:5])
    with open(path, "wb", buffering=1 << 20) as out:
        out.write(HEADER + string("Bench") + string("Race 1") + integer(turns))
        names = [string("Race %d" % (r + 1)) for r in range(races)]
        planet_names = [string("Planet %d" % (p + 1)) for p in range(planets)]
        for t in range(1, turns + 1):
            out.write(integer(t) + integer(planets))
            tail = string("Drive") + ext(t) + ext(0.5) + ext(1.25)
            for p in range(planets):
                owner = names[p % races] if p % 3 else string("Uninhabited")
                out.write(b"".join((
                    integer(p + 1), ext(p * 1.5), ext(t + 0.25),
                    planet_names[p], ext(1000), ext(p + t), ext(t * 2.0),
                    ext(10), tail, owner)))
            out.write(integer(races))
            for r in range(races):
                out.write(b"".join((
                    names[r], ext(1 + t / 100), ext(2 + r / 10), ext(1.5),
                    ext(1), ext(1000.0 * t + r), ext(500.5 * t), integer(r),
                    integer(r % 3), ext(t / 4), b"\x09" if r % 2 else b"\x08")))
        out.write(integer(0))


if __name__ == "__main__":
    main()
