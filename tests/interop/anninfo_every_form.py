"""anninfo on every form of the sample game tells the same turns and races
(its --json read by Python's json module); on a history with missing turns
and races that come late and vanish it names them; a damaged source prints
no facts. annals, after listing nothing, names the closest races on
standard error and leaves its standard output and exit code as they were.

Usage: anninfo_every_form.py BIN_DIR"""

import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import galaxy  # noqa: E402


def run(bin_dir, program, args, cwd):
    done = subprocess.run([os.path.join(bin_dir, program)] + list(args),
                          cwd=cwd, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=60)
    return done.returncode, done.stdout, done.stderr.decode("utf-8")


def race(name, population):
    return dict(Name=name, Drive=1, Weapons=1, Shields=1, Cargo=1,
                Population=population, Industry=1, Planets=1, Relations=0,
                Votes=1, Full=False)


def gaps_history(path):
    """Turns 1, 2, 5, 6, 9; "Late" from turn 5, "Gone" until turn 2, "Back"
    in turns 1 and 9 only."""
    w = galaxy.GchWriter().str("Gaps").str("Main").int(5)
    for turn in (1, 2, 5, 6, 9):
        names = ["Main"]
        if turn >= 5:
            names.append("Late")
        if turn <= 2:
            names.append("Gone")
        if turn in (1, 9):
            names.append("Back Again")
        w.int(turn).int(0).int(len(names))
        for name in names:
            w.race(race(name, 10 * turn))
    w.int(0)
    with open(path, "wb") as f:
        f.write(w.data)


