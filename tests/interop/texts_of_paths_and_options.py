"""Texts that come from a command line or a path (an atlas title, a source
path) reach the JSON, HTML and SQLite output as valid UTF-8: bytes that are
not UTF-8 as U+FFFD, a control character escaped in JSON and kept out of the
page's title element. Read back by Python's strict UTF-8, json and sqlite3.

Usage: texts_of_paths_and_options.py BIN_DIR"""

import json
import os
import re
import sqlite3
import subprocess
import sys
import tempfile


def run(bin_dir, program, *args, cwd):
    done = subprocess.run([os.path.join(bin_dir, program), *args], cwd=cwd,
                          capture_output=True)
    if done.returncode != 0:
        sys.exit(f"{program}: exit {done.returncode}: "
                 f"{done.stderr.decode(errors='replace')}")
    return done.stdout


def main():
    bin_dir = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        folder = os.path.join(work.encode(), b"p\xffq")
        os.mkdir(folder)
        run(bin_dir, "gengame", "--quiet", "--turns", "1", "--races", "2",
            folder, cwd=work)
        source = os.path.join(folder, b"gcomm.his")
        shown = os.path.join(work, "p\ufffdq", "gcomm.his")

        page = run(bin_dir, "annatlas", b"--title", b"a\xff\x01b", source,
                   cwd=work).decode("utf-8")  # strict: fails on a bad byte
        title = re.search(r"<title>(.*?)</title>", page, re.S).group(1)
        assert title == "a\ufffd b", repr(title)
        data = re.search(r'<script type="application/json"[^>]*>(.*?)</script>',
                         page, re.S).group(1)
        facts = json.loads(data)
        assert facts["title"] == "a\ufffd\x01b", facts["title"]
        assert "\x01" not in data, "a control character raw in the JSON"

        summary = json.loads(
            run(bin_dir, "anninfo", "--json", source, cwd=work).decode("utf-8"))
        assert summary["files"] == shown, summary["files"]

        run(bin_dir, "annexport", "-t", "sqlite", "-o", "game.sqlite", source,
            cwd=work)
        db = sqlite3.connect(os.path.join(work, "game.sqlite"))
        db.text_factory = bytes
        (files,) = db.execute("SELECT files FROM game").fetchone()
        db.close()
        assert files.decode("utf-8") == shown, files
    print("texts of paths and options are valid UTF-8")


main()
