#!/usr/bin/env python3
"""Writes a synthetic GalaxyView history file for benchmarks.

usage: make_gvh.py FILE TURNS RACES PLANETS [reverse]

Every turn holds RACES races named "Race 1" .. "Race N" and PLANETS planets
that keep their places from turn to turn, so the planet table has PLANETS
entries. With "reverse" the turn blocks come last turn first, so that the
tables VIEW2TBL makes from the file are out of turn order.
"""
import struct
import sys


def name(s):
    b = s.encode("latin-1")
    return bytes([len(b)]) + b + bytes(20 - len(b))


def main():
    path, turns, races, planets = sys.argv[1], *map(int, sys.argv[2:5])
    reverse = len(sys.argv) > 5 and sys.argv[5] == "reverse"
    f32 = struct.Struct("<f").pack
    i16 = struct.Struct("<h").pack
    with open(path, "wb", buffering=1 << 20) as out:
        out.write(bytes([18]) + b"[GV+ History file]" + bytes(2))
        out.write(i16(races))
        for r in range(races):
            out.write(i16(r) + name("Race %d" % (r + 1)))
        out.write(i16(planets))
        for p in range(planets):
            out.write(i16(p) + f32((p % 100) * 3.0) + f32((p // 100) * 3.0) +
                      f32(10 + p % 7) + f32((p % 5) * 0.5))
        out.write(i16(turns))
        order = range(turns, 0, -1) if reverse else range(1, turns + 1)
        planet_names = [name("Planet %d" % (p + 1)) for p in range(planets)]
        for t in order:
            out.write(i16(t) + i16(races))
            for r in range(races):
                out.write(i16(r) + f32(1 + t / 100) + f32(2 + r / 10) +
                          f32(1.5) + f32(1) + f32(1000.0 * t + r) +
                          f32(500.5 * t) + i16(r) + f32(t / 4))
            out.write(i16(planets))
            for p in range(planets):
                owner = p % races if p % 3 else -1
                out.write(planet_names[p] + i16(owner) + i16(p) +
                          f32(p + t) + f32(t * 2.0))


if __name__ == "__main__":
    main()
