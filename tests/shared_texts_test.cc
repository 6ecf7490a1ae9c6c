// The texts that several programs write for one value agree: a real that
// lies exactly halfway between two hundredths is rounded away from zero,
// and a relation code outside 0..2 is written "?", in the listing of
// `annals`, in the turn report of COMM2REP and in the table cells of
// COMM2TBL; the listings made from the report and from the tables are the
// listing made from the Communicator file.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comm/gch_history.h"
#include "testing/test_util.h"

namespace annals {
namespace {

using test::ListingOf;
using test::ReadFile;
using test::RunBinary;
using test::RunOptions;
using test::RunResult;
using test::ScratchDir;

// Every real is an exact tie in binary (eighths), the relation code 255.
RaceRecord TieRace() {
  RaceRecord r;
  r.Name = "Me";
  r.Drive = 1.125L;
  r.Weapons = 2.375L;
  r.Shields = 0.625L;
  r.Cargo = 3.875L;
  r.Population = 1000.125L;
  r.Industry = 50.875L;
  r.Planets = 7;
  r.Relations = 255;
  r.Votes = 12.125L;
  r.Full = false;
  return r;
}

class SharedTextsTest : public testing::Test {
 protected:
  void SetUp() override {
    GchHistory gch;
    gch.Create(dir_.File("gcomm.his"));
    gch.WriteString("Game");
    gch.WriteString("Me");
    gch.WriteInteger(1);  // turns
    gch.WriteInteger(4);  // turn number
    gch.WriteInteger(0);  // planets
    gch.WriteInteger(1);  // races
    gch.WriteRace(TieRace());
    gch.WriteInteger(0);  // ship types
    gch.Close();
  }
  RunResult Run(std::string_view program,
                const std::vector<std::string>& args) {
    RunOptions options;
    options.cwd = dir_.Path();
    return RunBinary(program, args, options);
  }
  ScratchDir dir_;
};

TEST_F(SharedTextsTest, TiesAndUnknownRelationsReadAlikeEverywhere) {
  const std::string line = "4 1.13 2.38 0.63 3.88 1000.13 50.88 7 ? 12.13";
  EXPECT_EQ(Run("annals", {"/Fgch", "Me"}).out, ListingOf("Me", {line}));

  ASSERT_EQ(Run("comm2rep", {"gcomm.his", "report.txt"}).exit_code, 0);
  EXPECT_NE(ReadFile(dir_.File("report.txt"))
                .find("\r\nMe 1.13 2.38 0.63 3.88 1000.13 50.88 7 ? 12.13\r\n"),
            std::string::npos)
      << ReadFile(dir_.File("report.txt"));
  EXPECT_EQ(Run("annals", {"/Ftxt", "/Ireport.txt", "Me"}).out,
            ListingOf("Me", {line}));

  ASSERT_EQ(Run("comm2tbl", {"gcomm.his"}).exit_code, 0);
  const std::string races = ReadFile(dir_.File("races.dbf"));
  // Turn N3, Name C20, four N6.2, Population and Industry N10.2, Planets,
  // Relations C1, Votes N7.2, Full C1, after the deletion flag.
  const std::string row = std::string(" ") + "  4" + "Me" +
                          std::string(18, ' ') + "  1.13" + "  2.38" +
                          "  0.63" + "  3.88" + "   1000.13" + "     50.88" +
                          "   7" + "?" + "  12.13" + " ";
  EXPECT_NE(races.find(row), std::string::npos) << races;
  EXPECT_EQ(Run("annals", {"/Fdbf", "Me"}).out, ListingOf("Me", {line}));
}

}  // namespace
}  // namespace annals
