#include "common/message_text.h"

#include <gtest/gtest.h>

#include <string>

namespace annals {
namespace {

TEST(MessageText, EscapesWhatATerminalWouldActOn) {
  struct Case {
    std::string input;
    std::string quoted;
  } cases[] = {
      {"", "\"\""},
      {"Red Giants", "\"Red Giants\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\t\r\n", "\"\\t\\r\\n\""},
      {"\x1b[2Jgone", "\"\\x1B[2Jgone\""},  // a terminal's clear screen
      {std::string("\0\x7f", 2), "\"\\x00\\x7F\""},
      {"Gr\xc3\xbc\xc3\x9f"
       "e",
       "\"Gr\xc3\xbc\xc3\x9f"
       "e\""},                                  // UTF-8 kept
      {"\xfc\xe9", "\"\\xFC\\xE9\""},           // Latin-1 bytes are not UTF-8
      {"\xc3", "\"\\xC3\""},                    // cut short
      {"\xed\xa0\x80", "\"\\xED\\xA0\\x80\""},  // a surrogate
      {"\xe0\x80\xaf", "\"\\xE0\\x80\\xAF\""},  // overlong
      // C1 controls and bidirectional marks, which would act on the
      // terminal or turn the line around; their neighbours are kept.
      {"a\u009bb\u0080\u009f\u00a0", "\"a\\u009Bb\\u0080\\u009F\u00a0\""},
      {"Evil\u202eEmpire", "\"Evil\\u202EEmpire\""},
      {"\u200d\u200e\u200f\u2029\u202a\u202f",
       "\"\u200d\\u200E\\u200F\u2029\\u202A\u202f\""},
      {"\u2065\u2066\u2069\u206a", "\"\u2065\\u2066\\u2069\u206a\""},
      {"\x9b[2J", "\"\\x9B[2J\""},  // the lone byte: not UTF-8
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QuotedInput(c.input), c.quoted) << c.input;
  }
  // A whole line escapes the same characters, and keeps its quotation
  // marks and backslashes.
  EXPECT_EQ(EscapedLine("\"a\\b\"\u202e\x1b\u009b.his"),
            "\"a\\b\"\\u202E\\x1B\\u009B.his");
}

TEST(MessageText, LongInputIsCutShort) {
  std::string line(kMaxQuotedCharacters, 'x');
  EXPECT_EQ(EscapedInput(line), line);
  EXPECT_EQ(EscapedInput(line + "y"), line + "...");
  // Characters are counted, not bytes: a character is never split.
  std::string wide;
  for (size_t i = 0; i < kMaxQuotedCharacters + 5; ++i) wide += "\xc3\xa9";
  EXPECT_EQ(EscapedInput(wide),
            wide.substr(0, 2 * kMaxQuotedCharacters) + "...");
  EXPECT_EQ(EscapedInput(std::string(1000000, '\x01')).size(),
            4 * kMaxQuotedCharacters + 3);
}

TEST(ShellWord, QuotesWhatAShellWouldSplitOrExpand) {
  struct Case {
    std::string name, word;
  } cases[] = {
      {"Terrans", "Terrans"},
      {"Red Giants", "'Red Giants'"},
      {"O'Neil", "'O'\\''Neil'"},
      {"Dollar$", "'Dollar$'"},
      {"a*b", "'a*b'"},
      {"", "''"},
      {"Терране", "Терране"},
      {"Tab\there", "$'Tab\\x09here'"},
      {"ctl\x01'x\\", "$'ctl\\x01\\'x\\\\'"},
      {"K-9.5_x", "K-9.5_x"},
      {"Red\u00a0Giants", "'Red\u00a0Giants'"},
      {"Evil\u202eEmpire", "$'Evil\\xe2\\x80\\xaeEmpire'"},
      {"CSI\u009b2J", "$'CSI\\xc2\\x9b2J'"},
      {"O'\u2066", "$'O\\'\\xe2\\x81\\xa6'"},
      {"\u2068Sky Lords\u2069", "$'\\xe2\\x81\\xa8Sky Lords\\xe2\\x81\\xa9'"},
      {"\u00e9\u202f", "\u00e9\u202f"},  // a narrow no-break space is none
  };
  for (const Case& c : cases) EXPECT_EQ(ShellWord(c.name), c.word) << c.name;
}

}  // namespace
}  // namespace annals
