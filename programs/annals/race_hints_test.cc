/*
 * Checks the order in which RaceHints offers names and the edit counts behind it.
 */
#include "annals/race_hints.h"

#include <gtest/gtest.h>

namespace annals {
namespace {

TEST(RaceHints, OtherCaseFirstThenFewestEditsThenFirstMet) {
  RaceHints hints;
  for (const char* name : {"Vulcans", "Terrans", "Zorgons", "TERRAN",
                           "Red Giants", "Terrans", "Tarrans", "terran"}) {
    hints.Learn(name);
  }
  EXPECT_EQ(hints.Count(), 7u);  // each name once
  using List = std::vector<std::string>;
  // TERRAN and terran both have no edits and come in the order learned; Terrans has one and beats
  // Tarrans with two.
  EXPECT_EQ(hints.Closest("Terran", 3), (List{"TERRAN", "terran", "Terrans"}));
  EXPECT_EQ(hints.Closest("Red Giant", 1), (List{"Red Giants"}));
  // A count beyond the list gives the whole list.
  EXPECT_EQ(hints.Closest("x", 10).size(), 7u);
  EXPECT_TRUE(RaceHints().Closest("x", 3).empty());
}

TEST(RaceHints, EditDistanceIgnoresLetterCase) {
  EXPECT_EQ(EditDistance("", ""), 0u);
  EXPECT_EQ(EditDistance("abc", ""), 3u);
  EXPECT_EQ(EditDistance("kitten", "sitting"), 3u);
  EXPECT_EQ(EditDistance("Terrans", "tERRANS"), 0u);
  EXPECT_EQ(EditDistance("Blue Nomads", "Nomads"), 5u);
}

}  // namespace
}  // namespace annals
