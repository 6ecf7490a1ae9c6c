// Turn reports as they arrive: a generated game's report file split into
// one report a turn, each sent as mail (quoted-printable, base64, or as an
// attachment beside a short text), saved as message files, as an mbox and
// as a Maildir. Each reads as the report file reads: the same turns and
// races, the same rows; what holds no report is counted and passed over,
// and damaged mail is refused naming the file.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <string>
#include <vector>

#include "testing/mail_bytes.h"
#include "testing/test_util.h"

namespace annals {
namespace {

using test::MailMessage;
using test::MailPart;
using test::ReadFile;
using test::RunBinary;
using test::RunResult;
using test::WriteFile;

// The files are made once for all tests of the suite and shared, so a test may add files beside
// them but must leave reports.txt, eml, md and box.mbox as they are. The message list numbers the
// turns' reports from 0, with one message without a report put in at index 3.
class MailSources : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // This comes first, as File() goes through dir_. Both pointers belong to the suite and are
    // deleted in TearDownTestSuite.
    dir_ = new test::ScratchDir;
    const std::string game = dir_->File("game");
    ASSERT_EQ(RunBinary("gengame", {"--quiet", game}).exit_code, 0);
    ASSERT_EQ(RunBinary("comm2rep", {game + "/gcomm.his", File("reports.txt")})
                  .exit_code,
              0);
    // One report a turn: each begins at the blank line before its title.
    const std::string text = ReadFile(File("reports.txt"));
    std::vector<size_t> starts;
    for (size_t at = text.find(" Report for Galaxy PLUS ");
         at != std::string::npos;
         at = text.find(" Report for Galaxy PLUS ", at + 1)) {
      // The blank line is the second line end of the pair found, so 2 is added to step over the
      // first. Each report thus begins with an empty line, and the one before it keeps its own
      // last line end.
      starts.push_back(text.rfind("\r\n\r\n", at) + 2);
    }
    // With six reports, each of the three ways of sending occurs at least twice.
    ASSERT_GE(starts.size(), 6u);
    // The end of the text closes the list, so that the last report is cut like the others, from
    // its start to the next entry.
    starts.push_back(text.size());
    std::vector<std::string> messages;
    for (size_t i = 0; i + 1 < starts.size(); ++i) {
      std::string report = text.substr(starts[i], starts[i + 1] - starts[i]);
      const std::string subject = "Turn report " + std::to_string(i);
      std::vector<MailPart> parts;
      // The way of sending goes round by the report's number: 0, 3, 6 as quoted-printable, 1, 4, 7
      // as base64, 2, 5, 8 as an attachment behind a short text.
      switch (i % 3) {
        case 0:
          parts = {{report, "quoted-printable"}};
          break;
        case 1:
          parts = {{report, "base64", "text/plain", "us-ascii"}};
          break;
        default:
          parts = {
              {"Your report is attached.\r\n"},
              {report, "base64", "application/octet-stream", "", "turn.txt"}};
          break;
      }
      messages.push_back(MailMessage(subject, parts));
      // Added after the third report, this message gets index 3 and becomes 03.eml. Later reports
      // move up by one, while those at 0 to 2 keep their numbers.
      if (i == 2) {
        messages.push_back(
            MailMessage("Orders received", {{"Thank you.\r\n"}}));
      }
    }
    ASSERT_EQ(::mkdir(File("eml").c_str(), 0755), 0);
    // The folder md stands first, since mkdir makes a single level and the others lie inside it.
    for (const char* sub : {"md", "md/cur", "md/new", "md/tmp"}) {
      ASSERT_EQ(::mkdir(File(sub).c_str(), 0755), 0);
    }
    for (size_t i = 0; i < messages.size(); ++i) {
      char name[32];
      // Two digits keep the order of the names that of the messages.
      std::snprintf(name, sizeof name, "%02zu", i);
      WriteFile(File("eml/") + name + ".eml", messages[i]);
      // Even messages go to new and odd ones to cur, so neither folder alone holds the turns in a
      // row. The part after the colon is the Maildir mark of a message that has been seen.
      WriteFile(File("md/") + (i % 2 ? "cur/" : "new/") + "1700000" + name +
                    ".M1P1.host:2,S",
                messages[i]);
    }
    messages_ = new std::vector<std::string>(messages);
    WriteFile(File("box.mbox"), test::Mbox(messages));
  }
  static void TearDownTestSuite() {
    delete messages_;
    delete dir_;
  }
  static std::string File(std::string_view name) { return dir_->File(name); }

