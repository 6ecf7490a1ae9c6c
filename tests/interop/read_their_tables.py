"""An independent dBase program (python3-dbf or GDAL's ogr2ogr, named by the
first argument) writes the three history tables with our schemas, as it
writes them: python3-dbf with T/F logicals, blanks for empty numbers and a
code page in byte 29, as dBase III tables (pydbf) or as Visual FoxPro tables
with 263 more header bytes after the field descriptors (pydbf_vfp); ogr2ogr
from CSV with mixed-case field names, 0/1 numbers for the logical, "*"
filling empty numbers, byte 29 set and zero field offsets. tbl2comm must turn them into a history holding the right
values, sorting the race table (its turns go back once) in place, and the
sorted table must still be readable by the program that wrote it. annals
lists each race from the tables as they were written, and from the
GalaxyView history that tbl2view makes of another copy of them; view2tbl
turns that history back into tables whose planets the peer reads.

Usage: read_their_tables.py PEER BIN_DIR"""

import csv
import os
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import galaxy  # noqa: E402

# Rows as the peer is asked to store them; None is an empty cell. Race rows
# are out of turn order; "Full" is given as True/False/None.
RACES = [
    dict(Turn=5, Name="Red Giants", Drive=1.24, Weapons=2, Shields=3.5,
         Cargo=0, Population=567.89, Industry=12, Planets=3, Relations="W",
         Votes=2.5, Full=True),
    dict(Turn=3, Name="Blues", Drive=None, Weapons=1.5, Shields=-0.5,
         Cargo=1, Population=10, Industry=None, Planets=None, Relations="-",
         Votes=0, Full=False),
    dict(Turn=9, Name="Greens", Drive=2, Weapons=2, Shields=2, Cargo=2,
         Population=99999.99, Industry=1, Planets=9999, Relations="p",
         Votes=-1.25, Full=False),
    dict(Turn=5, Name="Blues", Drive=1, Weapons=1, Shields=1, Cargo=1,
         Population=20, Industry=5, Planets=1, Relations="", Votes=1,
         Full=True),
    dict(Turn=3, Name="Red Giants", Drive=1, Weapons=1, Shields=1, Cargo=1,
         Population=500, Industry=10, Planets=2, Relations="P", Votes=2,
         Full=False),
]
PLANETS = [
    dict(Turn=3, ID=7, X=1.5, Y=-2.25, Name="Home", Size=1000, Population=500,
         Industry=10, Resources=10, Producing="Drive", Capital=1.5,
         Materials=2, Colonists=None, Owner="Red Giants"),
    dict(Turn=5, ID=None, X=100, Y=200, Name="Rock", Size=5, Population=None,
         Industry=None, Resources=0.5, Producing="", Capital=None,
         Materials=None, Colonists=None, Owner=""),
    dict(Turn=9, ID=-1, X=3, Y=4, Name="Blue Moon", Size=50, Population=20,
         Industry=5, Resources=1, Producing="Capital", Capital=0,
         Materials=12345.67, Colonists=1, Owner="Blues"),
]
SHIPS = [
    dict(Owner="Red Giants", Name="Scout", Drive=1.5, Attacks=0, Weapons=0,
         Shields=0, Cargo=0),
    dict(Owner="Blues", Name="Cruiser", Drive=2, Attacks=3, Weapons=4.25,
         Shields=None, Cargo=1),
]
TABLES = [("races.dbf", galaxy.RACES, RACES),
          ("planets.dbf", galaxy.PLANETS, PLANETS),
          ("shiptypes.dbf", galaxy.SHIPTYPES, SHIPS)]


def write_with_pydbf(work, dbf_type):
    dbf = galaxy.need_module("dbf", "python3-dbf")
    for file_name, schema, rows in TABLES:
        field_specs = []
        for name, kind, width, decimals in schema:
            if kind == "L":
                field_specs.append("%s L" % name.lower())
            elif kind == "C":
                field_specs.append("%s C(%d)" % (name.lower(), width))
            else:
                field_specs.append("%s N(%d,%d)" % (name.lower(), width, decimals))
        table = dbf.Table(os.path.join(work, file_name), "; ".join(field_specs),
                          dbf_type=dbf_type, codepage="cp1252")
        table.open(dbf.READ_WRITE)
        for row in rows:
            table.append({galaxy.key_of(n).lower(): row[galaxy.key_of(n)]
                          for n, _, _, _ in schema
                          if row[galaxy.key_of(n)] is not None})
        table.close()


