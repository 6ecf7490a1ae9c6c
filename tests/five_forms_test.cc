// One history in all five forms: a Communicator file written with the
// program's own writer, the history tables made from it by COMM2TBL, a
// GalaxyView file made from the tables by TBL2VIEW, a turn report made from
// it by COMM2REP, and a binary history written here from the same records.
// `annals` must list the same race from each of them with the same lines,
// except where a form cannot keep a value:
//
//   GCH  keeps everything: the reference.
//   DBF  two decimals, and each column's width: a value too wide for its
//        column is stored as nines (Population N10.2 holds at most
//        9999999.99, Votes N7.2 at most 9999.99).
//   GVH  no relations (column R always "P"); single precision reals. Made
//        from the tables, it also carries their losses.
//   TXT  two decimals, trailing zeros shortened (which loses nothing that
//        the listing shows); a negative number is written "-" and reads
//        back as 0.
//   BIN  values as hundredths in 16- and 32-bit integers (rounded here to
//        the nearest hundredth); the turn in one byte, so turn 300 is
//        listed as 44.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "comm/gch_history.h"
#include "testing/test_util.h"

namespace annals {
namespace {

using test::Bytes;
using test::RunBinary;
using test::RunOptions;
using test::RunResult;
using test::ScratchDir;
using test::WriteFile;

RaceRecord Race(std::string_view name, long double drive, long double weapons,
                long double shields, long double cargo, long double population,
                long double industry, int planets, int relations,
                long double votes) {
  RaceRecord r;
  r.Name = name;
  r.Drive = drive;
  r.Weapons = weapons;
  r.Shields = shields;
  r.Cargo = cargo;
  r.Population = population;
  r.Industry = industry;
  r.Planets = static_cast<int16_t>(planets);
  r.Relations = static_cast<uint8_t>(relations);
  r.Votes = votes;
  return r;
}

PlanetRecord Planet(int id, long double x, std::string_view owner) {
  PlanetRecord p;
  p.ID = static_cast<int16_t>(id);
  p.X = x;
  p.Y = 2 * x;
  p.Name = "World" + std::to_string(id);
  p.Size = 100;
  p.Population = 50;
  p.Industry = 25;
  p.Resources = 1.5L;
  p.Producing = "Drive";
  p.Capital = 1;
  p.Materials = 2;
  p.Colonists = 3;
  p.Owner = owner;
  return p;
}

struct Turn {
  int number;
  std::vector<RaceRecord> races;
};

// Me's history, with Red beside it and "me", which no form may take for Me.
std::vector<Turn> History() {
  RaceRecord red = Race("Red", 3, 3, 3, 3, 300, 30, 3, 1, 3);
  RaceRecord lower = Race("me", 9, 9, 9, 9, 900, 90, 9, 0, 9);
  return {
      {1, {Race("Me", 1, 2, 3, 4, 100, 50, 2, 0, 0.5L), red}},
      {2,
       {red,
        Race("Me", 1.237L, 2.5L, 0.1L, 0, 1234567.89L, 765.4321L, 3, 1, 2.25L),
        lower}},
      {3, {Race("Me", 5, -1.5L, 3, 4, 200, -3.5L, -1, 2, 0)}},
      {300,
       {Race("Me", 10, 20, 30, 40, 12345678.9L, 1000, 40, 0, 12345.67L), red}},
  };
}

void WriteGch(const std::string& path, const std::vector<Turn>& turns) {
  GchHistory gch;
  gch.Create(path);
  gch.WriteString("Five");
  gch.WriteString("Me");
  gch.WriteInteger(static_cast<int16_t>(turns.size()));
  for (const Turn& t : turns) {
    gch.WriteInteger(static_cast<int16_t>(t.number));
    gch.WriteInteger(2);
    gch.WritePlanet(Planet(1, 10 + t.number % 7, "Me"));
    gch.WritePlanet(Planet(2, 20, ""));
    gch.WriteInteger(static_cast<int16_t>(t.races.size()));
    for (const RaceRecord& r : t.races) gch.WriteRace(r);
  }
  gch.WriteInteger(1);
  ShipTypeRecord ship;
  ship.Owner = "Me";
  ship.Name = "Scout";
  ship.Drive = 1;
  ship.Attacks = 0;
  gch.WriteShipType(ship);
  gch.Close();
}

int Hundredths(long double v) {
  return static_cast<int>(std::llroundl(v * 100));
}

void WriteBin(const std::string& dir, const std::vector<Turn>& turns) {
  ::mkdir(dir.c_str(), 0777);
  std::vector<std::string> names;
  Bytes races;
  for (const Turn& t : turns) {
    for (const RaceRecord& r : t.races) {
      size_t number = 0;
      while (number < names.size() && names[number] != r.Name.View()) {
        ++number;
      }
      if (number == names.size()) names.push_back(r.Name.Str());
      races.U8(t.number & 0xFF)
          .I16(static_cast<int>(number + 1))
          .I16(Hundredths(r.Drive))
          .I16(Hundredths(r.Weapons))
          .I16(Hundredths(r.Shields))
          .I16(Hundredths(r.Cargo))
          .I32(Hundredths(r.Population))
          .I32(Hundredths(r.Industry))
          .I16(r.Planets)
          .U8(r.Relations)
          .I32(Hundredths(r.Votes))
          .U8(0);
    }
  }
  std::string text;
  for (const std::string& n : names) text += n + "\r\n";
  WriteFile(dir + "/names.txt", text);
  WriteFile(dir + "/races.bin", races.Str());
  WriteFile(dir + "/planets.bin", "");
  WriteFile(dir + "/shiptype.bin", "");
}

// Me's lines from the Communicator file, turn by turn.
const std::vector<std::string> kReference = {
    "1 1.00 2.00 3.00 4.00 100.00 50.00 2 P 0.50",
    "2 1.24 2.50 0.10 0.00 1234567.89 765.43 3 W 2.25",
    "3 5.00 -1.50 3.00 4.00 200.00 -3.50 -1 - 0.00",
    "300 10.00 20.00 30.00 40.00 12345678.90 1000.00 40 P 12345.67",
};

struct Form {
  std::string format;
  std::string path;
  // The lines that differ from the reference, by position.
  std::map<size_t, std::string> losses;
};

class FiveFormsTest : public testing::Test {
 protected:
  void SetUp() override {
    const std::vector<Turn> history = History();
    WriteGch(dir_.File("gcomm.his"), history);
    ::mkdir(dir_.File("tables").c_str(), 0777);
    Convert("comm2tbl", {"gcomm.his", "tables/"});
    Convert("tbl2view", {"tables/", "view.his"});
    Convert("comm2rep", {"gcomm.his", "report.txt"});
    WriteBin(dir_.File("bin"), history);
  }
  void Convert(std::string_view program, const std::vector<std::string>& args) {
    RunOptions options;
    options.cwd = dir_.Path();
    RunResult r = RunBinary(program, args, options);
    ASSERT_EQ(r.exit_code, 0) << program << "\n" << r.out;
  }
  RunResult List(const Form& form, const std::vector<std::string>& args) {
    RunOptions options;
    options.cwd = dir_.Path();
    std::vector<std::string> all = {"/F" + form.format, "/I" + form.path};
    all.insert(all.end(), args.begin(), args.end());
    return RunBinary("annals", all, options);
  }
  ScratchDir dir_;
};

const std::vector<Form>& Forms() {
  static const std::vector<Form> forms = {
      {"gch", "gcomm.his", {}},
      {"dbf",
       "tables\\",
       {{3, "300 10.00 20.00 30.00 40.00 9999999.99 1000.00 40 P 9999.99"}}},
      {"gvh",
       "view.his",
       {// 1234567.89 is 1234567.875 in single precision.
        {1, "2 1.24 2.50 0.10 0.00 1234567.88 765.43 3 P 2.25"},
        {2, "3 5.00 -1.50 3.00 4.00 200.00 -3.50 -1 P 0.00"},
        // The tables' 9999999.99 is 10000000 in single precision.
        {3, "300 10.00 20.00 30.00 40.00 10000000.00 1000.00 40 P 9999.99"}}},
      {"txt",
       "report.txt",
       {{2, "3 5.00 0.00 3.00 4.00 200.00 0.00 0 - 0.00"}}},
      {"bin",
       "bin\\",
       {{3, "44 10.00 20.00 30.00 40.00 12345678.90 1000.00 40 P 12345.67"}}},
  };
  return forms;
}

std::string Listing(const std::vector<std::string>& lines) {
  return test::ListingOf("Me", lines);
}

TEST_F(FiveFormsTest, SameRaceListedAlikeFromEveryForm) {
  for (const Form& form : Forms()) {
    std::vector<std::string> lines = kReference;
    for (const auto& [at, line] : form.losses) lines[at] = line;
    RunResult r = List(form, {"Me"});
    EXPECT_EQ(r.exit_code, 0) << form.format;
    EXPECT_EQ(r.out, Listing(lines)) << form.format;
    // A range takes the same turns from every form.
    r = List(form, {"Me", "2", "3"});
    EXPECT_EQ(r.out, Listing({lines[1], lines[2]})) << form.format;
  }
}

}  // namespace
}  // namespace annals
