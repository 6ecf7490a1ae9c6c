/*
 * Checks the exact line WriteRaceLine makes of a race record, its two decimals, relation letter
 * and CR LF end included.
 */
#include "annals/listing.h"

#include <gtest/gtest.h>

namespace annals {
namespace {

TEST(WriteRaceLineTest, WritesTheExampleLine) {
  RaceRecord r;
  r.Drive = 3.5L;
  r.Weapons = 2;
  r.Shields = 1.25L;
  r.Cargo = 1;
  r.Population = 1234.5L;
  r.Industry = 987.75L;
  r.Planets = 7;
  r.Relations = 1;
  r.Votes = 12.5L;
  StringOutStream out;
  WriteRaceLine(out, 12, r);
  EXPECT_EQ(out.Text(), "12 3.50 2.00 1.25 1.00 1234.50 987.75 7 W 12.50\r\n");
}

TEST(WriteRaceLineTest, NegativesAndUnknownRelations) {
  RaceRecord r;
  r.Drive = -0.5L;
  r.Planets = -3;
  r.Relations = 255;
  // 1.125 is exact in binary, so this is a true tie, and it must round away from zero to 1.13.
  r.Votes = 1.125L;
  StringOutStream out;
  WriteRaceLine(out, -1, r);
  EXPECT_EQ(out.Text(), "-1 -0.50 0.00 0.00 0.00 0.00 0.00 -3 ? 1.13\r\n");
}

}  // namespace
}  // namespace annals
