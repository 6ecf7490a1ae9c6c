"""Shared helpers of the interoperability tests: running the built programs,
writing and reading Communicator history files, the suite's number texts, and
skipping a test (exit code 77) when a peer tool is not installed."""

import decimal
import math
import os
import struct
import subprocess
import sys

SKIP = 77


def skip(why):
    print("SKIPPED: " + why)
    sys.exit(SKIP)


def need_module(name, package):
    try:
        return __import__(name)
    except ImportError:
        skip("the Python module %s is not installed (Debian package %s)"
             % (name, package))


def need_command(name, package):
    for folder in os.environ.get("PATH", "").split(os.pathsep) + ["/usr/bin"]:
        path = os.path.join(folder, name)
        if os.access(path, os.X_OK):
            return path
    skip("%s is not installed (Debian package %s)" % (name, package))


def run(bin_dir, program, args, cwd, expect=0, env=None):
    """Runs a built program; fails the test unless it ends with `expect`.
    `env` adds variables to the environment."""
    environment = dict(os.environ)
    environment.update(env or {})
    done = subprocess.run([os.path.join(bin_dir, program)] + list(args),
                          cwd=cwd, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=60,
                          env=environment)
    if done.returncode != expect:
        raise AssertionError("%s %s ended with %d (wanted %d): %r" %
                             (program, " ".join(args), done.returncode,
                              expect, done.stdout))
    return done.stdout.decode("latin-1")


def fixed(value, decimals=2):
    """The suite's fixed-point text: the exact binary value rounded to
    `decimals` places, ties away from zero."""
    quantum = decimal.Decimal(1).scaleb(-decimals)
    text = str(decimal.Decimal(value).quantize(
        quantum, rounding=decimal.ROUND_HALF_UP))
    return "0.00" if text == "-0.00" else text


def cell_number(value, width, decimals):
    """The text of a numeric cell of the given width, nines on overflow."""
    text = fixed(value, decimals) if decimals else str(int(value))
    if len(text) <= width:
        return text
    nines = ["9"] * width
    if value < 0:
        nines[0] = "-"
    if decimals:
        nines[width - decimals - 1] = "."
    return "".join(nines)


# Communicator history file.

HEADER = bytes([0xDE, 0xDA, 0xAD, 0x1B, 3, 0, 0, 0, 0, 0, 0, 0])


def ext80(value):
    """A float as the 10 bytes of an x87 extended real."""
    if value == 0:
        return bytes(8) + struct.pack("<H", 0x8000 if math.copysign(1, value) < 0 else 0)
    mantissa, exponent = math.frexp(abs(value))  # value = m * 2**e, 0.5 <= m < 1
    significand = int(mantissa * (1 << 64))
    word = (exponent - 1 + 16383) | (0x8000 if value < 0 else 0)
    return struct.pack("<QH", significand, word)


def float80(data):
    significand, word = struct.unpack("<QH", data)
    if significand == 0:
        return 0.0
    sign = -1.0 if word & 0x8000 else 1.0
    return sign * math.ldexp(significand, (word & 0x7FFF) - 16383 - 63)


class GchWriter:
    def __init__(self):
        self.data = bytearray(HEADER)

    def int(self, value):
        self.data += b"\x03" + struct.pack("<h", value)
        return self

    def real(self, value):
        self.data += b"\x05" + ext80(value)
        return self

    def str(self, text):
        """A text of code points below 256, or the bytes given."""
        raw = text if isinstance(text, bytes) else text.encode("latin-1")
        self.data += bytes([6, len(raw)]) + raw
        return self

    def bool(self, flag):
        self.data += b"\x09" if flag else b"\x08"
        return self

    def planet(self, p):
        self.int(p["ID"]).real(p["X"]).real(p["Y"]).str(p["Name"])
        for key in ("Size", "Population", "Industry", "Resources"):
            self.real(p[key])
        self.str(p["Producing"])
        for key in ("Capital", "Materials", "Colonists"):
            self.real(p[key])
        return self.str(p["Owner"] or "Uninhabited")

    def race(self, r):
        self.str(r["Name"])
        for key in ("Drive", "Weapons", "Shields", "Cargo", "Population",
                    "Industry"):
            self.real(r[key])
        self.int(r["Planets"]).int(r["Relations"]).real(r["Votes"])
        return self.bool(r["Full"])

    def ship_type(self, s):
        self.str(s["Name"]).str(s["Owner"]).real(s["Drive"])
        self.int(s["Attacks"])
        for key in ("Weapons", "Shields", "Cargo"):
            self.real(s[key])
        return self


