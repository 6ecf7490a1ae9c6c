#include "report/word_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace annals {
namespace {

std::vector<std::string> Words(const WordList& list) {
  std::vector<std::string> words;
  for (int k = 1; k <= list.Count(); ++k) {
    words.emplace_back(list.WordAt(k));
  }
  return words;
}

TEST(WordListTest, SplitsAtRunsOfBlanksAndTabs) {
  struct Case {
    std::string line;
    std::vector<std::string> words;
  } cases[] = {
      {"", {}},
      {"   \t  ", {}},
      {"one", {"one"}},
      {"  a  b\tc\t\t d  ", {"a", "b", "c", "d"}},
      {"- - x", {"-", "-", "x"}},  // a lone "-" stays a word
      {"+1.5 -2 $1F", {"+1.5", "-2", "$1F"}},
  };
  for (const Case& c : cases) {
    WordList list(c.line);
    EXPECT_EQ(Words(list), c.words) << "line: " << c.line;
    EXPECT_EQ(list.Line(), c.line);
  }
}

TEST(WordListTest, QuotedNamesAreOneWordWithoutTheirMarks) {
  struct Case {
    std::string line;
    std::vector<std::string> words;
  } cases[] = {
      {"\"Red Giants\" Report", {"Red Giants", "Report"}},
      {"\"-\" 1 2", {"-", "1", "2"}},
      {"\"a  \tb\" x", {"a  \tb", "x"}},  // inner separators as they stand
      {"\" lead\" \"trail \"", {" lead", "trail "}},
      {"\"a \"b\" c", {"a \"b", "c"}},  // the next word ending with a mark
      {"x \"Big Game\" Turn 3", {"x", "Big Game", "Turn", "3"}},
      {"\"\" x", {"", "x"}},
      // An opening mark with no closing one keeps the word as it stands.
      {"\"Red Giants 1", {"\"Red", "Giants", "1"}},
      {"\" x", {"\"", "x"}},
      {"\"a \"b c", {"\"a", "\"b", "c"}},
      {"a\" \"b", {"a\"", "\"b"}},  // marks inside a word are plain
  };
  for (const Case& c : cases) {
    WordList list(c.line);
    EXPECT_EQ(Words(list), c.words) << "line: " << c.line;
    EXPECT_EQ(list.Line(), c.line);
  }
  // A quoted name counts as one word for the positions after it.
  WordList race("\"Red Giants\" 1.5 2 3 4 5 6 7 W 8 *");
  EXPECT_EQ(race.Count(), 11);
  EXPECT_EQ(race.RealAt(2), 1.5L);
  EXPECT_EQ(race.WordAt(9), "W");
}

TEST(WordListTest, WordOutsideTheListIsEmpty) {
  WordList list("a b");
  EXPECT_EQ(list.WordAt(0), "");
  EXPECT_EQ(list.WordAt(-5), "");
  EXPECT_EQ(list.WordAt(3), "");
  EXPECT_EQ(list.WordAt(2), "b");
}

TEST(WordListTest, SplittingAgainForgetsTheOldLine) {
  WordList list("a b c d");
  list.Split("x");
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.WordAt(2), "");
  list.Split("");
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.WordAt(1), "");
}

TEST(WordListTest, WordsAfterTheHundredthAreIgnored) {
  std::string line;
  for (int i = 0; i < 120; ++i)
    line += static_cast<char>('A' + i % 26) + std::string(" ");
  WordList list(line);  // 240 characters, all kept
  ASSERT_EQ(list.Count(), 100);
  EXPECT_EQ(list.WordAt(99), "U");
  EXPECT_EQ(list.WordAt(100), "V");
  EXPECT_EQ(list.WordAt(101), "");
}

TEST(WordListTest, KeepsAtMost255Characters) {
  std::string line(250, 'a');
  line += " bcdefghij";  // the word is cut after its fourth character
  WordList list(line);
  EXPECT_EQ(list.Line().size(), 255u);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.WordAt(2), "bcde");
}

TEST(WordListTest, NumbersFollowTheTextToNumberRule) {
  WordList list("12 $1F -7 1e3 .5 12abc - x 70000");
  EXPECT_EQ(list.IntegerAt(1), 12);
  EXPECT_EQ(list.IntegerAt(2), 31);
  EXPECT_EQ(list.IntegerAt(3), -7);
  EXPECT_EQ(list.IntegerAt(6), 0);
  EXPECT_EQ(list.IntegerAt(7), 0);
  EXPECT_EQ(list.IntegerAt(9), 70000);
  EXPECT_EQ(list.IntegerAt(10), 0);  // no such word
  EXPECT_EQ(list.RealAt(1), 12.0L);
  EXPECT_EQ(list.RealAt(4), 1000.0L);
  EXPECT_EQ(list.RealAt(5), 0.5L);
  EXPECT_EQ(list.RealAt(6), 0.0L);
  EXPECT_EQ(list.RealAt(7), 0.0L);  // the writer's "-" reads as 0
  EXPECT_EQ(list.RealAt(8), 0.0L);
  EXPECT_EQ(list.RealAt(10), 0.0L);
}

}  // namespace
}  // namespace annals
