"""annexport writes a Communicator history with hostile names (quotes,
commas, semicolons, tabs, a control byte, a line break), CP866 names and a
name that is not UTF-8 as CSV, TSV, JSON Lines and SQLite; independent
readers (Python's csv, json and sqlite3 modules, the sqlite3 program) read
every row back with the names and values stored.

Usage: read_our_exports.py BIN_DIR"""

import csv
import json
import os
import sqlite3
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import galaxy  # noqa: E402

# Names as bytes in the file (latin-1 text stands for the bytes).
HOSTILE = 'Say "hi", ok; \tthen\x01go'
BREAK = "line\nbreak"
CP866_TERRANS = b"\x92\xa5\xe0\xe0\xa0\xad\xa5".decode("latin-1")  # Терране
NOT_UTF8 = b"Caf\x82".decode("latin-1")  # CP437 for "Café"
NAMES = ["Plain", HOSTILE, BREAK, CP866_TERRANS, NOT_UTF8]


def shown(name, cp866=False):
    """The UTF-8 text the export must show for a stored name."""
    raw = name.encode("latin-1")
    if cp866:
        return raw.decode("cp866")
    try:
        return raw.decode("utf-8")
    except UnicodeDecodeError:
        return raw.decode("cp437")


def build(path):
    w = galaxy.GchWriter()
    w.str("Game, \"quoted\"").str(HOSTILE).int(2)
    for turn in (1, 2):
        w.int(turn).int(len(NAMES))
        for i, name in enumerate(NAMES):
            w.planet(dict(ID=i + 1, X=10.25 * i, Y=0.1, Name=name, Size=100,
                          Population=50.5, Industry=40, Resources=5,
                          Producing=name, Capital=1, Materials=2,
                          Colonists=3, Owner=name if i % 2 else ""))
        w.int(len(NAMES))
        for i, name in enumerate(NAMES):
            w.race(dict(Name=name, Drive=1 + turn, Weapons=2.5, Shields=0.1,
                        Cargo=1e-3, Population=1000.0 * turn + i,
                        Industry=999.99, Planets=i, Relations=i % 4,
                        Votes=1 / 3, Full=bool(i % 2)))
    w.int(1).ship_type(dict(Name=HOSTILE, Owner=CP866_TERRANS, Drive=1.5,
                            Attacks=2, Weapons=3, Shields=4, Cargo=0))
    with open(path, "wb") as f:
        f.write(w.data)


def run(bin_dir, args, cwd):
    done = subprocess.run([os.path.join(bin_dir, "annexport")] + args,
                          cwd=cwd, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=60)
    if done.returncode != 0:
        raise AssertionError("annexport %s ended with %d: %r" %
                             (" ".join(args), done.returncode, done.stderr))
    return done.stdout


def number(text):
    return float(text)


def expected_races(cp866):
    rows = []
    for turn in (1, 2):
        for i, name in enumerate(NAMES):
            rows.append([turn, shown(name, cp866), 1 + turn, 2.5, 0.1, 1e-3,
                         1000.0 * turn + i, 999.99, i, "PW-?"[i % 4],
                         1 / 3, i % 2])
    return rows


def check_text(m, what, data):
    """UTF-8 without a byte-order mark, LF line ends only."""
    m.check(what + " starts with a byte-order mark",
            data.startswith(b"\xef\xbb\xbf"), False)
    data.decode("utf-8")  # strict: raises on any invalid byte
    m.check(what + " holds CR", b"\r" in data, False)


