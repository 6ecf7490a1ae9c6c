// The files a run reads. A folder of tables copied from DOS, where the
// ship table's name is cut to eight characters ("SHIPTYPE.DBF") and every
// name is in capitals, is read as the same tables by every program, and
// the summaries name the files that were read (or say that there is no
// ship table). A run never writes its target over any file it reads: the
// tables, the code page mark beside them, the files of a binary history or
// the history file; the file stays as it was.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testing/test_util.h"

namespace annals {
namespace {

using test::ReadFile;
using test::RunResult;
using test::RunShell;
using test::ScratchDir;
using test::Snapshot;

// The first line of `text` that begins with `label`, or "".
std::string LineOf(const std::string& text, std::string_view label) {
  size_t at =
      text.rfind(label, 0) == 0 ? 0 : text.find("\n" + std::string(label));
  if (at == std::string::npos) return "";
  if (at > 0) ++at;
  return text.substr(at, text.find('\n', at) - at);
}

class SourceFilesTest : public ::testing::Test {
 protected:
  // The sample game (game/: its Communicator file and binary history), its
  // tables (t/), the same tables as DOS names them (DOS/), and the race and
  // planet tables alone (noship/).
  void SetUp() override {
    RunResult r =
        Run("mkdir t && $B/gengame --quiet game && $B/comm2tbl game/gcomm.his "
            "t/ && "
            "mkdir DOS noship && cp t/races.dbf DOS/RACES.DBF && "
            "cp t/planets.dbf DOS/PLANETS.DBF && "
            "cp t/shiptypes.dbf DOS/SHIPTYPE.DBF && "
            "cp t/races.dbf t/planets.dbf noship/");
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  }

  RunResult Run(const std::string& script) {
    return RunShell(script, dir_.Path());
  }

