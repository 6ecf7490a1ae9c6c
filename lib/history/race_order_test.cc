/*
 * Checks the numbers RaceOrder gives when titles, turns and names come in the order a history
 * holds them. Names lists the races by number, so one comparison shows both their order and that
 * no extra race was made. The last test goes through a NameDecoder, where different bytes must
 * lead to one race.
 */
#include "history/race_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace annals {
namespace {

std::vector<std::string> Names(const RaceOrder& order) {
  std::vector<std::string> names;
  for (size_t i = 0; i < order.size(); ++i) names.push_back(order.Name(i));
  return names;
}

TEST(RaceOrderTest, ThePlayersRaceFirstThenTheOthersAsFirstNamed) {
  RaceOrder order;
  order.Title("Zeta");
  order.Turn();
  EXPECT_EQ(order.Number("Alpha"), 1u);  // a planet's owner
  EXPECT_EQ(order.Number("Beta"), 2u);
  EXPECT_EQ(order.Number("Zeta"), 0u);  // the player's own record
  EXPECT_EQ(order.Number("Alpha"), 1u);
  EXPECT_EQ(Names(order), (std::vector<std::string>{"Zeta", "Alpha", "Beta"}));
  EXPECT_EQ(order.Find("Beta"), 2u);
  EXPECT_EQ(order.Find("Gamma"), std::nullopt);
}

TEST(RaceOrderTest, OnlyTheTitlesBeforeTheFirstTurnCount) {
  RaceOrder order;
  order.Title("");  // a title without a race numbers none
  EXPECT_EQ(order.size(), 0u);
  EXPECT_TRUE(order.TitleCounts());
  order.Title("Zeta");
  order.Title("Zeta");
  order.Turn();
  EXPECT_FALSE(order.TitleCounts());
  order.Title("Omega");  // a later turn's title
  // Alpha gets number 1, right after Zeta, because Omega came after Turn and was passed over.
  order.Number("Alpha");
  EXPECT_EQ(Names(order), (std::vector<std::string>{"Zeta", "Alpha"}));
}

TEST(RaceOrderTest, BytesThatReadAsTheSameTextAreOneRace) {
  NameDecoder names;  // UTF-8 where valid, otherwise CP437
  RaceOrder order;
  order.Title(
      "\x8E"
      "lf",
      names);  // CP437
  order.Turn();
  // 0x8E is the CP437 byte for the letter that UTF-8 writes as C3 84, so both decode to one text.
  EXPECT_EQ(order.Number("\xC3\x84lf", names), 0u);  // UTF-8
  EXPECT_EQ(order.Number("Orc", names), 1u);
  // These bytes were kept at the title, so by_bytes_ answers without decoding.
  EXPECT_EQ(order.Number("\x8E"
                         "lf",
                         names),
            0u);
  EXPECT_EQ(Names(order), (std::vector<std::string>{"\xC3\x84lf", "Orc"}));
  EXPECT_EQ(order.Find("\xC3\x84lf"), 0u);
}

}  // namespace
}  // namespace annals
