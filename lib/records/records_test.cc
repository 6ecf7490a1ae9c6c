/*
 * Checks relation codes in both directions, and how ShortString cuts, replaces and clears its
 * text.
 */
#include "records/records.h"

#include <gtest/gtest.h>

namespace annals {
namespace {

TEST(RelationCodeTest, IsThePositionInTheLetterTable) {
  // The whole text must occur in "PW-": "W-" is found at 1, while "-P" has known letters in an
  // order that is not there.
  struct Case {
    const char* text;
    int code;
  } cases[] = {{"P", 0},   {"W", 1},   {"-", 2},   {"PW", 0},
               {"W-", 1},  {"", 255},  {" ", 255}, {"p", 255},
               {"X", 255}, {"PW-", 0}, {"-P", 255}};
  for (const Case& c : cases) {
    EXPECT_EQ(RelationCode(c.text), c.code) << '"' << c.text << '"';
  }
}

TEST(RelationLetterTest, UnknownCodesShowAQuestionMark) {
  EXPECT_EQ(RelationLetter(0), 'P');
  EXPECT_EQ(RelationLetter(1), 'W');
  EXPECT_EQ(RelationLetter(2), '-');
  EXPECT_EQ(RelationLetter(3), '?');
  // The code RelationCode gives an unknown text, so such a text is written as "?".
  EXPECT_EQ(RelationLetter(255), '?');
}

TEST(ShortStringTest, KeepsAtMost255Characters) {
  // The length is one byte: uncut, 300 would be stored as 44.
  ShortString s(std::string(300, 'a'));
  EXPECT_EQ(s.size(), 255u);
  s = "Red Giants";
  EXPECT_EQ(s.View(), "Red Giants");
  EXPECT_TRUE(s == "Red Giants");
}

TEST(ShortStringTest, EmptyViewWithoutDataClears) {
  // A default view has no data pointer; the sanitizer run checks that no
  // copy is made from it.
  ShortString s("Zog");
  s.Assign(std::string_view());
  EXPECT_TRUE(s.empty());
}

}  // namespace
}  // namespace annals
