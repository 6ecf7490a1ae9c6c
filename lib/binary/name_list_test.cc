#include "binary/name_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/fatal.h"
#include "testing/test_util.h"

namespace annals {
namespace {

using test::CatchFatal;

// The numbers a front-to-back search of the list gives, as a reference.
class LinearNames {
 public:
  int Find(const std::string& name) {
    if (name.empty()) return 0;
    for (size_t k = 1; k < names_.size(); ++k) {
      if (names_[k] == name) return static_cast<int>(k);
    }
    names_.push_back(name);
    return static_cast<int>(names_.size() - 1);
  }

 private:
  std::vector<std::string> names_{""};
};

TEST(NameListTest, NumbersNamesInTheOrderFirstSeen) {
  struct Case {
    const char* name;
    int number;
  } cases[] = {
      {"Foo", 1}, {"", 0},     {"Bar", 2}, {"Foo", 1}, {"foo", 3},
      {"Fo", 4},  {"Foo ", 5}, {"Bar", 2}, {"", 0},    {"Baz", 6},
  };
  NameList names;
  for (const Case& c : cases) {
    EXPECT_EQ(names.FindOrAddName(c.name), c.number) << "'" << c.name << "'";
  }
  EXPECT_EQ(names.Count(), 7);
  EXPECT_EQ(names.NameAt(0), "");
  EXPECT_EQ(names.NameAt(1), "Foo");
  EXPECT_EQ(names.NameAt(3), "foo");
  EXPECT_EQ(names.NameAt(5), "Foo ");
  EXPECT_EQ(names.NameAt(6), "Baz");
}

TEST(NameListTest, GivesTheNumbersOfALinearSearch) {
  NameList names;
  LinearNames reference;
  // Names that share prefixes and lengths, with many repeats; short names
  // and long ones (beyond any small-string buffer), so that entries move
  // in memory as the list grows.
  uint32_t seed = 12345;
  for (int i = 0; i < 20000; ++i) {
    seed = seed * 1103515245u + 12345u;
    uint32_t pick = (seed >> 8) % 3000;
    std::string name =
        (pick % 2 ? "Race" : std::string(40, 'x')) + std::to_string(pick);
    if (pick == 0) name.clear();
    ASSERT_EQ(names.FindOrAddName(name), reference.Find(name)) << name;
  }
  for (int k = 1; k < names.Count(); ++k) {
    EXPECT_EQ(names.FindOrAddName(std::string(names.NameAt(k))), k);
  }
}

TEST(NameListTest, NumberOutsideTheListIsError213) {
  NameList names("names.txt");
  names.FindOrAddName("Foo");
  for (int number : {-1, 2, 3, 32767, -32768}) {
    EXPECT_EQ(CatchFatal([&] { names.NameAt(number); }).Code(), kErrRange)
        << number;
  }
  try {
    names.NameAt(2);
    FAIL();
  } catch (const FatalError& e) {
    EXPECT_EQ(e.Line(), "Runtime error 213 at names.txt, name number 2.");
  }
}

TEST(NameListTest, GrowingPastTheLimitIsError214) {
  NameList names;
  for (int k = 1; k < NameList::kMaxEntries; ++k) {
    ASSERT_EQ(names.FindOrAddName("n" + std::to_string(k)), k);
  }
  EXPECT_EQ(names.Count(), NameList::kMaxEntries);
  // A full list still finds what it holds and the empty name.
  EXPECT_EQ(names.FindOrAddName("n16379"), 16379);
  EXPECT_EQ(names.FindOrAddName(""), 0);
  EXPECT_EQ(CatchFatal([&] { names.FindOrAddName("new"); }).Code(),
            kErrOverflow);
  EXPECT_EQ(names.Count(), NameList::kMaxEntries);
}

}  // namespace
}  // namespace annals