class GchReader:
    """Reads a Communicator history file value by value, checking tags."""

    def __init__(self, data):
        if len(data) < 12:
            raise AssertionError("history file shorter than its header")
        self.data = data
        self.pos = 12

    def _take(self, n):
        if self.pos + n > len(self.data):
            raise AssertionError("history file ends at offset %d" % self.pos)
        chunk = self.data[self.pos:self.pos + n]
        self.pos += n
        return chunk

    def _tag(self, allowed):
        tag = self._take(1)[0]
        if tag not in allowed:
            raise AssertionError("tag %d at offset %d" % (tag, self.pos - 1))
        return tag

    def int(self):
        if self._tag((2, 3)) == 2:
            return self._take(1)[0]
        return struct.unpack("<h", self._take(2))[0]

    def real(self):
        self._tag((5,))
        return float80(self._take(10))

    def str(self):
        self._tag((6,))
        return self._take(self._take(1)[0]).decode("latin-1")

    def bool(self):
        return self._tag((8, 9)) == 9

    def planet(self):
        p = {"ID": self.int(), "X": self.real(), "Y": self.real(),
             "Name": self.str()}
        for key in ("Size", "Population", "Industry", "Resources"):
            p[key] = self.real()
        p["Producing"] = self.str()
        for key in ("Capital", "Materials", "Colonists"):
            p[key] = self.real()
        owner = self.str()
        p["Owner"] = "" if owner == "Uninhabited" else owner
        return p

    def race(self):
        r = {"Name": self.str()}
        for key in ("Drive", "Weapons", "Shields", "Cargo", "Population",
                    "Industry"):
            r[key] = self.real()
        r["Planets"] = self.int()
        r["Relations"] = self.int() & 0xFF
        r["Votes"] = self.real()
        r["Full"] = self.bool()
        return r

    def ship_type(self):
        s = {"Name": self.str(), "Owner": self.str(), "Drive": self.real(),
             "Attacks": self.int()}
        for key in ("Weapons", "Shields", "Cargo"):
            s[key] = self.real()
        return s

    def history(self):
        """The whole file: (game, race, [(turn, planets, races)], ships)."""
        game, race = self.str(), self.str()
        turns = []
        for _ in range(max(self.int(), 0)):
            turn = self.int()
            planets = [self.planet() for _ in range(max(self.int(), 0))]
            races = [self.race() for _ in range(max(self.int(), 0))]
            turns.append((turn, planets, races))
        ships = [self.ship_type() for _ in range(max(self.int(), 0))]
        if self.pos != len(self.data):
            raise AssertionError("%d bytes after the last ship type" %
                                 (len(self.data) - self.pos))
        return game, race, turns, ships


# The three history tables: (name, type, width, decimals) in field order.

RACES = [("TURN", "N", 3, 0), ("NAME", "C", 20, 0), ("DRIVE", "N", 6, 2),
         ("WEAPONS", "N", 6, 2), ("SHIELDS", "N", 6, 2), ("CARGO", "N", 6, 2),
         ("POPULATION", "N", 10, 2), ("INDUSTRY", "N", 10, 2),
         ("PLANETS", "N", 4, 0), ("RELATIONS", "C", 1, 0),
         ("VOTES", "N", 7, 2), ("FULL", "L", 1, 0)]
PLANETS = [("TURN", "N", 3, 0), ("ID", "N", 4, 0), ("X", "N", 7, 2),
           ("Y", "N", 7, 2), ("NAME", "C", 20, 0), ("SIZE", "N", 7, 2),
           ("POPULATION", "N", 7, 2), ("INDUSTRY", "N", 7, 2),
           ("RESOURCES", "N", 5, 2), ("PRODUCING", "C", 30, 0),
           ("CAPITAL", "N", 7, 2), ("MATERIALS", "N", 8, 2),
           ("COLONISTS", "N", 6, 2), ("OWNER", "C", 20, 0)]