def write_with_gdal(work):
    ogr2ogr = galaxy.need_command("ogr2ogr", "gdal-bin")
    for file_name, schema, rows in TABLES:
        base = file_name[:-4]
        source = os.path.join(work, base + ".csv")
        with open(source, "w", newline="") as f:
            out = csv.writer(f)
            out.writerow([galaxy.key_of(n) for n, _, _, _ in schema])
            for row in rows:
                cells = []
                for name, kind, _, _ in schema:
                    value = row[galaxy.key_of(name)]
                    if kind == "L":
                        value = {True: 1, False: 0, None: None}[value]
                    cells.append("" if value is None else value)
                out.writerow(cells)
        types = []
        for name, kind, width, decimals in schema:
            if kind == "L":
                types.append("Integer(Boolean)")
            elif kind == "C":
                types.append("String(%d)" % width)
            elif decimals:
                types.append("Real(%d.%d)" % (width, decimals))
            else:
                types.append("Integer(%d)" % width)
        with open(os.path.join(work, base + ".csvt"), "w") as f:
            f.write(",".join(types) + "\n")
        folder = os.path.join(work, base + "_out")
        done = subprocess.run([ogr2ogr, "-f", "ESRI Shapefile", folder,
                               source], stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=60)
        if done.returncode != 0:
            raise AssertionError("ogr2ogr failed: %r" % done.stdout)
        os.rename(os.path.join(folder, file_name),
                  os.path.join(work, file_name))


def check_written_as_described(peer, work, problems):
    """The quirks this test is about must be in the peer's files."""
    with open(os.path.join(work, "races.dbf"), "rb") as f:
        data = f.read()
    problems.check("byte 29 of races.dbf", data[29] != 0, True)
    header = struct.unpack("<H", data[8:10])[0]
    problems.check("header length", header, 417 + 263 if peer == "pydbf_vfp"
                   else 417)
    first_turn = data[header + 1:header + 4]
    problems.check("first record begins with turn 5", first_turn, b"  5")
    if peer == "gdal":
        problems.check("offset of the first field", data[32 + 12:32 + 16],
                       bytes(4))
        problems.check("empty Drive of row 2", data[417 + 81 + 24:417 + 81 + 30],
                       b"******")
        problems.check("Full field type", chr(data[32 + 32 * 11 + 11]), "N")
    else:
        problems.check("Full field type", chr(data[32 + 32 * 11 + 11]), "L")
        problems.check("Full of row 1", data[header + 80:header + 81], b"T")


def relation_code(text):
    position = "PW-".find(text) if text else -1
    return position if position >= 0 else 255


def expected_record(schema, row):
    record = {}
    for name, kind, _, _ in schema:
        key = galaxy.key_of(name)
        value = row[key]
        if name == "RELATIONS":
            record[key] = relation_code(value)
        elif name == "FULL":
            record[key] = bool(value)
        elif kind == "C":
            record[key] = value
        else:
            record[key] = 0 if value is None else value
    return record


def compare(problems, what, got, want):
    for key, value in want.items():
        if key == "Turn":
            continue
        have = got.get(key)
        if isinstance(value, (int, float)) and not isinstance(value, bool):
            if have is None or abs(have - value) > 1e-9:
                problems.add("%s %s: got %r, want %r" % (what, key, have,
                                                         value))
        elif have != value:
            problems.add("%s %s: got %r, want %r" % (what, key, have, value))


def check_history(work, problems):
    with open(os.path.join(work, "gcomm.his"), "rb") as f:
        game, race, turns, ships = galaxy.GchReader(f.read()).history()
    problems.check("game name", game, "Unknown")
    problems.check("race name", race, "Unknown")
    problems.check("turns", [t for t, _, _ in turns], [3, 5, 9])
    for turn, planets, races in turns:
        want_planets = [expected_record(galaxy.PLANETS, p) for p in PLANETS
                        if p["Turn"] == turn]
        problems.check("planets of turn %d" % turn, len(planets),
                       len(want_planets))
        for got, want in zip(planets, want_planets):
            compare(problems, "turn %d planet %s" % (turn, want["Name"]), got,
                    want)
        # The sort does not keep the order of rows of one turn.
        want_races = sorted((expected_record(galaxy.RACES, r) for r in RACES
                             if r["Turn"] == turn), key=lambda r: r["Name"])
        races = sorted(races, key=lambda r: r["Name"])
        problems.check("races of turn %d" % turn, len(races), len(want_races))
        for got, want in zip(races, want_races):
            compare(problems, "turn %d race %s" % (turn, want["Name"]), got,
                    want)
    problems.check("ship types", len(ships), len(SHIPS))
    for got, want in zip(ships, SHIPS):
        compare(problems, "ship type " + want["Name"], got,
                expected_record(galaxy.SHIPTYPES, want))


