/*
 * Checks the line reader on real files: each case writes its bytes to a scratch file, reads it to
 * the end and compares the lines, how each ended and whether a ^Z ended the text. A table covers
 * short inputs; a second test covers lines of many thousand bytes.
 */
#include "common/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/test_util.h"

namespace annals {
namespace {

using test::ScratchDir;
using test::WriteFile;

// A line as read, with its end: "crlf", "cut", or "" for any other.
struct Read {
  std::string text;
  std::string how;
  bool operator==(const Read&) const = default;
};

std::vector<Read> ReadAll(const std::string& bytes, size_t max_length,
                          bool ends_at_ctrl_z, bool* saw_ctrl_z = nullptr) {
  ScratchDir dir;
  WriteFile(dir.File("t.txt"), bytes);
  InFile in;
  in.Open(dir.File("t.txt"));
  LineReader lines(in, max_length, ends_at_ctrl_z);
  std::vector<Read> read;
  std::string line;
  while (lines.Next(line)) {
    // A cut is reported before the line end, so a cut line that ended with CR LF reads "cut" and
    // its end goes unchecked.
    read.push_back({line, lines.WasCut()        ? "cut"
                          : lines.EndedByCrLf() ? "crlf"
                                                : ""});
  }
  if (saw_ctrl_z != nullptr) *saw_ctrl_z = lines.SawCtrlZ();
  EXPECT_FALSE(lines.Next(line));  // and stays at the end
  return read;
}

TEST(LineReader, EndsCutsAndTheEndOfText) {
  struct Case {
    const char* what;
    std::string bytes;
    bool ends_at_ctrl_z;
    std::vector<Read> lines;
    bool saw_ctrl_z;
  };
  const Case cases[] = {
      {"every kind of line end",
       "a\r\nb\nc\rd",
       true,
       {{"a", "crlf"}, {"b", ""}, {"c", ""}, {"d", ""}},
       false},
      {"empty lines count, an empty last line does not",
       "\r\n\n\r\nx\r\n",
       true,
       {{"", "crlf"}, {"", ""}, {"", "crlf"}, {"x", "crlf"}},
       false},
      {"CR CR: an empty line between",
       "a\r\rb",
       true,
       {{"a", ""}, {"", ""}, {"b", ""}},
       false},
      {"^Z ends the text inside a line",
       "a\r\nbc\x1Arest\r\n",
       true,
       {{"a", "crlf"}, {"bc", ""}},
       true},
      {"^Z at a line start gives no line",
       "a\r\n\x1A\r\nb",
       true,
       {{"a", "crlf"}},
       true},
      {"CR before ^Z", "a\r\x1A", true, {{"a", ""}}, true},
      {"^Z as text where it ends nothing",
       "a\x1A"
       "b\r\n",
       false,
       {{"a\x1A"
         "b",
         "crlf"}},
       false},
      {"cut past the length kept",
       "abcdef\r\nabc\r\n",
       true,
       {{"abcd", "cut"}, {"abc", "crlf"}},
       false},
      {"nothing", "", true, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool saw_ctrl_z = false;
    // Each case keeps 4 characters, so "abcdef" comes back as "abcd" and is cut, while "abc" stays
    // whole.
    EXPECT_EQ(ReadAll(c.bytes, 4, c.ends_at_ctrl_z, &saw_ctrl_z), c.lines);
    EXPECT_EQ(saw_ctrl_z, c.saw_ctrl_z);
  }
}

// Lines longer than the read buffer, and line ends on either side of its
// edge.
TEST(LineReader, LinesAcrossTheReadBuffer) {
  const std::string long_line(300000, 'x');
  EXPECT_EQ(ReadAll(long_line + "\r\nend", 255, true),
            (std::vector<Read>{{std::string(255, 'x'), "cut"}, {"end", ""}}));
  // A line of exactly the length kept is not cut: the limit itself still fits.
  EXPECT_EQ(ReadAll(long_line + "\r\n", long_line.size(), true),
            (std::vector<Read>{{long_line, "crlf"}}));
  // The lengths run past 65536 one byte at a time. At 65535 the CR is the last byte before that
  // offset and the LF the first byte from it on, so the pair must be joined across it.
  for (size_t length = 65530; length < 65540; ++length) {
    SCOPED_TRACE(length);
    const std::string line(length, 'y');
    EXPECT_EQ(ReadAll(line + "\r\nz", 1 << 20, true),
              (std::vector<Read>{{line, "crlf"}, {"z", ""}}));
  }
}

}  // namespace
}  // namespace annals
