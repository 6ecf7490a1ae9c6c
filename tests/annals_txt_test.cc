// End-to-end tests of `annals /Ftxt`: turn report text read from a file or
// from standard input. The texts are written here by hand in the layout of
// the suite's reports, with other text around them.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "testing/test_util.h"

namespace annals {
namespace {

using test::Crlf;
using test::ProgramPath;
using test::RunBinary;
using test::RunOptions;
using test::RunResult;
using test::ScratchDir;
using test::WriteFile;

// The header, the lines and the closing empty line of a listing.
std::string Listing(const std::vector<std::string>& lines,
                    std::string_view name = "Foo") {
  return test::ListingOf(name, lines);
}

// `text` with every "\n" replaced by `eol`.
std::string WithLineEnds(std::string_view text, std::string_view eol) {
  // Expects text with bare "\n" ends, because a "\r" already in it would be kept and doubled when
  // `eol` is "\r\n".
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += eol;
    } else {
      out += c;
    }
  }
  return out;
}

// The text opens with "\n", so the title starts a line of its own even after text that lacks a
// line end. The turn is the eighth word when the race name is one word: Foo, Report, for, Galaxy,
// PLUS, Game, Turn, 3. A race name with a blank must be passed with its quotation marks, as they
// are not added here.
std::string Title(int turn, std::string_view race = "Foo") {
  return "\n" + std::string(race) + " Report for Galaxy PLUS Game Turn " +
         std::to_string(turn) + "\n";
}

// The empty line at the end closes the table. Report() goes on with "Foo Planets" and a planet
// line that starts with Foo, and both would be taken for race lines if the table were still open.
// Bar and Red Giants are there so that a listing of Foo has lines to pass over.
constexpr char kTable[] =
    "\nStatus of Players\n\nN D W S C P I # R V\n"
    "Bar 1 1 1 1 1 1 1 P 1\n"
    "Foo 1.5 2 0 1.25 1000 812.5 3 W 2.75\n"
    "\"Red Giants\" 1 2 3 4 5 6 7 - 8\n"
    "\n";
// Foo's line of kTable as listed for `turn`.
std::string FooLine(int turn) {
  // Must change together with the Foo line in kTable: the listing prints two decimals, so 1.5
  // becomes 1.50 and 812.5 becomes 812.50, while the planet count 3 stays whole and the relation W
  // is copied.
  return std::to_string(turn) + " 1.50 2.00 0.00 1.25 1000.00 812.50 3 W 2.75";
}

// A short report: title, players, one planet section.
std::string Report(int turn) {
  return Title(turn) + kTable +
         "Foo Planets\n\n# X Y N S P I R P $ M C\n"
         "Foo 1 2 3 4 5 6 7 8 9 10 11\n";  // a planet named Foo is no race
}

class AnnalsTxtTest : public testing::Test {
 protected:
  // Writes `text` just as given, so the caller chooses the line ends. The run starts in the
  // scratch directory, which lets the relative name turns.txt find the file. Calls within one test
  // use the same file name, one after the other.
  RunResult RunOnFile(const std::string& text,
                      std::vector<std::string> args = {"Foo"}) {
    WriteFile(dir_.File("turns.txt"), text);
    // The switches go before the caller's words: {"Foo", "2", "3"} runs as /Ftxt /Iturns.txt Foo 2
    // 3.
    args.insert(args.begin(), {"/Ftxt", "/Iturns.txt"});
    RunOptions options;
    options.cwd = dir_.Path();
    return RunBinary("annals", args, options);
  }
  ScratchDir dir_;
};

TEST_F(AnnalsTxtTest, ListsEachTableUnderItsTurnWithAnyLineEnds) {
  // The line "Foo said hello" stands before any title or table and starts with the race's name, so
  // it shows that only lines inside a table are listed.
  std::string text = "Mail header\nFoo said hello\n" + Report(3) + Report(5) +
                     "trailing words\n";
  for (std::string_view eol : {"\r\n", "\n", "\r"}) {
    RunResult r = RunOnFile(WithLineEnds(text, eol));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, Listing({FooLine(3), FooLine(5)}))
        << "line end "
        << (eol.size() == 2 ? "CR LF"
            : eol == "\n"   ? "LF"
                            : "CR");
  }
}

