"""comm2tbl writes the three tables of a history, and view2tbl those of the
GalaxyView history that tbl2view makes of them; an independent dBase program
(dbfread, python3-dbf or GDAL, named by the first argument) reads them back
and must find our schemas and, in every cell, the value we stored.

Usage: read_our_tables.py PEER BIN_DIR"""

import os
import struct
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import galaxy  # noqa: E402


def race(name, **values):
    r = dict(Name=name, Drive=1, Weapons=2, Shields=3, Cargo=4,
             Population=100, Industry=50, Planets=2, Relations=0, Votes=1.5,
             Full=False)
    r.update(values)
    return r


def planet(name, **values):
    p = dict(ID=1, X=10, Y=20, Name=name, Size=100, Population=50,
             Industry=40, Resources=5, Producing="Capital", Capital=1,
             Materials=2, Colonists=3, Owner="")
    p.update(values)
    return p


def ship(owner, name, **values):
    s = dict(Owner=owner, Name=name, Drive=1, Attacks=1, Weapons=2,
             Shields=3, Cargo=0)
    s.update(values)
    return s


# Turn blocks as the history holds them: values that round, ties, negatives,
# overflow into nines, texts cut to their width, every relation code.
TURNS = [
    (1, [planet("Home", ID=7, X=1.5, Y=-2.25, Owner="Red Giants",
                Producing="Drive research and something longer"),
         planet("Rock", ID=-1, Size=1000000, Resources=1.005, Owner="")],
     [race("Red Giants", Drive=1.237, Weapons=1.125, Full=True, Relations=1),
      race("Blues", Shields=-0.5, Relations=2, Population=10000000,
           Industry=1234567.89)]),
    (2, [],
     [race("A very long race name indeed", Relations=255, Votes=-5000,
           Planets=10000),
      race("  Lead", Cargo=0.004, Relations=0)]),
    (1000, [planet("Far", ID=12345, X=-0.001, Owner="Blues")],
     [race("Red Giants", Industry=999.994, Full=True)]),
]
SHIPS = [ship("Red Giants", "Scout", Drive=1.5, Attacks=1000),
         ship("Blues", "Battle station with a long name", Weapons=-3.333)]


def write_history(path):
    gch = galaxy.GchWriter().str("Game").str("Me").int(len(TURNS))
    for turn, planets, races in TURNS:
        gch.int(turn).int(len(planets))
        for p in planets:
            gch.planet(p)
        gch.int(len(races))
        for r in races:
            gch.race(r)
    gch.int(len(SHIPS))
    for s in SHIPS:
        gch.ship_type(s)
    with open(path, "wb") as f:
        f.write(gch.data)


def expected_rows():
    rows = {"races.dbf": [], "planets.dbf": [], "shiptypes.dbf": []}
    for turn, planets, races in TURNS:
        for p in planets:
            rows["planets.dbf"].append(
                galaxy.expected_cells(galaxy.PLANETS, p, turn))
        for r in races:
            rows["races.dbf"].append(
                galaxy.expected_cells(galaxy.RACES, r, turn))
    for s in SHIPS:
        rows["shiptypes.dbf"].append(
            galaxy.expected_cells(galaxy.SHIPTYPES, s))
    return rows


def single(text):
    """A cell's number as a GalaxyView file keeps it: single precision."""
    return struct.unpack("<f", struct.pack("<f", float(text)))[0]


def expected_view_rows(table_rows):
    """The rows view2tbl writes for the GalaxyView history of our tables:
    numbers at single precision, the fields the file does not keep filled
    in the same way in every row."""
    rows = {}
    for table, schema in (("races.dbf", galaxy.RACES),
                          ("planets.dbf", galaxy.PLANETS)):
        rows[table] = []
        for cells in table_rows[table]:
            row = {}
            for name, kind, width, decimals in schema:
                if name in ("TURN", "NAME", "OWNER", "PLANETS"):
                    row[name] = cells[name]
                elif name in ("RELATIONS", "FULL", "PRODUCING", "ID"):
                    row[name] = {"RELATIONS": "P", "FULL": "", "PRODUCING": "",
                                 "ID": "-1"}[name]
                elif name in ("CAPITAL", "MATERIALS", "COLONISTS"):
                    row[name] = galaxy.cell_number(0, width, decimals)
                else:
                    row[name] = galaxy.cell_number(single(cells[name]), width,
                                                   decimals)
            rows[table].append(row)
    rows["shiptypes.dbf"] = []
    return rows


def compare_cell(peer, kind, got, want):
    """Whether a peer's value of a cell is the text we wrote in it."""
    if kind == "N":
        if isinstance(got, str):
            got = got.strip()
            return got != "" and abs(float(got) - float(want)) < 1e-9
        return got is not None and abs(float(got) - float(want)) < 1e-9
    if kind == "L":
        if peer == "pydbf":
            # python3-dbf knows no "*" in a logical field; it shows both the
            # "*" and the blank as unknown.
            return got is None
        return got.strip(" ") == want
    return got.strip(" ") == want


def main():
    peer, bin_dir = sys.argv[1], sys.argv[2]
    read = galaxy.READERS[peer]
    if peer == "gdal":
        galaxy.need_command("ogr2ogr", "gdal-bin")
    problems = galaxy.Mismatches()

    def check_tables(folder, writer, expected):
        for table, want_rows in expected.items():
            schema = galaxy.TABLES[table]
            fields, rows = read(os.path.join(folder, table))
            what = writer + " " + table
            if fields is not None:
                problems.check(what + " fields", fields, schema)
            problems.check(what + " rows", len(rows), len(want_rows))
            for number, (row, want) in enumerate(zip(rows, want_rows), 1):
                for name, kind, _, _ in schema:
                    if name not in row:
                        problems.add("%s row %d: no field %s" %
                                     (what, number, name))
                    elif not compare_cell(peer, kind, row[name], want[name]):
                        problems.add("%s row %d %s: %s shows %r, we wrote %r"
                                     % (what, number, name, peer, row[name],
                                        want[name]))

    with tempfile.TemporaryDirectory() as work:
        write_history(os.path.join(work, "gcomm.his"))
        galaxy.run(bin_dir, "comm2tbl", [], work)
        table_rows = expected_rows()
        check_tables(work, "comm2tbl", table_rows)
        galaxy.run(bin_dir, "tbl2view", [], work)
        os.mkdir(os.path.join(work, "view"))
        galaxy.run(bin_dir, "view2tbl", ["gv.his", "view/"], work)
        check_tables(os.path.join(work, "view"), "view2tbl",
                     expected_view_rows(table_rows))
    problems.close()


if __name__ == "__main__":
    main()
