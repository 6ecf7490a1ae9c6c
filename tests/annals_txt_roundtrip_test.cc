// Reports printed by COMM2REP and VIEW2REP read back by `annals /Ftxt`: every
// race is listed under its turn with the values the history itself lists
// (`annals /Fgch`, `annals /Fgvh`), names in quotation marks included, up to
// what a report cannot carry (negative numbers are printed as "-" and read
// back as 0).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "testing/gch_bytes.h"
#include "testing/gvh_bytes.h"

namespace annals {
namespace {

using test::Crlf;
using test::GchBytes;
using test::GchRace;
using test::GvhBytes;
using test::ListingHeader;
using test::ReadFile;
using test::RunBinary;
using test::RunOptions;
using test::RunResult;
using test::ScratchDir;
using test::WriteFile;

constexpr int kRaces = 6;
// Turns out of order, one of them without races.
const std::vector<int> kTurns = {1, 2, 3, 7, 5, 6, 10, 11, 12, 4};

// A deterministic spread of values with up to three decimals (so that some
// of them round on printing), never negative.
class Values {
 public:
  long double Next() {
    state_ = state_ * 1103515245u + 12345u;
    return static_cast<long double>((state_ >> 8) % 2000000) / 1000.0L;
  }
  int Small() {
    state_ = state_ * 1103515245u + 12345u;
    return static_cast<int>((state_ >> 8) % 200);
  }

 private:
  uint32_t state_ = 7;
};

// Names the writer quotes (a blank, two, a tab, a quotation mark inside)
// read back whole.
std::string RaceName(int r) {
  static const char* const kNames[kRaces] = {
      "Race1", "Red Giants", "a \"b", "Race4", "Two  Blanks", "Tab\tRace"};
  return kNames[r];
}

// Races present in turn block `t`: all but one, none in the fifth block.
bool Present(size_t t, int r) {
  return t != 4 && (r + static_cast<int>(t)) % 5 != 0;
}

class AnnalsTxtRoundTripTest : public testing::Test {
 protected:
  RunResult Run(std::string_view program,
                const std::vector<std::string>& args) {
    RunOptions options;
    options.cwd = dir_.Path();
    return RunBinary(program, args, options);
  }

  // Lists every race over the history and over its report, for the whole
  // game and a range of turns, and expects the same lines.
  void ExpectSameListings(const std::string& history_switch) {
    struct Range {
      std::vector<std::string> args;
      int first, last;
    };
    const Range ranges[] = {{{}, 0, 9999}, {{"4", "10"}, 4, 10}};
    for (int r = 0; r < kRaces; ++r) {
      for (const Range& range : ranges) {
        std::vector<std::string> args = {RaceName(r)};
        args.insert(args.end(), range.args.begin(), range.args.end());
        std::vector<std::string> from_history = args;
        from_history.insert(from_history.begin(), history_switch);
        from_history.insert(from_history.begin() + 1, "/Ihistory.his");
        std::vector<std::string> from_report = args;
        from_report.insert(from_report.begin(), {"/Ftxt", "/Ireport.txt"});
        RunResult h = Run("annals", from_history);
        RunResult t = Run("annals", from_report);
        ASSERT_EQ(h.exit_code, 0) << h.out;
        EXPECT_EQ(t.exit_code, 0) << t.out;
        EXPECT_EQ(t.out, h.out) << args[0];
        // Guard against two empty listings: one line per turn of the race.
        size_t expected = 0;
        for (size_t i = 0; i < kTurns.size(); ++i) {
          if (Present(i, r) && kTurns[i] >= range.first &&
              kTurns[i] <= range.last) {
            ++expected;
          }
        }
        size_t lines = 0;
        for (size_t at = 0; (at = t.out.find("\r\n", at)) != std::string::npos;
             at += 2) {
          ++lines;
        }
        EXPECT_EQ(lines, expected + 4) << t.out;  // header 3, closing 1
      }
    }
  }