  // anninfo --json without what tells the sources apart (the files and
  // the mail).
  static std::string Facts(const std::string& source) {
    RunResult r = RunBinary("anninfo", {"--json", source});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // The files are a single string here, so the pattern runs to the next quote and takes the
    // comma after it along.
    std::string json =
        std::regex_replace(r.out, std::regex(R"("files":"[^"]*",)"), "");
    // The object of the mail has no object inside, so it ends at the first closing brace. The
    // report file has none, and its text passes through unchanged.
    return std::regex_replace(json, std::regex(R"(,"mail":\{[^}]*\})"), "");
  }
  static std::string Races(const std::string& source) {
    RunResult r = RunBinary("annexport", {"--table", "races", source});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.out;
  }

  static test::ScratchDir* dir_;
  static std::vector<std::string>* messages_;
};

// Null until SetUpTestSuite has run, so File() must not be called from a static initializer.
test::ScratchDir* MailSources::dir_ = nullptr;
std::vector<std::string>* MailSources::messages_ = nullptr;

TEST_F(MailSources, AnMboxAndAMaildirReadAsTheReportFile) {
  const std::string facts = Facts(File("reports.txt"));
  ASSERT_NE(facts.find("\"races\":[{"), std::string::npos) << facts;
  const std::string rows = Races(File("reports.txt"));
  // Guards the comparisons below against agreeing on a table that is nearly empty.
  ASSERT_GT(std::count(rows.begin(), rows.end(), '\n'), 50);
  for (const char* box : {"box.mbox", "md"}) {
    EXPECT_EQ(Facts(File(box)), facts) << box;
    EXPECT_EQ(Races(File(box)), rows) << box;
  }
  // The message files one by one: their rows, in turn order, are the
  // report file's.
  std::string joined;
  for (const std::string& name : test::ListDir(File("eml"))) {
    if (name == "03.eml") continue;  // holds no report
    std::string part = Races(File("eml/") + name);
    // Each export begins with the line of column names. The first keeps it and the others lose it
    // up to their first line end, so the joined text has it once, as the report file's table does.
    joined += joined.empty() ? part : part.substr(part.find('\n') + 1);
  }
  EXPECT_EQ(joined, rows);
}

TEST_F(MailSources, WhatHoldsNoReportIsCountedAndPassedOver) {
  // Counts the message without a report too, hence the count - 1 in the expected texts.
  const size_t count = messages_->size();
  RunResult r = RunBinary("anninfo", {File("box.mbox")});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("Source:      " + File("box.mbox") +
                       " (txt, text turn reports in an mbox)\n"
                       "Mail:        " +
                       std::to_string(count) + " messages, " +
                       std::to_string(count - 1) + " with a report\n"),
            std::string::npos)
      << r.out;
  r = RunBinary("anninfo", {"--json", File("md")});
  EXPECT_NE(r.out.find(",\"mail\":{\"box\":\"maildir\",\"messages\":" +
                       std::to_string(count) +
                       ",\"with_report\":" + std::to_string(count - 1) + "}"),
            std::string::npos)
      << r.out;
  r = RunBinary("annexport", {"--verbose", "--table", "races", File("md")});
  EXPECT_NE(r.err.find("annexport: " + File("md") +
                       "/: " + std::to_string(count) + " messages, " +
                       std::to_string(count - 1) + " with a report\n"),
            std::string::npos)
      << r.err;
  // A message with no report at all is no history.
  r = RunBinary("anninfo", {File("eml/03.eml")});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "anninfo: " + File("eml/03.eml") +
                       ": no turn report in 1 message\n");
}

