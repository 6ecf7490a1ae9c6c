/*
 * Checks how sources are told apart, forced and listed, using small files written to a scratch
 * folder. Most tests fill the folder, make it the current directory so that sources and messages
 * can be short relative paths, run a table of cases, and change back at the end. The working
 * directory belongs to the whole process, so the change back matters to the tests that follow. The
 * files hold just enough bytes to be recognised and are not readable histories.
 */
#include "history/detect_form.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testing/test_util.h"

namespace annals {
namespace {

using annals::test::ScratchDir;
using annals::test::WriteFile;

// One source for each way of telling a form, and one for each reason for refusing. The names of
// the single files are chosen to give nothing away, so that "view.dat" can be known by its header
// alone.
TEST(DetectHistoryForm, FromHeadersFolderContentsAndReportLines) {
  ScratchDir dir;
  // Makes the folder and returns its path, so that a file can be written into it in the same
  // expression.
  auto folder = [&](const std::string& name) {
    ::mkdir(dir.File(name).c_str(), 0755);
    return dir.File(name);
  };
  // The length is given because the text holds zero bytes: without it the string would end after
  // the fifth byte, not the twelfth.
  const std::string gch("\xDE\xDA\xAD\x1B\x03\0\0\0\0\0\0\0", 12);
  WriteFile(dir.File("game.his"), gch + "\x06\x01G");
  // 21 bytes: the length byte 0x12 (18), the 18 characters it counts and two zero bytes.
  WriteFile(dir.File("view.dat"),
            std::string("\x12[GV+ History file]\0\0", 21));
  WriteFile(dir.File("turns.txt"),
            "\r\nTerrans Report for Galaxy PLUS Big Turn 3\r\n");
  WriteFile(dir.File("status.txt"), "\n\nStatus of Players\n");
  WriteFile(dir.File("notes.txt"), "nothing of a game here\n");
  WriteFile(dir.File("empty.his"), "");
  // In capitals, while the code asks for "races.dbf", to show that the lookup ignores case and
  // that the list of files keeps the folder's spelling.
  WriteFile(folder("tables") + "/RACES.DBF", "\x03");
  WriteFile(dir.File("tables/planets.dbf"), "\x03");
  // Empty on purpose: the name alone tells a binary history.
  WriteFile(folder("bin") + "/races.bin", "");
  WriteFile(dir.File("bin/names.txt"), "A\r\n");
  WriteFile(folder("both") + "/races.bin", "");
  WriteFile(dir.File("both/races.dbf"), "");
  WriteFile(folder("histories") + "/gv.his",
            std::string("\x12[GV+ History file]\0\0", 21));
  folder("bare");

  // In rows that are refused, `form` is only a filler and is not compared.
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
  // Kept to change back to at the end.
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
  for (const Case& c : cases) {
    HistorySourcePath found;
    std::string why;
    bool ok = DetectHistoryForm(c.source, &found, &why);
    EXPECT_EQ(ok, c.found) << c.source << ": " << why;
    // A row whose outcome differs from the expected one has failed above; its form and path are
    // compared only when a source was both found and expected.
    if (ok && c.found) {
      EXPECT_EQ(found.form, c.form) << c.source;
      EXPECT_EQ(found.path, c.path) << c.source;
    } else if (!ok) {
      // A part of the reason is enough here, so the rest of its wording may change.
      EXPECT_NE(why.find(c.path), std::string::npos) << c.source << ": " << why;
    }
  }
  HistorySourcePath tables;
  std::string why;
  ASSERT_TRUE(DetectHistoryForm("tables", &tables, &why));
  // The folder is written once, each table as it is spelled on disk, and the missing ship table is
  // named as such.
  EXPECT_EQ(tables.files, "tables/RACES.DBF, planets.dbf, no ship table");
  ASSERT_EQ(::chdir(cwd), 0);
}

// Follows the ship table through its possible names and its absence. When both names are present,
// "shiptypes.dbf" is the one taken.
TEST(DetectHistoryForm, TablesAreTheFilesReadAsTheFolderSpellsThem) {
  struct Case {
    std::vector<std::string> files;  // besides races.dbf and planets.dbf
    std::string source;              // in the folder "t"
    std::string listed;              // HistorySourcePath::files
    std::vector<std::string> read;   // SourceFiles
  } cases[] = {
      {{"shiptypes.dbf"},
       "t",
       "t/races.dbf, planets.dbf, shiptypes.dbf",
       {"t/races.dbf", "t/planets.dbf", "t/shiptypes.dbf", "t/races.cpg"}},
      // The name DOS cuts the ship table's to, in any case.
      {{"SHIPTYPE.DBF"},
       "t/",
       "t/races.dbf, planets.dbf, SHIPTYPE.DBF",
       {"t/races.dbf", "t/planets.dbf", "t/SHIPTYPE.DBF", "t/races.cpg"}},
      {{"shiptype.dbf", "shiptypes.dbf"},
       "t",
       "t/races.dbf, planets.dbf, shiptypes.dbf",
       {"t/races.dbf", "t/planets.dbf", "t/shiptypes.dbf", "t/races.cpg"}},
      // Named as a file of its own, it stands for its folder.
      {{"ShipType.Dbf"},
       "t/SHIPTYPE.DBF",
       "t/races.dbf, planets.dbf, ShipType.Dbf",
       {"t/races.dbf", "t/planets.dbf", "t/ShipType.Dbf", "t/races.cpg"}},
      {{},
       "t",
       "t/races.dbf, planets.dbf, no ship table",
       {"t/races.dbf", "t/planets.dbf", "t/races.cpg"}},
  };
  // Each case has a scratch folder of its own, so a ship table left by one case cannot be found by
  // the next.
  for (const Case& c : cases) {
    ScratchDir dir;
    ::mkdir(dir.File("t").c_str(), 0755);
    WriteFile(dir.File("t/races.dbf"), "\x03");
    WriteFile(dir.File("t/planets.dbf"), "\x03");
    // Empty files will do, as the ship table is looked for by name and not opened here.
    for (const std::string& file : c.files)
      WriteFile(dir.File("t/" + file), "");
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
    HistorySourcePath found;
    std::string why;
    EXPECT_TRUE(DetectHistoryForm(c.source, &found, &why)) << why;
    EXPECT_EQ(found.files, c.listed) << c.source;
    // "races.cpg" is expected in each row although no case creates it: SourceFiles lists it
    // unchecked.
    EXPECT_EQ(SourceFiles(found), c.read) << c.listed;
    EXPECT_EQ(ContentsOf(found).ship_types, !c.files.empty()) << c.listed;
    // The folder is looked at once, when the source is found: a ship table
    // put there or taken away later changes nothing of what it holds.
    if (c.files.empty()) {
      // Turns the folder into its opposite: a ship table appears where there was none, or goes
      // where there was one. The same `found` must still give the old answers, which it can do
      // only from the name, or the "", stored in ship_table.
      WriteFile("t/shiptypes.dbf", "");
    } else {
      for (const std::string& file : c.files) {
        ASSERT_EQ(::unlink(("t/" + file).c_str()), 0);
      }
    }
    EXPECT_EQ(SourceFiles(found), c.read) << c.listed;
    EXPECT_EQ(ContentsOf(found).ship_types, !c.files.empty()) << c.listed;
    ASSERT_EQ(::chdir(cwd), 0);
  }
}

// Runs each source through SourceOfForm and FitsForcedForm, as a forced form does. The rows with
// an empty reason matter as much as the refusals: they pin down what is left to the reader, such
// as missing, cut or empty files.
TEST(FitsForcedForm, ContentOfAnotherFormIsRefusedAndNamed) {
  ScratchDir dir;
  auto folder = [&](const std::string& name) {
    ::mkdir(dir.File(name).c_str(), 0755);
    return dir.File(name);
  };
  const std::string gch("\xDE\xDA\xAD\x1B\x03\0\0\0\0\0\0\0", 12);
  const std::string gvh("\x12[GV+ History file]\0\0", 21);
  WriteFile(dir.File("game.his"), gch + "\x06\x01G");
  // Two bytes, DE DA: part of the header and no more, which must not be taken for another form.
  WriteFile(dir.File("cut.his"), gch.substr(0, 2));
  WriteFile(dir.File("empty.his"), "");
  WriteFile(dir.File("view.dat"), gvh);
  // Five bytes: the length byte and "[GV+".
  WriteFile(dir.File("viewcut.dat"), gvh.substr(0, 5));
  WriteFile(dir.File("turns.txt"),
            "\r\nTerrans Report for Galaxy PLUS Big Turn 3\r\n");
  WriteFile(dir.File("notes.txt"), "nothing of a game here\n");
  WriteFile(folder("tables") + "/races.dbf", "\x03");
  WriteFile(folder("bin") + "/races.bin", "");
  // Holds both forms, which detection refuses but either forced form accepts.
  WriteFile(folder("both") + "/races.bin", "");
  WriteFile(dir.File("both/races.dbf"), "");
  WriteFile(folder("histories") + "/gv.his", gvh);
  folder("bare");

  struct Case {
    HistoryForm form;
    std::string source;
    std::string why;  // empty: it fits (or its reader is to say more)
  } cases[] = {
      {HistoryForm::kGch, "game.his", ""},
      {HistoryForm::kGch, "game", ""},       // the reader adds ".his"
      {HistoryForm::kGch, "cut.his", ""},    // cut inside the header
      {HistoryForm::kGch, "empty.his", ""},  // cut before it
      {HistoryForm::kGch, "histories", ""},  // no gcomm.his: the reader says
      {HistoryForm::kGch, "view.dat",
       "view.dat: not a Communicator history file (looks like a GalaxyView "
       "history file)"},
      {HistoryForm::kGch, "notes.txt",
       "notes.txt: not a Communicator history file (it does not begin with "
       "the Communicator header)"},
      {HistoryForm::kGch, "tables/races.dbf",
       "tables/races.dbf: not a Communicator history file (looks like dBase "
       "history tables)"},
      {HistoryForm::kGvh, "view.dat", ""},
      {HistoryForm::kGvh, "viewcut.dat", ""},
      {HistoryForm::kGvh, "histories", ""},
      {HistoryForm::kGvh, "game.his",
       "game.his: not a GalaxyView history file (looks like a Communicator "
       "history file)"},
      {HistoryForm::kGvh, "turns.txt",
       "turns.txt: not a GalaxyView history file (looks like text turn "
       "reports)"},
      {HistoryForm::kDbf, "tables", ""},
      {HistoryForm::kDbf, "both", ""},  // what --form is there to settle
      {HistoryForm::kDbf, "bare", ""},
      {HistoryForm::kDbf, "bin",
       "bin: not a folder of dBase history tables (a folder holding a "
       "binary history)"},
      {HistoryForm::kDbf, "game.his",
       "game.his: not a folder of dBase history tables (looks like a "
       "Communicator history file)"},
      {HistoryForm::kBin, "bin/", ""},
      {HistoryForm::kBin, "both", ""},
      {HistoryForm::kBin, "tables",
       "tables: not a binary history (a folder holding dBase history "
       "tables)"},
      {HistoryForm::kBin, "view.dat",
       "view.dat: not a binary history (looks like a GalaxyView history "
       "file)"},
      {HistoryForm::kTxt, "turns.txt", ""},
      {HistoryForm::kTxt, "notes.txt", ""},  // its reader refuses it
      {HistoryForm::kTxt, "game.his",
       "game.his: not text turn reports (looks like a Communicator history "
       "file)"},
      {HistoryForm::kTxt, "tables",
       "tables: not text turn reports (a folder holding dBase history "
       "tables)"},
      {HistoryForm::kTxt, "bare", "bare: not text turn reports (a folder)"},
  };
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
  for (const Case& c : cases) {
    // Names the form word and source of the row in any failure below, since the table has many
    // rows with the same source.
    SCOPED_TRACE(std::string(HistoryFormWord(c.form)) + " " + c.source);
    std::string why;
    // The arguments must belong together: the second is built from the same form and source as the
    // first.
    bool fits = FitsForcedForm(c.source, SourceOfForm(c.form, c.source), &why);
    EXPECT_EQ(fits, c.why.empty()) << why;
    if (!fits) {
      // Compared whole, unlike in the detection test, because the user sees this sentence as it
      // stands.
      EXPECT_EQ(why, c.why);
    }
  }
  ASSERT_EQ(::chdir(cwd), 0);
}

// Paths are made from the form and the kind of the source, not from content: the folder is empty
// throughout, so neither "names.txt" nor the two history files exist.
TEST(SourceOfForm, FoldersGetTheirSeparatorOrTheirHistoryFile) {
  ScratchDir dir;
  ::mkdir(dir.File("g").c_str(), 0755);
  EXPECT_EQ(SourceOfForm(HistoryForm::kDbf, dir.File("g")).path,
            dir.File("g/"));
  // A file named inside the folder stands for the folder, even when it is missing.
  EXPECT_EQ(SourceOfForm(HistoryForm::kBin, dir.File("g/names.txt")).path,
            dir.File("g/"));
  EXPECT_EQ(SourceOfForm(HistoryForm::kGch, dir.File("g")).path,
            dir.File("g/gcomm.his"));
  EXPECT_EQ(SourceOfForm(HistoryForm::kGvh, dir.File("g")).path,
            dir.File("g/gv.his"));
  // Neither a file nor a folder, so the path comes back as given.
  EXPECT_EQ(SourceOfForm(HistoryForm::kTxt, "r.txt").path, "r.txt");
  HistoryForm form;
  EXPECT_TRUE(ParseHistoryForm("GVH", &form));
  EXPECT_EQ(form, HistoryForm::kGvh);
  // A word close to a form's name is still refused: only the whole form word counts.
  EXPECT_FALSE(ParseHistoryForm("dbase", &form));
}

}  // namespace
}  // namespace annals

