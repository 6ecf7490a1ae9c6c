/*
 * Checks that a head line is built from a name, recognized, and taken apart again, with one table
 * of lines driving both reading functions.
 */
#include "records/race_listing.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace annals {
namespace {

TEST(RaceListingTest, TheFirstLineNamesTheRace) {
  EXPECT_EQ(ListingHeadLine("Red Giants"), "Race Red Giants History");
  struct Case {
    std::string line;
    std::optional<std::string> name;  // nullopt: no first line
  } cases[] = {
      {"Race Red Giants History", "Red Giants"},
      {"Race  History", ""},  // a race without a name
      {"Race Race History History", "Race History"},
      {"Race History", std::nullopt},  // the two words overlap
      {"race Red History", std::nullopt},
      {"Race Red History ", std::nullopt},
      {"Race Red", std::nullopt},
      {"", std::nullopt},
  };
  // "Race History" has 12 characters, one below the 5 + 8 needed; without that length test,
  // ListingHeadName's subtraction would wrap.
  for (const Case& c : cases) {
    ASSERT_EQ(IsListingHeadLine(c.line), c.name.has_value()) << c.line;
    if (c.name) {
      EXPECT_EQ(ListingHeadName(c.line), *c.name) << c.line;
    }
  }
}

}  // namespace
}  // namespace annals