SHIPTYPES = [("OWNER", "C", 20, 0), ("NAME", "C", 20, 0), ("DRIVE", "N", 6, 2),
             ("ATTACKS", "N", 3, 0), ("WEAPONS", "N", 6, 2),
             ("SHIELDS", "N", 6, 2), ("CARGO", "N", 6, 2)]
TABLES = {"races.dbf": RACES, "planets.dbf": PLANETS,
          "shiptypes.dbf": SHIPTYPES}
RELATION_LETTERS = {0: "P", 1: "W", 2: "-"}


def key_of(field):
    """The record key of a table field: "POPULATION" -> "Population"."""
    return "ID" if field == "ID" else field.capitalize()


def expected_cells(schema, record, turn=None):
    """The text each cell of a row holds for a record, blanks trimmed."""
    cells = {}
    for name, kind, width, decimals in schema:
        if name == "TURN":
            cells[name] = cell_number(turn, width, 0)
            continue
        value = record[key_of(name)]
        if name == "RELATIONS":
            cells[name] = RELATION_LETTERS.get(value, "?")
        elif name == "FULL":
            cells[name] = "*" if value else ""
        elif kind == "C":
            cells[name] = value[:width].strip(" ")
        else:
            cells[name] = cell_number(value, width, decimals)
    return cells


# Reading a table with one of the independent dBase programs. Each reader
# gives the rows as dictionaries from the upper-case field name to the value
# the program shows: a number, a text, or for "Full" whatever it makes of the
# cell.

def read_with_dbfread(path, encoding="latin-1"):
    """`encoding` None: dbfread's own choice, from the language byte."""
    dbfread = need_module("dbfread", "python3-dbfread")

    class Parser(dbfread.FieldParser):
        # dbfread knows only T/F/Y/N/?/blank in a logical field and raises
        # on the "*" our tables store for a full race: show the raw text.
        def parseL(self, field, data):
            return data.decode("latin-1")

    table = dbfread.DBF(path, parserclass=Parser, encoding=encoding)
    fields = [(f.name, f.type, f.length, f.decimal_count)
              for f in table.fields]
    return fields, [dict(row) for row in table]


def read_with_pydbf(path):
    dbf = need_module("dbf", "python3-dbf")
    table = dbf.Table(path)
    table.open(dbf.READ_ONLY)
    try:
        fields = []
        for name in table.field_names:
            info = table.field_info(name)
            fields.append((name.upper(), chr(info.field_type), info.length,
                           info.decimal))
        rows = []
        for record in table:
            rows.append({name.upper(): record[name]
                         for name in table.field_names})
        return fields, rows
    finally:
        table.close()


def read_with_gdal(path, encoding="latin-1"):
    """`encoding` is that of GDAL's output: the bytes of the table when it
    knows no code page for it, UTF-8 when it does."""
    import csv
    import io
    ogr2ogr = need_command("ogr2ogr", "gdal-bin")
    done = subprocess.run([ogr2ogr, "-f", "CSV", "/vsistdout/", path],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=60)
    if done.returncode != 0:
        raise AssertionError("ogr2ogr failed on %s: %r" % (path, done.stderr))
    rows = list(csv.DictReader(io.StringIO(done.stdout.decode(encoding))))
    # The CSV driver writes no types; the numbers are texts here.
    return None, [{k.upper(): v for k, v in row.items()} for row in rows]


READERS = {"dbfread": read_with_dbfread, "pydbf": read_with_pydbf,
           "gdal": read_with_gdal}


class Mismatches:
    """Collects every cell that differs, so one run shows them all."""

    def __init__(self):
        self.lines = []

    def add(self, line):
        self.lines.append(line)

    def check(self, what, got, want):
        if got != want:
            self.add("%s: got %r, want %r" % (what, got, want))

    def close(self):
        if self.lines:
            for line in self.lines[:60]:
                print("MISMATCH " + line)
            sys.exit(1)
        print("OK")