TEST_F(AnnalsTxtTest, ScanCases) {
  const std::string title3 = Title(3);
  // One row per text: `args` holds the race name and, where wanted, the first and last turn;
  // `lines` holds the expected race lines without header and closing line, so an empty list still
  // expects those. In the case of the unclosed mark, "Big and Game count as two words, which puts
  // Turn eighth instead of seventh; the line is then no title and the table after it stays under
  // turn 3.
  const struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> args;
    std::vector<std::string> lines;
  } cases[] = {
      {"a title with a quoted race name",
       Title(3) + kTable +
           "\n\"Red Giants\" Report for Galaxy PLUS Game Turn 7\n" + kTable,
       {"Foo"},
       {FooLine(3), FooLine(7)}},
      {"a title with a quoted game name",
       Title(3) + "\nFoo Report for Galaxy PLUS \"Big Game\" Turn 9\n" + kTable,
       {"Foo"},
       {FooLine(9)}},
      {"a quoted name of one word, and \"-\"",
       "\"Me\" Report for Galaxy PLUS \"-\" Turn 5\n" + std::string(kTable),
       {"Foo"},
       {FooLine(5)}},
      {"a game name whose opening mark is never closed shifts the words",
       Title(3) + "\nFoo Report for Galaxy PLUS \"Big Game Turn 9\n" + kTable,
       {"Foo"},
       {FooLine(3)}},
      {"words after the turn are not looked at",
       "Me Report for Galaxy PLUS G Turn 4 and more\n" + std::string(kTable),
       {"Foo"},
       {FooLine(4)}},
      {"a turn that is not a number reads as 0",
       "Me Report for Galaxy PLUS G Turn four\n" + std::string(kTable),
       {"Foo"},
       {FooLine(0)}},
      {"the column line right after the table title",
       title3 + "Status of Players\nN D W S C P I # R V\n"
                "Foo 1.5 2 0 1.25 1000 812.5 3 W 2.75\n",
       {"Foo"},
       {FooLine(3)}},
      {"the first line after the title is passed over whatever it holds",
       title3 + "Status of Players\n\n\nFoo 1 1 1 1 1 1 1 P 1\n"
                "Foo 1.5 2 0 1.25 1000 812.5 3 W 2.75\n",
       {"Foo"},
       {FooLine(3)}},
      {"a line of blanks does not end a table",
       title3 + "Status of Players\n\nN D W S C P I # R V\n"
                "Foo 1.5 2 0 1.25 1000 812.5 3 W 2.75\n \t \n"
                "Foo 1.5 2 0 1.25 1000 812.5 3 W 2.75\n\n"
                "Foo 9 9 9 9 9 9 9 P 9\n",
       {"Foo"},
       {FooLine(3), FooLine(3)}},
      {"names match in their letter case only",
       title3 + "Status of Players\n\nN\nfoo 1 1 1 1 1 1 1 P 1\n"
                "FOO 1 1 1 1 1 1 1 P 1\nFoo 1 1 1 1 1 1 1 P 1\n",
       {"Foo"},
       {"3 1.00 1.00 1.00 1.00 1.00 1.00 1 P 1.00"}},
      {"the writer's \"-\" reads as 0, and as the relation \"-\"",
       title3 + "Status of Players\n\nN\nFoo - - - - - - - - - *\n",
       {"Foo"},
       {"3 0.00 0.00 0.00 0.00 0.00 0.00 0 - 0.00"}},
      {"a short race line: missing words are 0, the relation unknown",
       title3 + "Status of Players\n\nN\nFoo 7\n",
       {"Foo"},
       {"3 7.00 0.00 0.00 0.00 0.00 0.00 0 ? 0.00"}},
      {"two reports of one turn list the race twice",
       Report(3) + Report(3),
       {"Foo"},
       {FooLine(3), FooLine(3)}},
      {"no title line lists nothing",
       std::string(kTable) + kTable,
       {"Foo"},
       {}},
      {"tables outside the range are passed over",
       Report(1) + Report(2) + Report(3) + Report(4),
       {"Foo", "2", "3"},
       {FooLine(2), FooLine(3)}},
      {"lines of a table outside the range are examined like any other",
       Title(1) + "Status of Players\n\nN\n" + Title(2) + kTable,
       {"Foo", "2"},
       {FooLine(2)}},
      {"the text ends inside a table",
       title3 + "Status of Players\n\nN\nFoo 1.5 2 0 1.25 1000 812.5 3 W 2.75",
       {"Foo"},
       {FooLine(3)}},
      {"the text ends before the column line",
       title3 + "Status of Players\n\n\n",
       {"Foo"},
       {}},
      {"byte 26 ends the text",
       Report(3) + "\x1A" + Report(4),
       {"Foo"},
       {FooLine(3)}},
      {"a race line longer than 255 characters",
       title3 + "Status of Players\n\nN\nFoo 1 1 1 1 1 1 1 P 1 " +
           std::string(400, 'x') + "\n",
       {"Foo"},
       {"3 1.00 1.00 1.00 1.00 1.00 1.00 1 P 1.00"}},
      {"a word beyond the 255th character is cut off",
       title3 + "Status of Players\n\nN\n" + std::string(300, ' ') + "Foo\n",
       {"Foo"},
       {}},
  };
  // EXPECT rather than ASSERT lets the remaining cases run after a failure, and `what` tells which
  // one failed.
  for (const Case& c : cases) {
    RunResult r = RunOnFile(Crlf(c.text), c.args);
    EXPECT_EQ(r.exit_code, 0) << c.what;
    EXPECT_EQ(r.out, Listing(c.lines)) << c.what;
  }
}

