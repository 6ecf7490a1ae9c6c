// Many sources read as one history: a generated game's turn reports, one
// file a turn, shuffled and given as a folder, as files, through a pipe
// on standard input and through process substitution, in e-mail (message
// files, an mbox, a Maildir; quoted-printable and base64) read as the
// game's Communicator file; the Communicator file merged with the tables
// of the same game gives the Communicator file's history in either order;
// a turn a source holds twice is read once, the later copy; two games are
// refused; --player; the form a folder of several forms is read as.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "testing/mail_bytes.h"
#include "testing/test_util.h"

namespace annals {
namespace {

using test::ReadFile;
using test::RunBinary;
using test::RunResult;
using test::RunShell;
using test::WriteFile;

constexpr const char* kTables[] = {"races", "planets", "shiptypes"};

class ManySources : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new test::ScratchDir;
    ASSERT_EQ(RunBinary("gengame",
                        {"--quiet", "--reports", File("rep"), File("game")})
                  .exit_code,
              0);
    ASSERT_EQ(::mkdir(File("t").c_str(), 0755), 0);
    ASSERT_EQ(
        RunBinary("comm2tbl", {File("game/gcomm.his"), File("t/")}).exit_code,
        0);
    ASSERT_EQ(RunBinary("tbl2view", {File("t/"), File("gv.his")}).exit_code, 0);
    reports_ = new std::vector<std::string>(test::ListDir(File("rep")));
    ASSERT_EQ(reports_->size(), 12u);
    shuffled_ = new std::vector<std::string>(*reports_);
    std::mt19937 random(25);
    std::shuffle(shuffled_->begin(), shuffled_->end(), random);
    ASSERT_NE(*shuffled_, *reports_);
  }
  static void TearDownTestSuite() {
    delete shuffled_;
    delete reports_;
    delete dir_;
  }
  static std::string File(std::string_view name) { return dir_->File(name); }

  // The shuffled report files as operands.
  static std::vector<std::string> ShuffledFiles() {
    std::vector<std::string> files;
    for (const std::string& name : *shuffled_)
      files.push_back(File("rep/" + name));
    return files;
  }

  // Every number of a table at two decimals.
  static std::string AtTwoDecimals(const std::string& rows) {
    static const std::regex kNumber(R"((^|,)(-?[0-9]+\.[0-9]+)(?=,|\n))",
                                    std::regex::multiline);
    std::string out;
    std::sregex_iterator it(rows.begin(), rows.end(), kNumber), end;
    size_t at = 0;
    for (; it != end; ++it) {
      out.append(rows, at, it->position(2) - at);
      char text[64];
      std::snprintf(text, sizeof text, "%.2f", std::stod(it->str(2)));
      std::string two = text;
      while (two.back() == '0') two.pop_back();
      if (two.back() == '.') two.pop_back();
      out += two;
      at = it->position(2) + it->length(2);
    }
    out.append(rows, at);
    return out;
  }

  // The three tables annexport writes of the sources, at two decimals.
  static std::string History(const std::vector<std::string>& sources) {
    std::string all;
    for (const char* table : kTables) {
      std::vector<std::string> args = {"--table", table};
      args.insert(args.end(), sources.begin(), sources.end());
      RunResult r = RunBinary("annexport", args);
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_EQ(r.err, "");
      all += std::string(table) + ":\n" + AtTwoDecimals(r.out);
    }
    return all;
  }
  static std::string GameHistory() { return History({File("game/gcomm.his")}); }