namespace annals {
namespace {

// Tells mail by its first lines or its folders, and checks that without `take_mail` the same files
// count as plain report text, or as nothing in the case of a folder.
TEST(DetectHistoryForm, MailHoldingReportsByItsFirstLinesOrItsFolders) {
  ScratchDir dir;
  // The leading line break is part of the test data: see "turn.txt", where it is cut off.
  const std::string report = "\r\nT Report for Galaxy PLUS G Turn 3\r\n";
  WriteFile(dir.File("turn.eml"),
            "Received: from x\r\nSubject: Turn 3\r\n\r\n" + report);
  WriteFile(dir.File("box"), "From x Sat Jan  2 08:00:00 2027\n\n" + report);
  // Dropping the first two characters removes the blank line, so the title line follows "Subject:"
  // directly. The lines then form no header block, and the file is taken as a report and not as a
  // message.
  WriteFile(dir.File("turn.txt"), "Subject: my notes\r\n" + report.substr(2));
  // Parents come before their folders, since mkdir makes one level at a time. "half" lacks "tmp"
  // and so is no Maildir.
  for (const char* sub :
       {"md", "md/cur", "md/new", "md/tmp", "half", "half/cur", "half/new"}) {
    ::mkdir(dir.File(sub).c_str(), 0755);
  }
  WriteFile(dir.File("md/new/1.x"), "From: a\r\n\r\n" + report);
  struct Case {
    std::string source;
    bool take_mail;
    bool found;
    MailBox mail;
    std::vector<std::string> read;  // SourceFiles
  } cases[] = {
      {"turn.eml", true, true, MailBox::kMessage, {"turn.eml"}},
      {"box", true, true, MailBox::kMbox, {"box"}},
      {"md", true, true, MailBox::kMaildir, {"md/new/1.x"}},
      // Not a header block: a report file.
      {"turn.txt", true, true, MailBox::kNone, {"turn.txt"}},
      {"half", true, false, MailBox::kNone, {}},
      // As the lister tells sources: no mail.
      {"turn.eml", false, true, MailBox::kNone, {"turn.eml"}},
      {"box", false, true, MailBox::kNone, {"box"}},
      {"md", false, false, MailBox::kNone, {}},
  };
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
  for (const Case& c : cases) {
    HistorySourcePath found;
    std::string why;
    bool ok = DetectHistoryForm(c.source, &found, &why, c.take_mail);
    EXPECT_EQ(ok, c.found) << c.source << ": " << why;
    // A refused source has no form, mail or files to compare.
    if (!ok) continue;
    EXPECT_EQ(found.form, HistoryForm::kTxt) << c.source;
    EXPECT_EQ(found.mail, c.mail) << c.source;
    EXPECT_EQ(SourceFiles(found), c.read) << c.source;
    // --form txt reads the same mail.
    HistorySourcePath forced = SourceOfForm(HistoryForm::kTxt, c.source);
    // SourceOfForm has no such switch and looks for mail each time, so its result is comparable
    // only in the rows that take mail.
    if (c.take_mail) {
      EXPECT_EQ(forced.mail, c.mail) << c.source;
      EXPECT_TRUE(FitsForcedForm(c.source, forced, &why)) << why;
    }
  }
  ASSERT_EQ(::chdir(cwd), 0);
}

}  // namespace
}  // namespace annals