TEST_F(AnnalsTxtTest, RaceNameInQuotationMarks) {
  // The writer quotes a name with a blank; it reads back without the marks.
  RunResult r = RunOnFile(Crlf(Report(3)), {"Red Giants"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, Listing({"3 1.00 2.00 3.00 4.00 5.00 6.00 7 - 8.00"},
                           "Red Giants"));
  // A part of the quoted name is no name of the table.
  r = RunOnFile(Crlf(Report(3)), {"\"Red"});
  // The whole quoted name is one word, Red Giants, so it never equals the first half with its
  // mark.
  EXPECT_EQ(r.out, Listing({}, "\"Red"));
  // An opening mark with no closing one: the word as it stands.
  r = RunOnFile(Crlf(Title(4) + "\nStatus of Players\n\nN\n"
                                "\"Red 1 2 3 4 5 6 7 P 8\n"),
                {"\"Red"});
  // The unclosed mark takes in nothing beyond its own word: the numbers after it still land in
  // their columns, and the mark itself belongs to the name.
  EXPECT_EQ(r.out,
            Listing({"4 1.00 2.00 3.00 4.00 5.00 6.00 7 P 8.00"}, "\"Red"));
}

TEST_F(AnnalsTxtTest, StandardInputEndsAtByte26OrAtItsEnd) {
  RunOptions options;
  // Without an /I switch the text comes from standard input. Turn 4 stands behind the byte 26 and
  // must not be listed.
  options.input = Crlf(Report(3)) + "\x1A" + Crlf(Report(4));
  RunResult r = RunBinary("annals", {"/Ftxt", "Foo"}, options);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, Listing({FooLine(3)}));

  // The same two reports without the byte 26: now the end of the input stops the scan, and both
  // turns appear.
  options.input = Crlf(Report(3) + Report(4));
  r = RunBinary("annals", {"/Ftxt", "Foo"}, options);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, Listing({FooLine(3), FooLine(4)}));

  // The input stops where the column line is still awaited; the program must finish with an empty
  // listing instead of waiting for more.
  options.input = Crlf(Title(8) + "\nStatus of Players\n\n");
  r = RunBinary("annals", {"/Ftxt", "Foo"}, options);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, Listing({}));
}

TEST_F(AnnalsTxtTest, StandardInputFromAPipe) {
  // A pipe cannot be positioned; its end (or a 26) must end the scan.
  WriteFile(dir_.File("in.txt"), Report(6) + "\x1A" + Report(7));
  // Single quotes keep blanks in the paths from splitting the command; a path with a single quote
  // in it would break it.
  std::string command = "cat '" + dir_.File("in.txt") + "' | '" +
                        ProgramPath("annals") + "' /Ftxt Foo";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[4096];
  size_t n;
  // Reads until the end of the output before pclose, since a program still writing to a closed
  // pipe could be stopped by a signal.
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    out.append(buffer, n);
  }
  // The shell reports the status of the last command of the pipeline, annals, so a failing cat
  // would show only in the listing.
  int status = ::pclose(pipe);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, Listing({FooLine(6)}));
}

TEST_F(AnnalsTxtTest, FormatWordAndPathAreCaseBlind) {
  // The name on disk differs in case from the one given to /I, so on a case-sensitive file system
  // the listing appears only if the program searches for the name without regard to case.
  WriteFile(dir_.File("Turns.TXT"), Report(3));
  RunOptions options;
  options.cwd = dir_.Path();
  RunResult r = RunBinary("annals", {"/fTxT", "/Iturns.txt", "Foo"}, options);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, Listing({FooLine(3)}));
}

TEST_F(AnnalsTxtTest, MissingFileIsRunError2AfterTheHeader) {
  RunOptions options;
  options.cwd = dir_.Path();
  RunResult r = RunBinary("annals", {"/Ftxt", "/Inone.txt", "Foo"}, options);
  EXPECT_EQ(r.exit_code, 2);
  // The header is already out when opening fails, and the error line takes the place of the
  // closing empty line. The path is shown without its /I.
  EXPECT_EQ(r.out, Crlf("Race Foo History\n\nT D W S C P I # R V\n"
                        "Runtime error 002 at none.txt.\n"));
}

TEST_F(AnnalsTxtTest, UnreadableFileIsRunError5) {
  WriteFile(dir_.File("turns.txt"), Report(3));
  // Mode 0600 still lets the owner and root read, so the error depends on `unprivileged` below as
  // well. If the mode could not be set, the run would prove nothing, hence ASSERT.
  ASSERT_EQ(::chmod(dir_.File("turns.txt").c_str(), 0600), 0);
  RunOptions options;
  options.cwd = dir_.Path();
  options.unprivileged = true;
  RunResult r = RunBinary(
      "annals", {"/Ftxt", "/I" + dir_.File("turns.txt"), "Foo"}, options);
  EXPECT_EQ(r.exit_code, 5) << r.out;
}

}  // namespace
}  // namespace annals