  // anninfo's facts from the turns on (what tells the sources apart, their
  // files and forms and how their numbers are held, left out).
  static std::string Facts(const std::vector<std::string>& args) {
    RunResult r = RunBinary("anninfo", args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::string text = r.out;
    text = std::regex_replace(text, std::regex("Numbers: .*\n"), "");
    size_t game = text.find("Game:");
    return game == std::string::npos ? text : text.substr(game);
  }

  static test::ScratchDir* dir_;
  static std::vector<std::string>* reports_;
  static std::vector<std::string>* shuffled_;
};

test::ScratchDir* ManySources::dir_ = nullptr;
std::vector<std::string>* ManySources::reports_ = nullptr;
std::vector<std::string>* ManySources::shuffled_ = nullptr;

TEST_F(ManySources, ShuffledReportsReadAsTheCommunicatorFile) {
  const std::string expected = GameHistory();
  ASSERT_GT(std::count(expected.begin(), expected.end(), '\n'), 500);
  const std::string facts = Facts({File("game/gcomm.his")});
  ASSERT_NE(facts.find("Player:      Terrans\n"), std::string::npos) << facts;

  EXPECT_EQ(History({File("rep")}), expected) << "the folder";
  EXPECT_EQ(History(ShuffledFiles()), expected) << "the files shuffled";
  EXPECT_EQ(Facts({File("rep/")}), facts);
  EXPECT_EQ(Facts(ShuffledFiles()), facts);
  RunResult listed = RunBinary("anninfo", ShuffledFiles());
  EXPECT_NE(listed.out.find("\n             and 7 more\nGame:"),
            std::string::npos)
      << listed.out;

  // Through a pipe on standard input, and process substitution.
  std::string cat = "cat";
  for (const std::string& name : *shuffled_) cat += " rep/" + name;
  for (const std::string table : kTables) {
    RunResult piped = RunShell(
        cat + " | \"$B/annexport\" --table " + table + " -", dir_->Path());
    ASSERT_EQ(piped.exit_code, 0) << piped.err;
    RunResult expected_table =
        RunBinary("annexport", {"--table", table, File("game/gcomm.his")});
    EXPECT_EQ(AtTwoDecimals(piped.out), AtTwoDecimals(expected_table.out))
        << table;
    RunResult substituted = RunShell(
        "\"$B/annexport\" --table " + table + " <(" + cat + ")", dir_->Path());
    ASSERT_EQ(substituted.exit_code, 0) << substituted.err;
    EXPECT_EQ(substituted.out, piped.out) << table;
  }
  // What else a folder of reports holds is passed over.
  ASSERT_EQ(::mkdir(File("rep2").c_str(), 0755), 0);
  WriteFile(File("rep2/notes.txt"), "Orders for turn 15.\n");
  for (const std::string& name : *reports_) {
    WriteFile(File("rep2/" + name), ReadFile(File("rep/" + name)));
  }
  RunResult verbose = RunBinary("anninfo", {"--verbose", File("rep2")});
  EXPECT_EQ(verbose.err.substr(0, verbose.err.find('\n') + 1),
            "anninfo: " + File("rep2") +
                ": read 12 files of text turn reports; passed over 1 file "
                "that holds none\n");
  EXPECT_EQ(Facts({File("rep2")}), facts);
  RunResult info = RunShell(cat + " | \"$B/anninfo\" -", dir_->Path());
  ASSERT_EQ(info.exit_code, 0) << info.err;
  EXPECT_EQ(info.out.substr(0, info.out.find('\n') + 1),
            "Source:      standard input (txt, text turn reports)\n");
  EXPECT_EQ(std::regex_replace(info.out.substr(info.out.find("Game:")),
                               std::regex("Numbers: .*\n"), ""),
            facts);
}

TEST_F(ManySources, ReportsInMailReadAsTheCommunicatorFile) {
  // Each turn's report in a message of its own, quoted-printable and
  // base64 by turns, with a message that holds no report among them.
  std::vector<std::string> messages;
  for (size_t i = 0; i < shuffled_->size(); ++i) {
    const std::string report = ReadFile(File("rep/" + (*shuffled_)[i]));
    messages.push_back(test::MailMessage(
        "Turn report",
        {i % 2 == 0
             ? test::MailPart{report, "quoted-printable"}
             : test::MailPart{report, "base64", "text/plain", "us-ascii"}}));
  }
  messages.push_back(test::MailMessage("Orders received", {{"Thanks.\r\n"}}));
  ASSERT_EQ(::mkdir(File("eml").c_str(), 0755), 0);
  for (const char* sub : {"md", "md/cur", "md/new", "md/tmp"}) {
    ASSERT_EQ(::mkdir(File(sub).c_str(), 0755), 0);
  }
  for (size_t i = 0; i < messages.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%02zu", i);
    WriteFile(File("eml/") + name + ".eml", messages[i]);
    WriteFile(File("md/new/1700000") + name + ".M1P1.host", messages[i]);
  }
  WriteFile(File("box.mbox"), test::Mbox(messages));

  const std::string expected = GameHistory();
  EXPECT_EQ(History({File("eml")}), expected) << "a folder of messages";
  EXPECT_EQ(History({File("box.mbox")}), expected) << "an mbox";
  EXPECT_EQ(History({File("md")}), expected) << "a Maildir";
  EXPECT_EQ(Facts({File("md")}), Facts({File("game/gcomm.his")}));
  RunResult r = RunBinary("anninfo", {File("box.mbox")});
  EXPECT_NE(r.out.find("Mail:        13 messages, 12 with a report\n"),
            std::string::npos)
      << r.out;
}

TEST_F(ManySources, TheCommunicatorFileWithItsTablesGivesItsHistory) {
  for (const char* table : kTables) {
    const std::string expected =
        RunBinary("annexport", {"--table", table, File("game/gcomm.his")}).out;
    for (const std::vector<std::string>& sources :
         {std::vector<std::string>{File("game/gcomm.his"), File("t")},
          std::vector<std::string>{File("t"), File("game/gcomm.his")}}) {
      std::vector<std::string> args = {"--table", table};
      args.insert(args.end(), sources.begin(), sources.end());
      RunResult r = RunBinary("annexport", args);
      ASSERT_EQ(r.exit_code, 0) << r.err;
      EXPECT_EQ(r.out, expected) << table << " from " << sources[0];
    }
  }
  // The tables alone are not that history: their numbers are cut.
  RunResult tables = RunBinary("annexport", {"-t", "jsonl", File("t")});
  RunResult game =
      RunBinary("annexport", {"-t", "jsonl", File("game/gcomm.his")});
  RunResult both = RunBinary(
      "annexport", {"-t", "jsonl", File("t"), File("game/gcomm.his")});
  EXPECT_EQ(both.out, game.out);
  // With the game's reports as well, whose records lose to both.
  std::vector<std::string> all = {File("rep"), File("t"),
                                  File("game/gcomm.his")};
  all.insert(all.begin(), "jsonl");
  all.insert(all.begin(), "-t");
  EXPECT_EQ(RunBinary("annexport", all).out, game.out);
  // The page names what it was made from without the folders.
  RunResult page = RunBinary("annatlas", {File("game/gcomm.his"), File("t")});
  ASSERT_EQ(page.exit_code, 0) << page.err;
  EXPECT_NE(
      page.out.find(
          "\"files\":\"gcomm.his; races.dbf, planets.dbf, shiptypes.dbf\""),
      std::string::npos);
  EXPECT_NE(RunBinary("annatlas", {File("rep")})
                .out.find("\"files\":\"rep/: 12 files\""),
            std::string::npos);
  // Counted planets of parts that share turns are matched as records.
  EXPECT_EQ(Facts({File("t"), File("game/gcomm.his")}),
            Facts({File("game/gcomm.his")}));
  EXPECT_EQ(Facts({File("rep"), File("t")}), Facts({File("game/gcomm.his")}));
  RunResult info = RunBinary("anninfo", {File("t"), File("game/gcomm.his")});
  EXPECT_EQ(info.out.substr(0, info.out.find("Game:")),
            "Sources:     " + File("t/") +
                "races.dbf, planets.dbf, shiptypes.dbf (dbf, dBase tables)\n"
                "             " +
                File("game/gcomm.his") + " (gch, Communicator history file)\n");
}

TEST_F(ManySources, AGalaxyViewFileWithTheReportsGivesTheWholeHistory) {
  // The file's planets have no numbers and no production, its races no
  // relation: those come from the reports, the rest from the file.
  const std::string view = History({File("gv.his")});
  EXPECT_NE(view, GameHistory());
  EXPECT_EQ(History({File("gv.his"), File("rep")}), GameHistory());
  EXPECT_EQ(History({File("rep"), File("gv.his")}), GameHistory());
}

TEST_F(ManySources, AnnconvertWritesTheFolderAsOneHistoryAndAddsATurn) {
  RunResult r = RunBinary("annconvert",
                          {"-t", "gch", "-o", File("all.his"), File("rep")});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::string all;
  for (const std::string& name : *reports_) {
    all += ReadFile(File("rep/" + name));
  }
  WriteFile(File("all.txt"), all);
  RunResult from_history =
      RunBinary("annals", {"/Fgch", "/I" + File("all.his"), "Red Giants"});
  RunResult from_reports =
      RunBinary("annals", {"/Ftxt", "/I" + File("all.txt"), "Red Giants"});
  ASSERT_EQ(from_reports.exit_code, 0) << from_reports.out;
  EXPECT_EQ(from_history.out, from_reports.out);
  // This week's report added to the history: the target is one of its
  // sources, replaced after the whole run.
  std::vector<std::string> earlier = {"-o", File("part.his")};
  for (size_t i = 0; i + 1 < reports_->size(); ++i) {
    earlier.push_back(File("rep/" + (*reports_)[i]));
  }
  ASSERT_EQ(RunBinary("annconvert", earlier).exit_code, 0);
  EXPECT_NE(Facts({File("part.his")}), Facts({File("all.his")}));
  r = RunBinary("annconvert", {"-o", File("part.his"), File("part.his"),
                               File("rep/" + reports_->back())});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Facts({File("part.his")}), Facts({File("all.his")}));
  EXPECT_EQ(History({File("part.his")}), GameHistory());
}