TEST_F(MailSources, DamagedMailIsRefusedNamingTheFile) {
  // An attachment cut short, and an mbox ending inside it.
  const std::string& attached = (*messages_)[2];
  // Index 2 is the first message sent as an attachment, and the one put in comes after it.
  WriteFile(File("cut.eml"), attached.substr(0, attached.size() / 2));
  std::string box = ReadFile(File("box.mbox"));
  // The line beginning with "From " opens a message in an mbox, so this finds the last one. Half
  // of what follows is kept: the messages before it stay whole and the last breaks off.
  size_t last = box.rfind("\nFrom ");
  WriteFile(File("cut.mbox"), box.substr(0, last + (box.size() - last) / 2));
  for (const char* name : {"cut.eml", "cut.mbox"}) {
    // The program comes first and its arguments after it, so that both programs go through the
    // same checks.
    const std::vector<std::string> runs[] = {
        {"anninfo", File(name)}, {"annexport", "--table", "races", File(name)}};
    for (const std::vector<std::string>& run : runs) {
      const std::string& program = run[0];
      RunResult r = RunBinary(program, {run.begin() + 1, run.end()});
      EXPECT_EQ(r.exit_code, 1) << program << " " << name;
      EXPECT_TRUE(
          r.err.starts_with(std::string(program) + ": " + File(name) + ": "))
          << r.err;
      // The mbox has whole messages before the damaged one, yet none of their rows may be put out.
      EXPECT_TRUE(r.out.empty()) << program;
    }
  }
  RunResult r = RunBinary("anninfo", {File("cut.eml")});
  EXPECT_EQ(r.err,
            "anninfo: " + File("cut.eml") + ": the message is cut short\n");
}

TEST_F(MailSources, NamesInTheCharsetTheirPartDeclares) {
  // "Земляне" and "Марсиане" in KOI8-R and in CP866.
  struct Case {
    const char* charset;
    std::string player;
    std::string other;
  } cases[] = {
      {"koi8-r", "\xFA\xC5\xCD\xCC\xD1\xCE\xC5",
       "\xED\xC1\xD2\xD3\xC9\xC1\xCE\xC5"},
      {"cp866", "\x87\xA5\xAC\xAB\xEF\xAD\xA5",
       "\x8C\xA0\xE0\xE1\xA8\xA0\xAD\xA5"},
  };
  for (const Case& c : cases) {
    // The name's raw bytes stand in the title and in the status table alike, and the part's
    // charset alone tells how to read them.
    const std::string report =
        test::Crlf("\n" + c.player +
                   " Report for Galaxy PLUS Andromeda Turn 4\n\n"
                   "Status of Players\n\nN D W S C P I # R V\n" +
                   c.player + " 1 1 1 1 10 10 1 - 1\n" + c.other +
                   " 1 1 1 1 10 10 1 P 1\n");
    const std::string path = File(std::string(c.charset) + ".eml");
    WriteFile(path, MailMessage("Turn 4", {{report, "quoted-printable",
                                            "text/plain", c.charset}}));
    RunResult r = RunBinary("anninfo", {"--verbose", path});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("Player:      Земляне\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nМарсиане "), std::string::npos) << r.out;
    // The message gives the charset by its usual name in capitals, not as the mail spelled it; the
    // first letter is enough to tell the two cases apart.
    EXPECT_NE(r.err.find(": 1 message, 1 with a report; names of 1 mail "
                         "part put from " +
                         std::string(c.charset[0] == 'k' ? "KOI8-R" : "CP866") +
                         " (their charset) into UTF-8\n"),
              std::string::npos)
        << r.err;
    // --codepage says otherwise: the bytes are read in its page.
    r = RunBinary("anninfo", {"--codepage", "cp1251", path});
    // The bytes are legal in CP1251 but mean other letters: FA C5 CD, which open the KOI8-R name,
    // read there as ъЕН. The right name must therefore be missing, which shows that the option
    // wins over the part's charset.
    EXPECT_EQ(r.out.find("Земляне"), std::string::npos) << r.out;
  }
}

}  // namespace
}  // namespace annals