def main():
    bin_dir = sys.argv[1]
    m = galaxy.Mismatches()
    with tempfile.TemporaryDirectory() as work:
        build(os.path.join(work, "gcomm.his"))
        os.mkdir(os.path.join(work, "csv"))
        os.mkdir(os.path.join(work, "csv866"))
        os.mkdir(os.path.join(work, "tsv"))
        run(bin_dir, ["-o", "csv", "gcomm.his"], work)
        run(bin_dir, ["-o", "csv866", "--codepage", "cp866", "gcomm.his"],
            work)
        run(bin_dir, ["-t", "tsv", "-o", "tsv", "gcomm.his"], work)
        run(bin_dir, ["-t", "jsonl", "-o", "all.jsonl", "--encoding=CP866",
                      "gcomm.his"], work)
        run(bin_dir, ["-t", "sqlite", "-o", "game.sqlite", "gcomm.his"], work)
        bom = run(bin_dir, ["--bom", "--table", "races", "gcomm.his"], work)
        m.check("--bom to standard output", bom[:3], b"\xef\xbb\xbf")

        # csv: Python's csv module, every field as stored.
        for folder, cp866 in (("csv", False), ("csv866", True)):
            path = os.path.join(work, folder, "races.csv")
            with open(path, "rb") as f:
                check_text(m, path, f.read())
            with open(path, newline="", encoding="utf-8") as f:
                rows = list(csv.reader(f))
            m.check(folder + " header", rows[0],
                    ["turn", "name", "drive", "weapons", "shields", "cargo",
                     "population", "industry", "planets", "relation",
                     "votes", "full"])
            got = [[int(r[0]), r[1]] + [number(x) for x in r[2:8]] +
                   [int(r[8]), r[9], number(r[10]), int(r[11])]
                   for r in rows[1:]]
            m.check(folder + " races", got, expected_races(cp866))
        with open(os.path.join(work, "csv", "planets.csv"), newline="",
                  encoding="utf-8") as f:
            planets = list(csv.reader(f))
        m.check("planets rows", len(planets), 1 + 2 * len(NAMES))
        m.check("planet fields", {len(r) for r in planets}, {14})
        m.check("planet names", [r[4] for r in planets[1:6]],
                [shown(n) for n in NAMES])
        m.check("uninhabited owner", planets[1][13], "")
        m.check("planet x", planets[2][2], "10.25")
        with open(os.path.join(work, "csv866", "shiptypes.csv"), newline="",
                  encoding="utf-8") as f:
            ships = list(csv.reader(f))
        m.check("ship type", ships[1][:2], ["Терране", shown(HOSTILE)])

        # tsv: split at tabs, the escapes undone.
        with open(os.path.join(work, "tsv", "races.tsv"), "rb") as f:
            data = f.read()
        check_text(m, "races.tsv", data)
        lines = data.decode("utf-8").split("\n")
        m.check("tsv ends with LF", lines[-1], "")
        unescape = {"t": "\t", "n": "\n", "r": "\r", "\\": "\\"}

        def field(text):
            out, i = "", 0
            while i < len(text):
                if text[i] == "\\":
                    out += unescape[text[i + 1]]
                    i += 2
                else:
                    out += text[i]
                    i += 1
            return out
        names = [field(line.split("\t")[1]) for line in lines[1:-1]]
        m.check("tsv fields", {len(line.split("\t")) for line in lines[:-1]},
                {12})
        m.check("tsv names", names, [shown(n) for n in NAMES] * 2)

        # jsonl: json module, one object a line, types kept.
        with open(os.path.join(work, "all.jsonl"), "rb") as f:
            data = f.read()
        check_text(m, "all.jsonl", data)
        objects = [json.loads(line) for line in data.decode().splitlines()]
        races = [o for o in objects if o["table"] == "races"]
        m.check("jsonl tables", sorted({o["table"] for o in objects}),
                ["planets", "races", "shiptypes"])
        m.check("jsonl keys", list(races[0].keys()),
                ["table", "turn", "name", "drive", "weapons", "shields",
                 "cargo", "population", "industry", "planets", "relation",
                 "votes", "full"])
        m.check("jsonl races",
                [[o["turn"], o["name"], o["drive"], o["weapons"],
                  o["shields"], o["cargo"], o["population"], o["industry"],
                  o["planets"], o["relation"], o["votes"], int(o["full"])]
                 for o in races], expected_races(True))
        m.check("jsonl full is boolean", type(races[1]["full"]), bool)

        # sqlite: the sqlite3 module, typed columns.
        db = sqlite3.connect(os.path.join(work, "game.sqlite"))
        m.check("sqlite races", [list(r) for r in db.execute(
            "select * from races order by rowid")],
            [[1] + row for row in expected_races(False)])
        m.check("sqlite types", db.execute(
            "select typeof(turn), typeof(name), typeof(population), "
            "typeof(planets), typeof(full) from races limit 1").fetchone(),
            ("integer", "text", "real", "integer", "integer"))
        m.check("sqlite game", db.execute(
            "select form, game_name, race_name, first_turn, last_turn, turns,"
            " races, ship_types from game").fetchall(),
            [("gch", 'Game, "quoted"', shown(HOSTILE), 1, 2, 2, 5, 1)])
        m.check("sqlite indexes", sorted(r[0] for r in db.execute(
            "select name from sqlite_master where type = 'index'")),
            ["owner_changes_game_id_turn", "planets_game_id_turn",
             "planets_game_owner_turn", "races_game_name_turn",
             "shiptypes_game_owner"])
        plan = " ".join(r[3] for r in db.execute(
            "explain query plan select * from races where game = 1 and "
            "name = 'Plain' and turn = 2"))
        m.check("index used", "races_game_name_turn" in plan, True)
        db.close()

        # The sqlite3 program: numbers, not text.
        sqlite = galaxy.need_command("sqlite3", "sqlite3")
        done = subprocess.run(
            [sqlite, os.path.join(work, "game.sqlite"),
             "select name, max(population) from races where name = 'Plain' "
             "group by name", "select typeof(max(population)) from races"],
            stdout=subprocess.PIPE, check=True, timeout=60)
        m.check("sqlite3 program", done.stdout, b"Plain|2000.0\nreal\n")
    m.close()


if __name__ == "__main__":
    main()