TEST_F(ManySources, ATurnHeldTwiceIsReadOnceTheLaterCopy) {
  const std::string five = ReadFile(File("rep/turn005.txt"));
  const std::string six = ReadFile(File("rep/turn006.txt"));
  // The second copy of turn 5 was corrected: planet 1's size.
  std::smatch first;
  ASSERT_TRUE(std::regex_search(
      five, first, std::regex(R"(\n1 \S+ \S+ ([A-Za-z]+) 1000 )")));
  const std::string name = first[1];
  std::string corrected = five;
  corrected.replace(static_cast<size_t>(first.position(0)),
                    static_cast<size_t>(first.length(0)),
                    first.str(0).substr(0, first.length(0) - 5) + "1234 ");
  WriteFile(File("twice.txt"), five + six + corrected);
  WriteFile(File("once.txt"), corrected + six);
  RunResult r =
      RunBinary("annexport", {"--table", "planets", File("twice.txt")});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "annexport: " + File("twice.txt") +
                       ": turn 5 is there twice; the later copy is read\n");
  EXPECT_EQ(
      r.out,
      RunBinary("annexport", {"--table", "planets", File("once.txt")}).out);
  EXPECT_NE(r.out.find("," + name + ",1234,"), std::string::npos) << name;
  RunResult info = RunBinary("anninfo", {File("twice.txt")});
  EXPECT_NE(info.out.find("Turns:       2, from 5 to 6, none missing\n"
                          "Races:       8 a turn, 8 in all\n"
                          "Planets:     40 a turn\n"),
            std::string::npos)
      << info.out;
  // The same turn in two sources is no turn held twice.
  RunResult two =
      RunBinary("anninfo", {File("rep/turn005.txt"), File("game/gcomm.his")});
  EXPECT_EQ(two.err, "");
}

