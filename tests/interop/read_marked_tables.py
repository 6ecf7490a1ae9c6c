"""With ANNALS_CODEPAGE set, comm2tbl and view2tbl mark their tables with the
code page of the names (the language byte and a .cpg file), so that another
dBase program, given no encoding, shows the names as the game's players wrote
them: dbfread (named by the first argument "dbfread") goes by the language
byte, GDAL's ogr2ogr ("gdal") by the .cpg file. Without the variable the
tables carry no mark.

Usage: read_marked_tables.py PEER BIN_DIR"""

import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import galaxy  # noqa: E402

# Per page (Python's codec, as ANNALS_CODEPAGE names it too): the race names
# and a planet name, and whether the page has a language byte (dbfread knows
# nothing else).
PAGES = [
    ("cp866", ["Терране", "Красные Гиганты"], "Земля", True),
    ("cp437", ["Müller", "Ñandú"], "Ätna", True),
    ("cp850", ["Ørsted", "Ãngela"], "Øre", True),
    ("cp852", ["Łódź", "Škoda"], "Brno", True),
    ("cp1250", ["Łódź", "Žižka"], "Praha", True),
    ("cp1251", ["Терране", "Ёжики"], "Марс", True),
    ("cp1252", ["Æther €", "Œuvre"], "Ätna", True),
    ("koi8-r", ["Терране", "Ёжики"], "Марс", False),
    ("latin-1", ["Müller", "Ørsted"], "Ätna", False),
    ("iso-8859-2", ["Łódź", "Žižka"], "Praha", False),
    ("utf-8", ["Терране", "Ätna ★"], "Марс", False),
]
TABLES = ("races", "planets", "shiptypes")


def race(name):
    return dict(Name=name, Drive=1, Weapons=1, Shields=1, Cargo=1,
                Population=10, Industry=5, Planets=1, Relations=0, Votes=1,
                Full=False)


def planet(name, owner):
    return dict(ID=1, X=1, Y=2, Name=name, Size=10, Population=5,
                Industry=4, Resources=1, Producing="Drive", Capital=0,
                Materials=0, Colonists=0, Owner=owner)


def write_history(path, codec, races, planet_name):
    enc = [name.encode(codec) for name in races]
    gch = galaxy.GchWriter().str("Game").str(enc[0]).int(1)
    gch.int(1).int(1).planet(planet(planet_name.encode(codec), enc[0]))
    gch.int(len(enc))
    for name in enc:
        gch.race(race(name))
    gch.int(1).ship_type(dict(Owner=enc[0], Name=enc[1], Drive=1, Attacks=1,
                              Weapons=1, Shields=1, Cargo=0))
    with open(path, "wb") as f:
        f.write(gch.data)


def main():
    peer, bin_dir = sys.argv[1], sys.argv[2]
    if peer == "gdal":
        galaxy.need_command("ogr2ogr", "gdal-bin")

        def read(path):
            return galaxy.read_with_gdal(path, encoding="utf-8")[1]
    else:
        galaxy.need_module("dbfread", "python3-dbfread")

        def read(path):
            return galaxy.read_with_dbfread(path, encoding=None)[1]
    problems = galaxy.Mismatches()

    def check(folder, what, races, planet_name, with_ship_types):
        want = {"races": [("NAME", n) for n in races],
                "planets": [("NAME", planet_name), ("OWNER", races[0])],
                "shiptypes": [("OWNER", races[0]), ("NAME", races[1])]}
        if not with_ship_types:
            want["shiptypes"] = []
        rows = {table: read(os.path.join(folder, table + ".dbf"))
                for table in TABLES}
        got = {
            "races": [("NAME", r["NAME"].strip()) for r in rows["races"]],
            "planets": [(c, r[c].strip()) for r in rows["planets"]
                        for c in ("NAME", "OWNER")],
            "shiptypes": [(c, r[c].strip()) for r in rows["shiptypes"]
                          for c in ("OWNER", "NAME")],
        }
        for table in TABLES:
            problems.check("%s %s" % (what, table), got[table], want[table])

    def marks(folder):
        found = []
        for table in TABLES:
            with open(os.path.join(folder, table + ".dbf"), "rb") as f:
                header = f.read(32)
            cpg = os.path.join(folder, table + ".cpg")
            text = open(cpg).read() if os.path.exists(cpg) else None
            found.append((header[29], text))
        return found

    with tempfile.TemporaryDirectory() as work:
        for codec, races, planet_name, has_byte in PAGES:
            if peer == "dbfread" and not has_byte:
                continue  # dbfread reads only the language byte
            env = {"ANNALS_CODEPAGE": codec}
            folder = os.path.join(work, codec)
            os.mkdir(folder)
            write_history(os.path.join(folder, "gcomm.his"), codec, races,
                          planet_name)
            galaxy.run(bin_dir, "comm2tbl", [], folder, env=env)
            check(folder, "comm2tbl " + codec, races, planet_name, True)
            # The GalaxyView file made of the tables, back into tables.
            galaxy.run(bin_dir, "tbl2view", [], folder)
            view = os.path.join(folder, "view")
            os.mkdir(view)
            galaxy.run(bin_dir, "view2tbl", ["gv.his", "view/"], folder,
                       env=env)
            check(view, "view2tbl " + codec, races, planet_name, False)

        # Without the variable: byte 29 is 0 and there is no .cpg file.
        folder = os.path.join(work, "plain")
        os.mkdir(folder)
        write_history(os.path.join(folder, "gcomm.his"), "cp866",
                      PAGES[0][1], PAGES[0][2])
        galaxy.run(bin_dir, "comm2tbl", [], folder)
        problems.check("unmarked tables", marks(folder), [(0, None)] * 3)
        marked = os.path.join(work, "cp866")
        if os.path.isdir(marked):
            problems.check("tables marked CP866", marks(marked),
                           [(0x26, "CP866")] * 3)
    problems.close()


if __name__ == "__main__":
    main()
