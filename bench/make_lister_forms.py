#!/usr/bin/env python3
"""Writes one synthetic history in four of the forms that annals reads.

usage: make_lister_forms.py DIR TURNS RACES PLANETS [FORMS]

FORMS is a comma-separated choice of dbf, gvh, txt, bin (default: all).
Every turn holds RACES races named "Race1" .. "RaceN" and, in the GalaxyView
file and the report, PLANETS planets that are the same in every turn (so the
GalaxyView planet table does not grow with the turns). Written into DIR:
races.dbf, planets.dbf and shiptypes.dbf (planets.dbf and shiptypes.dbf
without rows: annals never reads them), gv.his, report.txt, and bin/ with
names.txt, races.bin, planets.bin and shiptype.bin (turns kept mod 256).
"""
import os
import struct
import sys

RACE_COLUMNS = [("TURN", "N", 3, 0), ("NAME", "C", 20, 0),
                ("DRIVE", "N", 6, 2), ("WEAPONS", "N", 6, 2),
                ("SHIELDS", "N", 6, 2), ("CARGO", "N", 6, 2),
                ("POPULATION", "N", 10, 2), ("INDUSTRY", "N", 10, 2),
                ("PLANETS", "N", 4, 0), ("RELATIONS", "C", 1, 0),
                ("VOTES", "N", 7, 2), ("FULL", "L", 1, 0)]
PLANET_COLUMNS = [("TURN", "N", 3, 0), ("ID", "N", 4, 0), ("X", "N", 7, 2),
                  ("Y", "N", 7, 2), ("NAME", "C", 20, 0),
                  ("SIZE", "N", 7, 2), ("POPULATION", "N", 7, 2),
                  ("INDUSTRY", "N", 7, 2), ("RESOURCES", "N", 5, 2),
                  ("PRODUCING", "C", 30, 0), ("CAPITAL", "N", 7, 2),
                  ("MATERIALS", "N", 8, 2), ("COLONISTS", "N", 6, 2),
                  ("OWNER", "C", 20, 0)]
SHIP_COLUMNS = [("OWNER", "C", 20, 0), ("NAME", "C", 20, 0),
                ("DRIVE", "N", 6, 2), ("ATTACKS", "N", 3, 0),
                ("WEAPONS", "N", 6, 2), ("SHIELDS", "N", 6, 2),
                ("CARGO", "N", 6, 2)]


def race(t, r):
    """Turn t, race r: drive, weapons, shields, cargo, population,
    industry, planets, relation, votes."""
    return (1 + t / 100, 2 + r / 10, 1.5, 1.0, 1000.0 * (t % 100) + r,
            500.5 * (t % 100), r % 1000, "PW-"[r % 3], t % 40 / 4)


def dbf_header(columns, rows):
    record = 1 + sum(c[2] for c in columns)
    head = struct.pack("<BBBBIHH20x", 3, 126, 12, 22, rows,
                       32 + 32 * len(columns) + 1, record)
    offset = 1
    for name, kind, width, decimals in columns:
        head += struct.pack("<11scIBB14x", name.encode(), kind.encode(),
                            offset, width, decimals)
        offset += width
    return head + b"\r"


def write_dbf(d, turns, races):
    with open(os.path.join(d, "races.dbf"), "wb", buffering=1 << 20) as f:
        f.write(dbf_header(RACE_COLUMNS, turns * races))
        for t in range(1, turns + 1):
            rows = []
            for r in range(1, races + 1):
                dr, we, sh, ca, po, ind, pl, rel, vo = race(t, r)
                rows.append(b" %3d%-20s%6.2f%6.2f%6.2f%6.2f%10.2f%10.2f%4d%s%7.2f "
                            % (t % 1000, b"Race%d" % r, dr, we, sh, ca, po,
                               ind, pl, rel.encode(), vo))
            f.write(b"".join(rows))
        f.write(b"\x1a")
    for name, columns in (("planets.dbf", PLANET_COLUMNS),
                          ("shiptypes.dbf", SHIP_COLUMNS)):
        with open(os.path.join(d, name), "wb") as f:
            f.write(dbf_header(columns, 0) + b"\x1a")