  ScratchDir dir_;
};

TEST_F(SourceFilesTest, DosTablesGiveWhatTheTablesGive) {
  // Each run over `$T`, once the tables of t/ and once those of DOS/; the
  // files it writes go to `$O`.
  const std::vector<std::string> runs = {
      "$B/tbl2comm $T $O/back.his",
      "$B/tbl2view $T $O/back.gv",
      "$B/annals /Fdbf /I$T Terrans",
      "$B/annals /Fdbf /I$T 'Sky Lords' 5 9",
      "mkdir $O/csv && $B/annexport -o $O/csv $T",
      "$B/annexport -t jsonl --table shiptypes $T",
      "$B/anninfo $T | tail -n +2",
  };
  for (const std::string& run : runs) {
    std::map<std::string, std::string> written[2];
    std::string out[2];
    int i = 0;
    for (const char* tables : {"t/", "DOS/"}) {
      std::string folder = "out" + std::to_string(i);
      std::filesystem::create_directory(dir_.File(folder));
      RunResult r =
          Run("T=" + std::string(tables) + " O=" + folder + "; " + run);
      EXPECT_EQ(r.exit_code, 0) << run << " on " << tables << "\n" << r.err;
      out[i] = r.out;
      written[i] = Snapshot(dir_.File(folder));
      std::filesystem::remove_all(dir_.File(folder));
      ++i;
    }
    EXPECT_EQ(out[1], out[0]) << run;
    EXPECT_EQ(written[1], written[0]) << run;
  }
  // The ship types are there: the history made from the tables holds what
  // the game's own file holds.
  RunResult r = Run(
      "$B/tbl2comm DOS/ back.his && $B/anninfo back.his | grep 'Ship types' && "
      "$B/anninfo game/gcomm.his | grep 'Ship types'");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "Ship types:  6\nShip types:  6\n");
}

TEST_F(SourceFilesTest, SummariesNameTheTablesRead) {
  struct Case {
    std::string folder;
    std::string source;      // anninfo's line
    std::string ship_types;  // anninfo's line
    std::string files;       // the JSON summary's
    std::string json_ship_types;
  } cases[] = {
      {"t/", "Source:      t/races.dbf, planets.dbf, shiptypes.dbf",
       "Ship types:  6",
       "\"files\":\"t/races.dbf, planets.dbf, shiptypes.dbf\"",
       "\"ship_types\":6"},
      {"DOS/", "Source:      DOS/RACES.DBF, PLANETS.DBF, SHIPTYPE.DBF",
       "Ship types:  6",
       "\"files\":\"DOS/RACES.DBF, PLANETS.DBF, SHIPTYPE.DBF\"",
       "\"ship_types\":6"},
      {"noship/", "Source:      noship/races.dbf, planets.dbf, no ship table",
       "Ship types:  none, no ship table (shiptypes.dbf or shiptype.dbf)",
       "\"files\":\"noship/races.dbf, planets.dbf, no ship table\"",
       "\"ship_types\":null"},
  };
  for (const Case& c : cases) {
    RunResult text = Run("$B/anninfo " + c.folder);
    ASSERT_EQ(text.exit_code, 0) << text.err;
    EXPECT_EQ(LineOf(text.out, "Source:"), c.source + " (dbf, dBase tables)");
    EXPECT_EQ(LineOf(text.out, "Ship types:"), c.ship_types);
    RunResult json = Run("$B/anninfo --json " + c.folder);
    ASSERT_EQ(json.exit_code, 0) << json.err;
    EXPECT_NE(json.out.find("," + c.files + ","), std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("," + c.json_ship_types + ","), std::string::npos)
        << json.out;
    // The atlas names the files without their folder.
    RunResult atlas = Run("$B/annatlas " + c.folder);
    ASSERT_EQ(atlas.exit_code, 0) << atlas.err;
    std::string files = c.files;
    files.erase(files.find(c.folder), c.folder.size());
    EXPECT_NE(atlas.out.find(files), std::string::npos) << c.folder;
    EXPECT_NE(atlas.out.find(c.json_ship_types), std::string::npos) << c.folder;
  }
  // A ship table named on its own stands for its folder.
  RunResult r = Run("$B/anninfo DOS/SHIPTYPE.DBF");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(LineOf(r.out, "Source:"),
            "Source:      DOS/RACES.DBF, PLANETS.DBF, SHIPTYPE.DBF (dbf, "
            "dBase tables)");
}

TEST_F(SourceFilesTest, NoTargetReplacesAFileTheRunReads) {
  // k/: tables marked as holding KOI8-R names; c/: a Communicator file and
  // g/: a GalaxyView file named as the marks that a converter writes.
  RunResult made =
      Run("mkdir k && ANNALS_CODEPAGE=koi8-r $B/comm2tbl game/gcomm.his k/ && "
          "mkdir c g && cp game/gcomm.his c/races.cpg && "
          "$B/tbl2view t/ g/planets.cpg");
  ASSERT_EQ(made.exit_code, 0) << made.err;
  struct Case {
    std::string command;
    int exit_code;
    std::string out;
    std::string err;
  } cases[] = {
      {"$B/anninfo -o k/races.cpg k/", 1, "",
       "anninfo: Cannot write k/races.cpg: it is k/races.cpg, which is being "
       "read\n"},
      {"$B/anninfo --json -o K/RACES.CPG k/", 1, "",
       "anninfo: Cannot write K/RACES.CPG: it is k/races.cpg, which is being "
       "read\n"},
      {"$B/annexport --table races -o k/races.cpg k/", 1, "",
       "annexport: Cannot write k/races.cpg: it is k/races.cpg, which is "
       "being read\n"},
      {"$B/annexport -t sqlite -o k/races.cpg k/", 1, "",
       "annexport: Cannot write k/races.cpg: it is k/races.cpg, which is "
       "being read\n"},
      {"$B/annatlas -o k/races.cpg k/", 1, "",
       "annatlas: cannot write k/races.cpg: it is k/races.cpg, which is "
       "being read\n"},
      {"$B/annatlas -o DOS/SHIPTYPE.DBF DOS/", 1, "",
       "annatlas: cannot write DOS/SHIPTYPE.DBF: it is DOS/SHIPTYPE.DBF, "
       "which is being read\n"},
      {"$B/anninfo -o DOS/SHIPTYPE.DBF DOS/RACES.DBF", 1, "",
       "anninfo: Cannot write DOS/SHIPTYPE.DBF: it is DOS/SHIPTYPE.DBF, "
       "which is being read\n"},
      {"$B/annexport -t jsonl --table races -o game/names.txt --form bin game/",
       1, "",
       "annexport: Cannot write game/names.txt: it is game/names.txt, which "
       "is being read\n"},
      {"$B/anninfo -o game/gcomm.his game/gcomm.his", 1, "",
       "anninfo: Cannot write game/gcomm.his: it is game/gcomm.his, which is "
       "being read\n"},
      // The atlas of a binary history over its name list.
      {"$B/annatlas -o game/names.txt game/names.txt", 1, "",
       "annatlas: cannot write game/names.txt: it is game/names.txt, which "
       "is being read\n"},
      // The converters, with their own refusal: a history file over a table
      // read, tables and their marks over the history file read.
      {"$B/tbl2comm DOS/ DOS/SHIPTYPE.DBF", 1,
       "History file DOS/SHIPTYPE.DBF is the table DOS/SHIPTYPE.DBF being "
       "read\r\n",
       ""},
      {"$B/tbl2view DOS/ DOS/shiptype.dbf", 1,
       "History file DOS/shiptype.dbf is the table DOS/SHIPTYPE.DBF being "
       "read\r\n",
       ""},
      {"ANNALS_CODEPAGE=koi8-r $B/comm2tbl c/races.cpg c/", 1,
       "Code page file c/races.cpg is the history file c/races.cpg being "
       "read\r\n",
       ""},
      {"ANNALS_CODEPAGE=cp866 $B/view2tbl g/planets.cpg g/", 1,
       "Code page file g/planets.cpg is the history file g/planets.cpg being "
       "read\r\n",
       ""},
  };
  const std::map<std::string, std::string> before = Snapshot(dir_.Path());
  for (const Case& c : cases) {
    RunResult r = Run(c.command);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.command;
    EXPECT_EQ(r.out, c.out) << c.command;
    EXPECT_EQ(r.err, c.err) << c.command;
    EXPECT_EQ(Snapshot(dir_.Path()), before) << c.command;
  }
  // Without a page to mark, comm2tbl writes no marks and reads its file.
  RunResult r = Run("$B/comm2tbl c/races.cpg c/ && ls c");
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.out, "planets.dbf\nraces.cpg\nraces.dbf\nshiptypes.dbf\n");
}

}  // namespace
}  // namespace annals