def check_sorted_table(peer, work, problems):
    """The race table, sorted in place, still reads in the peer."""
    read = galaxy.READERS[peer.split("_")[0]]
    _, rows = read(os.path.join(work, "races.dbf"))
    turns = [int(float(row["TURN"])) for row in rows]
    problems.check("turns of the sorted race table", turns, [3, 3, 5, 5, 9])
    names = sorted((int(float(row["TURN"])), row["NAME"].strip())
                   for row in rows)
    problems.check("rows of the sorted race table", names,
                   sorted((r["Turn"], r["Name"]) for r in RACES))


def listing(name, lines):
    return "".join(line + "\r\n" for line in
                   ["Race %s History" % name, "", "T D W S C P I # R V"] +
                   lines + [""])


def listing_line(turn, race, number=float, letter=None):
    values = [galaxy.fixed(number(race[key] or 0)) for key in
              ("Drive", "Weapons", "Shields", "Cargo", "Population",
               "Industry")]
    code = relation_code(race["Relations"])
    if letter is None:
        letter = galaxy.RELATION_LETTERS.get(code, "?")
    return " ".join([str(turn)] + values +
                    [str(race["Planets"] or 0), letter,
                     galaxy.fixed(number(race["Votes"] or 0))])


def single(value):
    return struct.unpack("<f", struct.pack("<f", float(value)))[0]


def check_listings(bin_dir, work, problems):
    """annals lists every race from the peer's tables, in row order."""
    for name in sorted({r["Name"] for r in RACES}):
        want = listing(name, [listing_line(r["Turn"], r) for r in RACES
                              if r["Name"] == name])
        got = galaxy.run(bin_dir, "annals", ["/Fdbf", name], work)
        problems.check("annals /Fdbf " + name, got, want)


def check_galaxy_view(peer, bin_dir, work, problems):
    """tbl2view on the peer's tables: annals lists the races from its file
    at single precision and with relation P, in turn order; view2tbl gives
    back the planets, which the peer reads."""
    galaxy.run(bin_dir, "tbl2view", [], work)
    for name in sorted({r["Name"] for r in RACES}):
        rows = sorted((r for r in RACES if r["Name"] == name),
                      key=lambda r: r["Turn"])
        want = listing(name, [listing_line(r["Turn"], r, single, "P")
                              for r in rows])
        got = galaxy.run(bin_dir, "annals", ["/Fgvh", name], work)
        problems.check("annals /Fgvh " + name, got, want)
    os.mkdir(os.path.join(work, "view"))
    galaxy.run(bin_dir, "view2tbl", ["gv.his", "view/"], work)
    read = galaxy.READERS[peer.split("_")[0]]
    _, rows = read(os.path.join(work, "view", "planets.dbf"))
    problems.check("planet rows from tbl2view", len(rows), len(PLANETS))
    race_names = {r["Name"] for r in RACES}
    for row, want in zip(rows, PLANETS):
        what = "view2tbl planet %s" % want["Name"]
        for key in ("Turn", "X", "Y", "Size", "Population", "Industry",
                    "Resources"):
            value = want[key] or 0
            expect = value if key == "Turn" else float(
                galaxy.fixed(single(value)))
            have = row[key.upper()]
            if have is None or abs(float(have) - expect) > 1e-9:
                problems.add("%s %s: got %r, want %r" % (what, key, have,
                                                         expect))
        problems.check(what + " ID", int(float(row["ID"])), -1)
        problems.check(what + " Name", row["NAME"].strip(), want["Name"])
        owner = want["Owner"] if want["Owner"] in race_names else ""
        problems.check(what + " Owner", row["OWNER"].strip(), owner)


def main():
    peer, bin_dir = sys.argv[1], sys.argv[2]
    problems = galaxy.Mismatches()
    with tempfile.TemporaryDirectory() as work:
        if peer == "gdal":
            write_with_gdal(work)
        else:
            write_with_pydbf(work, "vfp" if peer == "pydbf_vfp" else "db3")
        check_written_as_described(peer, work, problems)
        view = os.path.join(work, "copy")
        os.mkdir(view)
        for file_name, _, _ in TABLES:
            shutil.copy(os.path.join(work, file_name), view)
        check_listings(bin_dir, work, problems)
        galaxy.run(bin_dir, "tbl2comm", [], work)
        check_history(work, problems)
        check_sorted_table(peer, work, problems)
        check_galaxy_view(peer, bin_dir, view, problems)
    problems.close()


if __name__ == "__main__":
    main()
