#!/usr/bin/env python3
"""Writes a synthetic GalaxyView history file for benchmarks.

usage: make_gvh.py FILE TURNS RACES PLANETS

The name table holds RACES names "Race1" .. "RaceN", the planet table
PLANETS entries; every turn holds all races and all planets, every third
planet without owner. The values vary with the turn.
"""
import struct
import sys


def name(s):
    b = s.encode("latin-1")[:20]
    return bytes([len(b)]) + b + bytes(20 - len(b))


def main():
    path, turns, races, planets = sys.argv[1], *map(int, sys.argv[2:5])
    with open(path, "wb", buffering=1 << 20) as out:
        out.write(bytes([18]) + b"[GV+ History file]" + bytes(2))
        out.write(struct.pack("<h", races))
        for r in range(races):
            out.write(struct.pack("<h", r) + name("Race%d" % (r + 1)))
        out.write(struct.pack("<h", planets))
        for p in range(planets):
            out.write(struct.pack("<hffff", p, p * 1.5, p * 0.75, 1000.0,
                                  (p % 10) / 4))
        out.write(struct.pack("<h", turns))
        planet_names = [name("Planet%d" % (p + 1)) for p in range(planets)]
        for t in range(1, turns + 1):
            out.write(struct.pack("<hh", t, races))
            for r in range(races):
                out.write(struct.pack("<hffffffhf", r, t, 0.5, 1.25, r,
                                      t * 100.5, t * 10.25, r % 50, 2.5))
            out.write(struct.pack("<h", planets))
            for p in range(planets):
                owner = p % races if p % 3 else -1
                out.write(planet_names[p] + struct.pack(
                    "<hhff", owner, p, p + t * 0.5, t * 2.0))


main()
