/*
 * Resolves source names to a history form and a path to read, and checks both against files made
 * in a scratch folder. The first test lets DetectHistoryForm work out the form from names, headers
 * and folder contents. The second states the form outright and checks the path SourceOfForm
 * builds, then the parsing of form names.
 */
#include "history/detect_form.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "testing/test_util.h"

namespace annals {
namespace {

using annals::test::ScratchDir;
using annals::test::WriteFile;

TEST(DetectHistoryForm, FromHeadersFolderContentsAndReportLines) {
  ScratchDir dir;
  auto folder = [&](const std::string& name) {
    ::mkdir(dir.File(name).c_str(), 0755);
    return dir.File(name);
  };
  // The explicit length keeps the seven zero bytes; built from the literal alone, the string would
  // end at the first of them.
  const std::string gch("\xDE\xDA\xAD\x1B\x03\0\0\0\0\0\0\0", 12);
  WriteFile(dir.File("game.his"), gch + "\x06\x01G");
  // The first byte, 0x12 = 18, is the length of the bracketed text: 1 + 18 + 2 zero bytes make 21.
  WriteFile(dir.File("view.dat"),
            std::string("\x12[GV+ History file]\0\0", 21));
  WriteFile(dir.File("turns.txt"),
            "\r\nTerrans Report for Galaxy PLUS Big Turn 3\r\n");
  WriteFile(dir.File("status.txt"), "\n\nStatus of Players\n");
  WriteFile(dir.File("notes.txt"), "nothing of a game here\n");
  WriteFile(dir.File("empty.his"), "");
  WriteFile(folder("tables") + "/RACES.DBF", "\x03");
  WriteFile(dir.File("tables/planets.dbf"), "\x03");
  WriteFile(folder("bin") + "/races.bin", "");
  WriteFile(dir.File("bin/names.txt"), "A\r\n");
  // Markers of two forms in one folder: detection must refuse it rather than prefer one.
  WriteFile(folder("both") + "/races.bin", "");
  WriteFile(dir.File("both/races.dbf"), "");
  WriteFile(folder("histories") + "/gv.his",
            std::string("\x12[GV+ History file]\0\0", 21));
  folder("bare");

  // Where `found` is false, `form` only fills the row and is not compared. Names match whatever
  // their case, and a missing ".his" is supplied, but the path keeps the caller's spelling:
  // "Tables\planets.dbf" is cut after its separator to "Tables\".
  struct Case {
    std::string source;
    bool found;
    HistoryForm form;
    std::string path;  // what ReadHistory is given; the reason otherwise
  } cases[] = {
      {"game.his", true, HistoryForm::kGch, "game.his"},
      {"GAME.HIS", true, HistoryForm::kGch, "GAME.HIS"},
      {"game", true, HistoryForm::kGch, "game.his"},
      {"view.dat", true, HistoryForm::kGvh, "view.dat"},
      {"turns.txt", true, HistoryForm::kTxt, "turns.txt"},
      {"status.txt", true, HistoryForm::kTxt, "status.txt"},
      {"tables", true, HistoryForm::kDbf, "tables/"},
      {"tables/", true, HistoryForm::kDbf, "tables/"},
      {"Tables\\planets.dbf", true, HistoryForm::kDbf, "Tables\\"},
      {"bin", true, HistoryForm::kBin, "bin/"},
      {"bin/names.txt", true, HistoryForm::kBin, "bin/"},
      {"histories", true, HistoryForm::kGvh, "histories/gv.his"},
      {"both", false, HistoryForm::kGch, "both history tables and a binary"},
      {"bare", false, HistoryForm::kGch, "a folder holding no history"},
      {"notes.txt", false, HistoryForm::kGch, "not a history of any form"},
      {"empty.his", false, HistoryForm::kGch, "an empty file"},
      {"missing.his", false, HistoryForm::kGch, "no such file or folder"},
  };
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  // The sources are relative, so the expected paths can be written out literally; the old
  // directory is restored at the end.
  ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
  for (const Case& c : cases) {
    HistorySourcePath found;
    std::string why;
    bool ok = DetectHistoryForm(c.source, &found, &why);
    EXPECT_EQ(ok, c.found) << c.source << ": " << why;
    if (ok && c.found) {
      EXPECT_EQ(found.form, c.form) << c.source;
      EXPECT_EQ(found.path, c.path) << c.source;
    } else if (!ok) {
      // A substring is enough, so the reason may say more around it.
      EXPECT_NE(why.find(c.path), std::string::npos) << c.source << ": " << why;
    }
  }
  HistorySourcePath tables;
  std::string why;
  ASSERT_TRUE(DetectHistoryForm("tables", &tables, &why));
  // The list is not a directory listing: the disk holds RACES.DBF in capitals and no
  // shiptypes.dbf.
  EXPECT_EQ(tables.files, "tables/races.dbf, planets.dbf, shiptypes.dbf");
  ASSERT_EQ(::chdir(cwd), 0);
}

TEST(SourceOfForm, FoldersGetTheirSeparatorOrTheirHistoryFile) {
  ScratchDir dir;
  ::mkdir(dir.File("g").c_str(), 0755);
  EXPECT_EQ(SourceOfForm(HistoryForm::kDbf, dir.File("g")).path,
            dir.File("g/"));
  // No names.txt exists in this folder, so the file name is dropped without needing the file.
  EXPECT_EQ(SourceOfForm(HistoryForm::kBin, dir.File("g/names.txt")).path,
            dir.File("g/"));
  EXPECT_EQ(SourceOfForm(HistoryForm::kGch, dir.File("g")).path,
            dir.File("g/gcomm.his"));
  EXPECT_EQ(SourceOfForm(HistoryForm::kGvh, dir.File("g")).path,
            dir.File("g/gv.his"));
  EXPECT_EQ(SourceOfForm(HistoryForm::kTxt, "r.txt").path, "r.txt");
  HistoryForm form;
  EXPECT_TRUE(ParseHistoryForm("GVH", &form));
  EXPECT_EQ(form, HistoryForm::kGvh);
  EXPECT_FALSE(ParseHistoryForm("dbase", &form));
}

}  // namespace
}  // namespace annals
