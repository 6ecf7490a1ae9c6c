"""Table cells whose numbers are beyond the range of a double (" 1e999",
"-1e999") are exported as no value: null in JSON Lines (which Python's json
module reads strictly), an empty field in CSV and TSV, NULL in SQLite.

Usage: export_overflowing_cells.py BIN_DIR"""

import csv
import json
import os
import sqlite3
import struct
import subprocess
import sys
import tempfile


def run(bin_dir, program, *args, cwd):
    done = subprocess.run([os.path.join(bin_dir, program), *args], cwd=cwd,
                          capture_output=True)
    if done.returncode != 0:
        sys.exit(f"{program} {' '.join(args)}: exit {done.returncode}: "
                 f"{done.stderr.decode(errors='replace')}")
    return done.stdout


def strict(constant):
    raise ValueError(f"not JSON: {constant}")


def main():
    bin_dir = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        os.mkdir(os.path.join(work, "game"))
        os.mkdir(os.path.join(work, "t"))
        run(bin_dir, "gengame", "--quiet", "--turns", "1", "--races", "2",
            "game", cwd=work)
        run(bin_dir, "comm2tbl", "game/gcomm.his", "t/", cwd=work)
        # races.dbf: TURN 3, NAME 20, DRIVE 6, WEAPONS 6; the first row's
        # drive and the second row's weapons overflow.
        path = os.path.join(work, "t", "races.dbf")
        data = bytearray(open(path, "rb").read())
        header = struct.unpack("<H", data[8:10])[0]
        record = struct.unpack("<H", data[10:12])[0]
        data[header + 24:header + 30] = b" 1e999"
        data[header + record + 30:header + record + 36] = b"-1e999"
        open(path, "wb").write(data)

        lines = run(bin_dir, "annexport", "-t", "jsonl", "--table", "races",
                    "t/", cwd=work).decode()
        rows = [json.loads(line, parse_constant=strict)
                for line in lines.splitlines()]
        assert rows[0]["drive"] is None, rows[0]
        assert rows[1]["weapons"] is None, rows[1]
        assert isinstance(rows[0]["weapons"], (int, float)), rows[0]

        for kind, delimiter in (("csv", ","), ("tsv", "\t")):
            text = run(bin_dir, "annexport", "-t", kind, "--table", "races",
                       "t/", cwd=work).decode()
            table = list(csv.DictReader(text.splitlines(),
                                        delimiter=delimiter))
            assert table[0]["drive"] == "", (kind, table[0])
            assert table[1]["weapons"] == "", (kind, table[1])
            assert table[0]["weapons"] != "", (kind, table[0])

        run(bin_dir, "annexport", "-t", "sqlite", "-o", "game.sqlite", "t/",
            cwd=work)
        db = sqlite3.connect(os.path.join(work, "game.sqlite"))
        values = db.execute(
            "SELECT drive, weapons FROM races ORDER BY rowid LIMIT 2").fetchall()
        assert values[0][0] is None and values[1][1] is None, values
        assert values[0][1] is not None, values
        db.close()
    print("overflowing cells exported as no value")


main()