def main():
    bin_dir = sys.argv[1]
    m = galaxy.Mismatches()
    with tempfile.TemporaryDirectory() as work:
        def convert(program, *args):
            galaxy.run(bin_dir, program, list(args), work)
        os.mkdir(os.path.join(work, "game"))
        convert("gengame", "--turns", "12", "--first-turn", "3", "--races",
                "8", "--planets", "40", "--ship-types", "6", "game/")
        os.mkdir(os.path.join(work, "tables"))
        convert("comm2tbl", "game/gcomm.his", "tables/")
        convert("tbl2view", "tables/", "gv.his")
        convert("comm2rep", "game/gcomm.his", "reports.txt")

        forms = {"gch": "game/gcomm.his", "dbf": "tables/", "gvh": "gv.his",
                 "bin": "game/races.bin", "txt": "reports.txt"}
        facts = {}
        for form, source in forms.items():
            code, out, err = run(bin_dir, "anninfo", ["--json", source], work)
            m.check(form + " exit code", (code, err), (0, ""))
            facts[form] = json.loads(out)
            m.check(form + " form", facts[form]["form"], form)
            # The forced form reads the same.
            code, forced, _ = run(bin_dir, "anninfo",
                                  ["--form", form, "--json", source], work)
            m.check(form + " --form", forced, out)
        gch = facts["gch"]
        m.check("gch names", (gch["game"], gch["race"]),
                ("Andromeda", "Terrans"))
        m.check("gch turns", gch["turns"],
                {"count": 12, "first": 3, "last": 14, "missing": []})
        m.check("gch planets", gch["planets_per_turn"],
                {"min": 40, "max": 40})
        m.check("gch ship types", gch["ship_types"], 6)
        m.check("gch races", len(gch["races"]), 8)
        for form in ("dbf", "gvh", "bin", "txt"):
            for key in ("turns", "races_per_turn", "races"):
                m.check(form + " " + key, facts[form][key], gch[key])
        m.check("gvh ship types", facts["gvh"]["ship_types"], None)
        for key in ("planets_per_turn", "ship_types"):
            m.check("txt " + key, facts["txt"][key], gch[key])
        m.check("txt decimals", (facts["txt"]["decimals"],
                                 facts["txt"]["values_read_as_zero"]), (2, 0))
        m.check("gch decimals", (gch["decimals"], gch["values_read_as_zero"]),
                (None, None))
        m.check("dbf names", (facts["dbf"]["game"], facts["dbf"]["race"]),
                (None, None))
        m.check("txt names", (facts["txt"]["game"], facts["txt"]["race"]),
                ("Andromeda", "Terrans"))

        # Every race name as anninfo prints it works in an annals command.
        code, text, _ = run(bin_dir, "anninfo", ["game/gcomm.his"], work)
        table = text.decode().split("\n\n")[1].splitlines()[1:]
        m.check("race lines", len(table), 8)
        for line in table:
            word = line[:line.rindex("'") + 1] if "'" in line else \
                line.split()[0]
            listing = subprocess.run(
                "%s /Fgch /Igame/gcomm.his %s" %
                (os.path.join(bin_dir, "annals"), word), shell=True,
                cwd=work, stdout=subprocess.PIPE, timeout=60).stdout
            m.check("annals lists " + word, listing.count(b"\r\n") > 4, True)

        # Missing turns, late and vanishing races.
        gaps_history(os.path.join(work, "gaps.his"))
        code, out, err = run(bin_dir, "anninfo", ["gaps.his"], work)
        m.check("gaps exit code", (code, err), (0, ""))
        text = out.decode()
        m.check("gaps turns line",
                "Turns:       5, from 1 to 9, 4 missing:\n"
                "             3-4, 7-8\n" in text, True)
        m.check("gaps races line",
                "Races:       2 to 3 a turn, 4 in all\n" in text, True)
        m.check("gaps race table", text.split("\n\n")[1],
                "Race          First   Last  Turns\n"
                "Main              1      9      5\n"
                "Gone              1      2      2\n"
                "'Back Again'      1      9      2\n"
                "Late              5      9      3\n")
        code, out, _ = run(bin_dir, "anninfo", ["--json", "gaps.his"], work)
        gaps = json.loads(out)
        m.check("gaps json missing", gaps["turns"]["missing"],
                [[3, 4], [7, 8]])
        m.check("gaps json races", gaps["races"], [
            {"name": "Main", "first": 1, "last": 9, "turns": 5},
            {"name": "Gone", "first": 1, "last": 2, "turns": 2},
            {"name": "Back Again", "first": 1, "last": 9, "turns": 2},
            {"name": "Late", "first": 5, "last": 9, "turns": 3}])

        # A damaged source: no facts, the file and the offset named.
        with open(os.path.join(work, "gaps.his"), "rb") as f:
            data = f.read()
        with open(os.path.join(work, "cut.his"), "wb") as f:
            f.write(data[:len(data) - 30])
        code, out, err = run(bin_dir, "anninfo", ["cut.his"], work)
        m.check("cut exit code", code, 1)
        m.check("cut prints no facts", out, b"")
        m.check("cut message", err.startswith(
            "anninfo: cut.his: Runtime error 100 at cut.his, offset "), True)
        m.check("cut says how far", "(read as far as turn 9, " in err, True)
        code, out, err = run(bin_dir, "anninfo", ["nothing.his"], work)
        m.check("missing source", (code, out, err),
                (1, b"", "anninfo: nothing.his: no such file or folder\n"))
        code, out, err = run(bin_dir, "anninfo", ["--form", "xyz", "gv.his"],
                             work)
        m.check("unknown form is a usage error", code, 2)

        # annals points the way, on standard error only.
        code, out, err = run(bin_dir, "annals",
                             ["/Fgch", "/Igaps.his", "main", "1", "5"], work)
        m.check("annals exit code", code, 0)
        m.check("annals standard output", out,
                b"Race main History\r\n\r\nT D W S C P I # R V\r\n\r\n")
        m.check("annals hint", err,
                'annals: no race named "main" was found in turns 1 to 5\n'
                'annals: the closest names are "Main", "Late" and "Gone"\n'
                'annals: "anninfo --form gch gaps.his" lists every race of '
                'the history with its turns\n')
        code, out, err = run(bin_dir, "annals",
                             ["/Fgch", "/Igaps.his", "Main"], work)
        m.check("no hint after a listing", (code, err), (0, ""))
    m.close()


if __name__ == "__main__":
    main()