TEST_F(ManySources, SourcesOfTwoGamesAreRefused) {
  std::string other = ReadFile(File("rep/turn007.txt"));
  other = std::regex_replace(other, std::regex("Andromeda"), "Orion");
  WriteFile(File("orion.txt"), other);
  for (const char* program : {"anninfo", "annexport", "annatlas"}) {
    std::vector<std::string> args = {"-o", File("out"), File("game/gcomm.his"),
                                     File("orion.txt")};
    if (std::string(program) == "annexport") {
      args.insert(args.begin(), {"-t", "jsonl"});
    }
    RunResult r = RunBinary(program, args);
    EXPECT_EQ(r.exit_code, 1) << program;
    EXPECT_EQ(r.err, std::string(program) + ": " + File("game/gcomm.his") +
                         " and " + File("orion.txt") +
                         " are of two games: \"Andromeda\" and \"Orion\"\n");
    EXPECT_FALSE(test::FileExists(File("out"))) << program;
  }
}

TEST_F(ManySources, UnknownNamesNothingBesideASourceThatNamesTheGame) {
  // tbl2comm writes "Unknown" for the names the tables lack.
  ASSERT_EQ(RunBinary("tbl2comm", {File("t/"), File("unknown.his")}).exit_code,
            0);
  RunResult r = RunBinary("anninfo", {File("unknown.his"), File("rep")});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("\nGame:        Andromeda\nPlayer:      Terrans\n"),
            std::string::npos)
      << r.out;
}