def stored_name(s):
    b = s.encode()
    return bytes([len(b)]) + b + bytes(20 - len(b))


def write_gvh(d, turns, races, planets):
    with open(os.path.join(d, "gv.his"), "wb", buffering=1 << 20) as f:
        f.write(bytes([18]) + b"[GV+ History file]" + bytes(2))
        f.write(struct.pack("<h", races))
        for r in range(races):
            f.write(struct.pack("<h", r) + stored_name("Race%d" % (r + 1)))
        f.write(struct.pack("<h", planets))
        for p in range(planets):
            f.write(struct.pack("<hffff", p, p * 1.5, p % 97, 1000, 10))
        planet_block = b"".join(
            stored_name("P%d" % p) + struct.pack("<hhff", p % races, p, 5, 6)
            for p in range(planets))
        f.write(struct.pack("<h", turns))
        for t in range(1, turns + 1):
            f.write(struct.pack("<hh", t, races))
            f.write(b"".join(
                struct.pack("<hffffffhf", r - 1, *race(t, r)[:6],
                            race(t, r)[6], race(t, r)[8])
                for r in range(1, races + 1)))
            f.write(struct.pack("<h", planets) + planet_block)


def write_txt(d, turns, races, planets):
    with open(os.path.join(d, "report.txt"), "wb", buffering=1 << 20) as f:
        planet_lines = [b"", b"Race1 Planets", b"",
                        b"# X Y N S P I R P $ M C"] + [
            b"%d %.2f 20.00 P%d 1000.00 500.00 250.00 10.00 Drive 0.00 0.00 "
            b"0.00" % (p, p * 1.5, p) for p in range(planets)]
        for t in range(1, turns + 1):
            lines = [b"", b"Race1 Report for Galaxy PLUS Bench Turn %d" % t]
            lines += planet_lines
            lines += [b"", b"Status of Players", b"", b"N D W S C P I # R V"]
            for r in range(1, races + 1):
                dr, we, sh, ca, po, ind, pl, rel, vo = race(t, r)
                lines.append(b"Race%d %.2f %.2f %.2f %.2f %.2f %.2f %d %s %.2f"
                             % (r, dr, we, sh, ca, po, ind, pl, rel.encode(),
                                vo))
            f.write(b"\r\n".join(lines) + b"\r\n")


def write_bin(d, turns, races):
    b = os.path.join(d, "bin")
    os.makedirs(b, exist_ok=True)
    with open(os.path.join(b, "names.txt"), "wb") as f:
        f.write(b"".join(b"Race%d\r\n" % r for r in range(1, races + 1)))
    with open(os.path.join(b, "races.bin"), "wb", buffering=1 << 20) as f:
        for t in range(1, turns + 1):
            rows = []
            for r in range(1, races + 1):
                dr, we, sh, ca, po, ind, pl, rel, vo = race(t, r)
                rows.append(struct.pack(
                    "<BhhhhhiihBiB", t % 256, r, round(dr * 100),
                    round(we * 100), round(sh * 100), round(ca * 100),
                    round(po * 100), round(ind * 100), pl, "PW-".index(rel),
                    round(vo * 100), 0))
            f.write(b"".join(rows))
    open(os.path.join(b, "planets.bin"), "wb").close()
    open(os.path.join(b, "shiptype.bin"), "wb").close()


def main():
    d, turns, races, planets = sys.argv[1], *map(int, sys.argv[2:5])
    forms = (sys.argv[5] if len(sys.argv) > 5 else "dbf,gvh,txt,bin")
    os.makedirs(d, exist_ok=True)
    forms = forms.split(",")
    if "dbf" in forms:
        write_dbf(d, turns, races)
    if "gvh" in forms:
        write_gvh(d, turns, races, planets)
    if "txt" in forms:
        write_txt(d, turns, races, planets)
    if "bin" in forms:
        write_bin(d, turns, races)


if __name__ == "__main__":
    main()
