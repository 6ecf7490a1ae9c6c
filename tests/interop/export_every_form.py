"""One history exported from each of its forms gives the same rows, but for
what a form cannot hold. The sample game's Communicator file and binary
history (gengame), its tables (comm2tbl) and the GalaxyView file made from
them (tbl2view) are exported as CSV and read back with Python's csv module;
every cell is compared with the Communicator file's.

Differences allowed, and nothing else:
  dbf  reals as the cells' two decimals; texts cut to the column width
       (20 characters, Producing 30).
  gvh  reals at single precision; texts cut to 20 characters; no relation,
       full, planet id, producing, capital, materials, colonists (empty
       fields); no ship types (a header only).
  bin  no full (empty); reals in hundredths (the game's values are).

Usage: export_every_form.py BIN_DIR"""

import csv
import os
import struct
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import galaxy  # noqa: E402

TABLES = {
    "races": ["turn", "name", "drive", "weapons", "shields", "cargo",
              "population", "industry", "planets", "relation", "votes",
              "full"],
    "planets": ["turn", "id", "x", "y", "name", "size", "population",
                "industry", "resources", "producing", "capital", "materials",
                "colonists", "owner"],
    "shiptypes": ["owner", "name", "drive", "attacks", "weapons", "shields",
                  "cargo"],
}
TEXTS = {"name", "owner", "producing", "relation"}
INTEGERS = {"turn", "id", "planets", "attacks", "full"}
WIDTH = {"producing": 30}
GVH_LACKS = {"relation", "full", "id", "producing", "capital", "materials",
             "colonists"}


def single(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def expected(form, column, text):
    """The cell `form` must hold where the Communicator file holds `text`."""
    if form == "gvh" and column in GVH_LACKS:
        return ""
    if form == "bin" and column == "full":
        return ""
    if column in TEXTS:
        if form in ("dbf", "gvh"):
            return text[:WIDTH.get(column, 20)]
        return text
    if column in INTEGERS:
        return int(text)
    value = float(text)
    if form == "dbf":
        return round(value, 2)
    if form == "gvh":
        return single(value)
    return value


def got(form, column, text):
    if column in TEXTS or text == "":
        return text
    if column in INTEGERS:
        return int(text)
    value = float(text)
    if form == "gvh":
        # The shortest text of a float reads back as that float.
        return single(value)
    return value


def read(folder, table):
    with open(os.path.join(folder, table + ".csv"), newline="",
              encoding="utf-8") as f:
        return list(csv.reader(f))


def main():
    bin_dir = sys.argv[1]
    m = galaxy.Mismatches()
    with tempfile.TemporaryDirectory() as work:
        def run(program, *args):
            galaxy.run(bin_dir, program, list(args), work)
        os.mkdir(os.path.join(work, "game"))
        run("gengame", "--turns", "20", "--races", "9", "--planets", "60",
            "--ship-types", "7", "game/")
        os.mkdir(os.path.join(work, "tables"))
        run("comm2tbl", "game/gcomm.his", "tables/")
        run("tbl2view", "tables/", "gv.his")
        sources = {"gch": "game/gcomm.his", "dbf": "tables",
                   "gvh": "gv.his", "bin": "game/races.bin"}
        for form, source in sources.items():
            os.mkdir(os.path.join(work, form))
            run("annexport", "-o", form, source)
        reference = {t: read(os.path.join(work, "gch"), t) for t in TABLES}
        for table, columns in TABLES.items():
            m.check("gch %s header" % table, reference[table][0], columns)
            m.check("gch %s has rows" % table, len(reference[table]) > 5,
                    True)
        for form in ("dbf", "gvh", "bin"):
            for table, columns in TABLES.items():
                rows = read(os.path.join(work, form), table)
                m.check("%s %s header" % (form, table), rows[0], columns)
                want_rows = reference[table][1:]
                if form == "gvh" and table == "shiptypes":
                    want_rows = []
                m.check("%s %s rows" % (form, table), len(rows) - 1,
                        len(want_rows))
                for i, (row, want) in enumerate(zip(rows[1:], want_rows)):
                    for column, cell, ref in zip(columns, row, want):
                        m.check("%s %s row %d %s" % (form, table, i + 1,
                                                     column),
                                got(form, column, cell),
                                expected(form, column, ref))
    m.close()


if __name__ == "__main__":
    main()