TEST_F(ManySources, ThePlayerOfOption) {
  // Tables do not name the player: --player does, and is shown and marked.
  RunResult tables = RunBinary("anninfo", {File("t")});
  EXPECT_EQ(tables.out.find("Player:"), std::string::npos);
  RunResult given = RunBinary("anninfo", {"--player", "Vulcans", File("t")});
  EXPECT_NE(given.out.find("\nPlayer:      Vulcans\nTurns:"), std::string::npos)
      << given.out;
  EXPECT_EQ(given.out.find("Game:"), std::string::npos);
  // It is taken over a source's own.
  RunResult over = RunBinary(
      "anninfo", {"--player=Krell", File("game/gcomm.his"), File("rep")});
  EXPECT_NE(over.out.find("Game:        Andromeda\nPlayer:      Krell\n"),
            std::string::npos)
      << over.out;
  RunResult page = RunBinary("annatlas", {"--player", "Vulcans", File("t")});
  ASSERT_EQ(page.exit_code, 0) << page.err;
  EXPECT_NE(page.out.find("\"player\":\"Vulcans\""), std::string::npos);
  RunResult sqlite =
      RunBinary("annexport", {"-t", "sqlite", "-o", File("p.sqlite"),
                              "--player", "Vulcans", File("t")});
  EXPECT_EQ(sqlite.exit_code, 0) << sqlite.err;
}

TEST_F(ManySources, AFolderOfSeveralFormsIsReadInTheRichest) {
  // gengame's folder: the Communicator file beside the binary history.
  RunResult info = RunBinary("anninfo", {"--verbose", File("game")});
  ASSERT_EQ(info.exit_code, 0) << info.err;
  EXPECT_EQ(info.out.substr(0, info.out.find("Game:")),
            "Source:      " + File("game/gcomm.his") +
                " (gch, Communicator history file)\n"
                "Not read:    binary history (also in the folder)\n");
  EXPECT_EQ(info.err.substr(0, info.err.find('\n') + 1),
            "anninfo: " + File("game") +
                ": read as a Communicator history file; not read: binary "
                "history\n");
  RunResult json = RunBinary("anninfo", {"--json", File("game")});
  EXPECT_NE(json.out.find(",\"not_read\":\"binary history\","),
            std::string::npos);
  // The atlas takes it (it took no binary history).
  EXPECT_EQ(RunBinary("annatlas", {File("game")}).exit_code, 0);
  // The tables beside the Communicator file (comm2tbl GCOMM.HIS): the
  // Communicator file, with the game's and the player's names.
  ASSERT_EQ(::mkdir(File("both").c_str(), 0755), 0);
  WriteFile(File("both/gcomm.his"), ReadFile(File("game/gcomm.his")));
  for (const char* table : {"races.dbf", "planets.dbf", "shiptypes.dbf"}) {
    WriteFile(File("both/") + table, ReadFile(File("t/") + table));
  }
  RunResult both = RunBinary("anninfo", {File("both")});
  EXPECT_EQ(both.out.substr(0, both.out.find("Turns:")),
            "Source:      " + File("both/gcomm.his") +
                " (gch, Communicator history file)\n"
                "Not read:    dBase tables (also in the folder)\n"
                "Game:        Andromeda\nPlayer:      Terrans\n");
  EXPECT_EQ(History({File("both")}), GameHistory());
}

TEST_F(ManySources, ADamagedSourceAmongManyIsNamed) {
  const std::string game = ReadFile(File("game/gcomm.his"));
  WriteFile(File("cut.his"), game.substr(0, game.size() / 2));
  RunResult r =
      RunBinary("anninfo", {"-o", File("facts"), File("rep"), File("cut.his")});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err.rfind("anninfo: " + File("cut.his") + ": Runtime error ", 0),
            0u)
      << r.err;
  EXPECT_NE(r.err.find("(read as far as turn "), std::string::npos) << r.err;
  EXPECT_FALSE(test::FileExists(File("facts")));
  RunResult tables =
      RunShell("cat t/races.dbf | \"$B/anninfo\" --form dbf -", dir_->Path());
  EXPECT_EQ(tables.exit_code, 1);
  EXPECT_EQ(tables.err,
            "anninfo: standard input: --form dbf reads a folder of files, not "
            "a stream\n");
  RunResult empty = RunShell("true | \"$B/anninfo\" -", dir_->Path());
  EXPECT_EQ(empty.exit_code, 1);
  EXPECT_EQ(empty.err, "anninfo: standard input: empty, not a history\n");
  // A stream is named as it was given.
  RunResult piped =
      RunShell("head -c 2000 game/gcomm.his | \"$B/anninfo\" -", dir_->Path());
  EXPECT_EQ(piped.exit_code, 1);
  EXPECT_EQ(piped.err.rfind("anninfo: standard input: Runtime error 100 at "
                            "standard input, offset ",
                            0),
            0u)
      << piped.err;
}

}  // namespace
}  // namespace annals
