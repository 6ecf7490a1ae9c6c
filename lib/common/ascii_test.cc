#include "common/ascii.h"

#include <gtest/gtest.h>

#include <clocale>

namespace annals {
namespace {

// Only ASCII letters fold, in any locale: a byte of a code page (Latin-1
// "ä" 0xE4 against "Ä" 0xC4) or of UTF-8 stays as it is.
TEST(Ascii, OnlyAsciiLettersFold) {
  const char* locale = std::setlocale(LC_CTYPE, "C.UTF-8");
  EXPECT_TRUE(EqualsIgnoringCase("Races.Dbf", "RACES.DBF"));
  EXPECT_FALSE(EqualsIgnoringCase("races.dbf", "races.dbx"));
  EXPECT_FALSE(EqualsIgnoringCase("races", "races.dbf"));
  EXPECT_FALSE(EqualsIgnoringCase("\xE4", "\xC4"));
  EXPECT_FALSE(EqualsIgnoringCase("\xC3\xA4", "\xC3\x84"));
  EXPECT_EQ(AsciiUpper("turn\xE4z{"), "TURN\xE4Z{");
  if (locale != nullptr) std::setlocale(LC_CTYPE, "C");
}

}  // namespace
}  // namespace annals
