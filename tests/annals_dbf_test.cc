// End-to-end tests of `annals /Fdbf` over history tables: every row of
// "races.dbf" tested in row order, the cells as other dBase writers leave
// them, the directory part of the path, and failures. The tables are laid
// out cell by cell here; only "races.dbf" is written unless a test says
// otherwise, since the other two tables are never read.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "testing/dbf_bytes.h"
#include "testing/test_util.h"

namespace annals {
namespace {

using test::Column;
using test::DbfBytes;
using test::kPlanetColumns;
using test::kRaceColumns;
using test::kShipTypeColumns;
using test::ListingHeader;
using test::ListingOf;
using test::ReadFile;
using test::Row;
using test::RunBinary;
using test::RunOptions;
using test::RunResult;
using test::ScratchDir;
using test::WriteFile;

// A race row: turn, name, relation cell and planets as given, the other
// cells fixed.
Row RaceRow(std::string turn, std::string name, std::string relation = "P",
            std::string planets = "3") {
  return {turn,  name,    "1.00",  "2.00",   "3.00", "4.00",
          "1e2", "50.00", planets, relation, "0.50", ""};
}

std::string Line(std::string_view turn, std::string_view relation = "P",
                 std::string_view planets = "3") {
  return std::string(turn) + " 1.00 2.00 3.00 4.00 100.00 50.00 " +
         std::string(planets) + " " + std::string(relation) + " 0.50";
}

class AnnalsDbfTest : public testing::Test {
 protected:
  RunResult List(const std::vector<std::string>& args,
                 const RunOptions& base = {}) {
    RunOptions options = base;
    if (options.cwd.empty()) options.cwd = dir_.Path();
    std::vector<std::string> all = {"/Fdbf"};
    all.insert(all.end(), args.begin(), args.end());
    return RunBinary("annals", all, options);
  }
  void WriteRaces(const std::string& name, const std::vector<Row>& rows) {
    WriteFile(dir_.File(name), DbfBytes(kRaceColumns, rows));
  }
  ScratchDir dir_;
};

TEST_F(AnnalsDbfTest, ListsMatchingRowsInRowOrder) {
  WriteRaces("races.dbf",
             {
                 RaceRow("3", "Foo", "P", "30"),
                 RaceRow("1", "Foo", "W", "10"),
                 RaceRow("2", "Bar"),
                 RaceRow("2", "   Foo", "-", "20"),  // leading blanks
                 RaceRow("2", "FOO"),                // another name
                 RaceRow("1", "Foo", "", "11"),      // a second row of turn 1
                 RaceRow("5", "Foo", "p", "50"),     // not a relation letter
                 RaceRow("4", "foo"),
             });
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {{"Foo"},
       {Line("3", "P", "30"), Line("1", "W", "10"), Line("2", "-", "20"),
        Line("1", "?", "11"), Line("5", "?", "50")}},
      {{"Foo", "2", "3"}, {Line("3", "P", "30"), Line("2", "-", "20")}},
      {{"Foo", "6"}, {}},
      {{"FOO"}, {Line("2")}},
      {{"Bar", "0", "2"}, {Line("2")}},
      {{"Baz"}, {}},
  };
  for (const Case& c : cases) {
    RunResult r = List(c.args);
    EXPECT_EQ(r.exit_code, 0) << c.args[0];
    EXPECT_EQ(r.out, ListingOf(c.args[0], c.lines)) << c.args[0];
  }
}

// Numeric cells as the table holds them: any number text the reader
// accepts, two decimals in the listing, and 0 for a text that is no number.
TEST_F(AnnalsDbfTest, CellsAsOtherWritersLeaveThem) {
  WriteRaces("races.dbf", {{"7", "Foo", "1.237", "-2.5", "abc", "",
                            "12345678.9", "-1", "$10", "W", ".5", "T"},
                           {" 8 ", "Foo                 ", "1", "2", "3", "4",
                            "5", "6", "x", "P", "7", ""}});
  RunResult r = List({"Foo"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out,
            ListingOf("Foo", {"7 1.24 -2.50 0.00 0.00 12345678.90 -1.00 16 W "
                              "0.50",
                              "8 1.00 2.00 3.00 4.00 5.00 6.00 0 P 7.00"}));
}

TEST_F(AnnalsDbfTest, EmptyTablesListNothing) {
  WriteRaces("races.dbf", {});
  WriteFile(dir_.File("planets.dbf"), DbfBytes(kPlanetColumns, {}));
  WriteFile(dir_.File("shiptypes.dbf"), DbfBytes(kShipTypeColumns, {}));
  RunResult r = List({"Foo"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, ListingOf("Foo", {}));
}

// A table that may only be read is listed and left as it was. Run as an
// unprivileged user, for whom the file's permission bits hold.
TEST_F(AnnalsDbfTest, ReadOnlyTableIsListed) {
  WriteRaces("races.dbf", {RaceRow("1", "Foo")});
  std::string before = ReadFile(dir_.File("races.dbf"));
  ASSERT_EQ(::chmod(dir_.File("races.dbf").c_str(), 0444), 0);
  RunOptions options;
  options.unprivileged = true;
  RunResult r = List({"Foo"}, options);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.out, ListingOf("Foo", {Line("1")}));
  EXPECT_EQ(ReadFile(dir_.File("races.dbf")), before);
}

// Only the directory part of the path counts; DOS separators and drive
// letters are taken, and names are found ignoring case.
TEST_F(AnnalsDbfTest, DirectoryPartOfThePath) {
  ::mkdir(dir_.File("GAME").c_str(), 0777);
  WriteRaces("GAME/RACES.DBF", {RaceRow("1", "Foo")});
  WriteRaces("races.dbf", {RaceRow("2", "Foo")});
  std::string absolute = dir_.Path();
  for (char& c : absolute) c = c == '/' ? '\\' : c;
  struct Case {
    std::string path;
    std::string cwd;
    std::string turn;  // of the table found
  };
  const Case cases[] = {
      {"C:" + absolute + "\\GAME\\", "/", "1"},
      {"C:" + absolute + "\\GAME", "/", "2"},  // names a file in the parent
      {"C:" + absolute + "\\game\\gv.his", "/", "1"},
      {"c:game\\", "", "1"},
      {"game/", "", "1"},
      {"C:GAME", "", "2"},
      {"", "", "2"},
      {absolute + "\\GAME\\races.dbf", "/", "1"},
  };
  for (const Case& c : cases) {
    RunOptions options;
    options.cwd = c.cwd;
    RunResult r = List({"/I" + c.path, "Foo"}, options);
    EXPECT_EQ(r.exit_code, 0) << c.path << "\n" << r.out;
    EXPECT_EQ(r.out, ListingOf("Foo", {Line(c.turn)})) << c.path;
  }
}

// A "races.dbf" that cannot be opened or read ends the run after the
// header with the error of the failure; the other two tables may be
// missing. A race table without a schema column or with a numeric column
// of another type ends it at the first row.
TEST_F(AnnalsDbfTest, Failures) {
  ::mkdir(dir_.File("dir").c_str(), 0777);
  ::mkdir(dir_.File("dir/races.dbf").c_str(), 0777);
  ::mkdir(dir_.File("short").c_str(), 0777);
  WriteFile(dir_.File("short/races.dbf"), std::string("\x03\x7c\x05\x11", 4));
  ::mkdir(dir_.File("cutfields").c_str(), 0777);
  WriteFile(
      dir_.File("cutfields/races.dbf"),
      DbfBytes(kRaceColumns, {RaceRow("1", "Foo")}).substr(0, 32 * 5 + 7));
  ::mkdir(dir_.File("novotes").c_str(), 0777);
  std::vector<Column> no_votes = kRaceColumns;
  no_votes.erase(no_votes.begin() + 10);
  Row row = RaceRow("1", "Foo");
  row.erase(row.begin() + 10);
  WriteFile(dir_.File("novotes/races.dbf"), DbfBytes(no_votes, {row}));
  ::mkdir(dir_.File("textturn").c_str(), 0777);
  std::vector<Column> text_turn = kRaceColumns;
  text_turn[0].type = 'C';
  WriteFile(dir_.File("textturn/races.dbf"),
            DbfBytes(text_turn, {RaceRow("1", "Foo")}));
  ::mkdir(dir_.File("emptynovotes").c_str(), 0777);
  WriteFile(dir_.File("emptynovotes/races.dbf"), DbfBytes(no_votes, {}));
  struct Case {
    std::string path;
    int code;
    std::string message;  // after the header
  };
  const Case cases[] = {
      {"", 2, "Runtime error 002 at races.dbf."},
      {"none\\", 3, "Runtime error 003 at none\\races.dbf."},
      {"dir\\", 5, "Runtime error 005 at dir\\races.dbf."},
      {"short\\", 100, "Runtime error 100 at short\\races.dbf."},
      {"cutfields\\", 100, "Runtime error 100 at cutfields\\races.dbf."},
      {"novotes\\", 255, "Runtime error 255 at novotes\\races.dbf"},
      {"textturn\\", 252, "Runtime error 252 at textturn\\races.dbf"},
  };
  for (const Case& c : cases) {
    RunResult r = List({"/I" + c.path, "Foo"});
    EXPECT_EQ(r.exit_code, c.code) << c.path << "\n" << r.out;
    EXPECT_EQ(r.out.substr(0, ListingHeader("Foo").size() + c.message.size()),
              ListingHeader("Foo") + c.message)
        << c.path;
  }
  // Without rows no field is looked up.
  RunResult r = List({"/Iemptynovotes\\", "Foo"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, ListingOf("Foo", {}));
}

}  // namespace
}  // namespace annals