  ScratchDir dir_;
};

TEST_F(AnnalsTxtRoundTripTest, Comm2RepReportListsEveryRaceUnderItsTurn) {
  Values v;
  GchBytes h;
  // Quoted names in every title: a game name and a race name with blanks.
  h.Str("Big Game").Str("Red Giants").Int(static_cast<int>(kTurns.size()));
  for (size_t t = 0; t < kTurns.size(); ++t) {
    h.Int(kTurns[t]).Int(kRaces);
    for (int p = 0; p < kRaces; ++p) {
      // Planets named like races, under an owner heading and unowned.
      h.Planet({.id = p,
                .x = v.Next(),
                .y = v.Next(),
                .name = RaceName(p),
                .size = v.Next(),
                .population = v.Next(),
                .owner = p % 2 ? RaceName(p) : "Uninhabited"});
    }
    int present = 0;
    for (int r = 0; r < kRaces; ++r) present += Present(t, r);
    h.Int(present);
    for (int r = 0; r < kRaces; ++r) {
      if (!Present(t, r)) continue;
      const int relations[] = {0, 1, 2, 255};
      h.Race({.name = RaceName(r),
              .drive = v.Next(),
              .weapons = v.Next(),
              .shields = v.Next(),
              .cargo = v.Next(),
              .population = v.Next() * 1000,
              .industry = v.Next() * 100,
              .planets = v.Small(),
              .relations = relations[(r + t) % 4],
              .votes = v.Next(),
              .full = r % 3 == 0});
    }
  }
  h.Int(1).ShipType({.owner = "Race2", .name = "Race1", .drive = 1});
  WriteFile(dir_.File("history.his"), h.Data());

  RunResult print = Run("comm2rep", {"history.his", "report.txt"});
  ASSERT_EQ(print.exit_code, 0) << print.out;
  ExpectSameListings("/Fgch");
}

TEST_F(AnnalsTxtRoundTripTest, View2RepReportListsEveryRaceUnderItsTurn) {
  Values v;
  std::vector<std::string> names;
  for (int r = 0; r < kRaces; ++r) names.push_back(RaceName(r));
  std::vector<test::GvhEntry> planets;
  for (int p = 0; p < kRaces; ++p) {
    planets.push_back({.x = static_cast<float>(v.Next()),
                       .y = static_cast<float>(v.Next()),
                       .size = static_cast<float>(v.Next()),
                       .resources = static_cast<float>(v.Next())});
  }
  GvhBytes h(names, planets);
  h.Int(static_cast<int>(kTurns.size()));
  auto f = [&v]() { return static_cast<float>(v.Next()); };
  for (size_t t = 0; t < kTurns.size(); ++t) {
    int present = 0;
    for (int r = 0; r < kRaces; ++r) present += Present(t, r);
    h.Int(kTurns[t]).Int(present);
    for (int r = 0; r < kRaces; ++r) {
      if (!Present(t, r)) continue;
      h.Race({.name_index = r,
              .drive = f(),
              .weapons = f(),
              .shields = f(),
              .cargo = f(),
              .population = f() * 1000,
              .industry = f() * 100,
              .planets = v.Small(),
              .votes = f()});
    }
    h.Int(kRaces);
    for (int p = 0; p < kRaces; ++p) {
      h.Planet({.name = RaceName(p),
                .owner = p % 2 ? p : -1,
                .planet_index = p,
                .population = f()});
    }
  }
  WriteFile(dir_.File("history.his"), h.Data());

  RunResult print = Run("view2rep", {"history.his", "report.txt"});
  ASSERT_EQ(print.exit_code, 0) << print.out;
  ExpectSameListings("/Fgvh");
}

// What a report cannot carry: negative numbers become "-" and list as 0.
TEST_F(AnnalsTxtRoundTripTest, NegativeValuesListAsZeroFromAReport) {
  GchBytes h;
  h.Str("Game").Str("Foo").Int(1).Int(3).Int(0).Int(1);
  h.Race({.name = "Foo",
          .drive = 1.5L,
          .weapons = -2,
          .shields = 3,
          .cargo = -0.004L,
          .population = 100,
          .industry = 50,
          .planets = -4,
          .relations = 1,
          .votes = -0.5L,
          .full = true});
  h.Int(0);
  WriteFile(dir_.File("history.his"), h.Data());
  ASSERT_EQ(Run("comm2rep", {"history.his", "report.txt"}).exit_code, 0);
  EXPECT_EQ(ReadFile(dir_.File("report.txt")),
            Crlf("\nFoo Report for Galaxy PLUS Game Turn 3\n"
                 "\nStatus of Players\n\nN D W S C P I # R V\n"
                 "Foo 1.5 - 3 - 100 50 - W - *\n"));
  RunResult h_list = Run("annals", {"/Fgch", "/Ihistory.his", "Foo"});
  RunResult t_list = Run("annals", {"/Ftxt", "/Ireport.txt", "Foo"});
  const std::string header = ListingHeader("Foo");
  EXPECT_EQ(
      h_list.out,
      header + Crlf("3 1.50 -2.00 3.00 -0.00 100.00 50.00 -4 W -0.50\n\n"));
  EXPECT_EQ(t_list.out,
            header + Crlf("3 1.50 0.00 3.00 0.00 100.00 50.00 0 W 0.00\n\n"));
}

}  // namespace
}  // namespace annals
