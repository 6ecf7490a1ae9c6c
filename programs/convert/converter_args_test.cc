/*
 * Checks ReadConverterArguments from both sides: ordinary arguments must give the two names and
 * print nothing, while a help switch must give no names and print the banner and the usage line.
 * Each case writes to a stream of its own, so its output can be compared whole.
 */
#include "convert/converter_args.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace annals {
namespace {

constexpr std::string_view kUsage = "Usage: COMM2TBL [<gch_name> [<dbf_dir>]]";

// An empty source or target is the expected result for an argument that is absent, empty or "-".
struct ArgsCase {
  std::vector<std::string> args;
  std::string source;
  std::string target;
};

TEST(ReadConverterArgumentsTest, TakesTwoPositionalArguments) {
  // An empty first argument still holds its place, so in the last case "x" is the target and not
  // the source.
  const ArgsCase cases[] = {
      {{}, "", ""},
      {{"old.his"}, "old.his", ""},
      {{"old.his", "c:\\games\\"}, "old.his", "c:\\games\\"},
      {{"-", "c:\\games\\"}, "", "c:\\games\\"},
      {{"old.his", "-"}, "old.his", ""},
      {{"-", "-"}, "", ""},
      {{"a", "b", "c", "/x"}, "a", "b"},  // surplus arguments are ignored
      // Only the exact switches are help: these are ordinary names.
      {{"/help", "-h"}, "/help", "-h"},
      {{"/?x", "--"}, "/?x", "--"},
      {{"", "x"}, "", "x"},
  };
  for (const ArgsCase& c : cases) {
    StringOutStream out;
    auto result = ReadConverterArguments(c.args, "COMM2TBL", kUsage, out);
    // Has to be an ASSERT, since the lines below read through the optional, which must hold a
    // value.
    ASSERT_TRUE(result.has_value()) << testing::PrintToString(c.args);
    EXPECT_EQ(result->source, c.source) << testing::PrintToString(c.args);
    EXPECT_EQ(result->target, c.target) << testing::PrintToString(c.args);
    EXPECT_EQ(out.Text(), "");
  }
}

TEST(ReadConverterArgumentsTest, HelpSwitchAnywhereWins) {
  const std::vector<std::vector<std::string>> cases = {
      {"/?"},
      {"/h"},
      {"/H"},
      {"--help"},
      {"old.his", "/h"},
      {"a", "b", "c", "/?"},  // also after the ignored arguments
      {"-", "--help", "x"},
  };
  for (const auto& args : cases) {
    StringOutStream out;
    auto result = ReadConverterArguments(args, "COMM2TBL", kUsage, out);
    EXPECT_FALSE(result.has_value()) << testing::PrintToString(args);
    // The exact text also fixes the order, banner before usage, and the CR LF after each line.
    EXPECT_EQ(out.Text(),
              "COMM2TBL  Version 1.00  Galaxy PLUS history tools\r\n"
              "Usage: COMM2TBL [<gch_name> [<dbf_dir>]]\r\n")
        << testing::PrintToString(args);
  }
}

TEST(ReadConverterArgumentsTest, LongNamesAreKeptWhole) {
  // 300 characters are more than a length kept in one byte could count, so a name cut at 255 would
  // fail here.
  std::string long_name(300, 'a');
  StringOutStream out;
  std::vector<std::string> args = {long_name};
  auto result = ReadConverterArguments(args, "TBL2COMM", "Usage: x", out);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->source, long_name);
}

}  // namespace
}  // namespace annals
