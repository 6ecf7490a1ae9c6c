/*
 * Builds mail in memory, reads it through ReadMailHistory into a sink that logs its calls as text,
 * and compares that log, or the fatal line, with what is expected. Report makes the turn reports,
 * the helpers of the test namespace wrap them as parts, messages and mboxes, and Recorder turns
 * the calls back into lines. The first test needs no file, since it only looks at opening bytes.
 * The others share a fixture with a scratch folder and one tally, which is checked after a reading
 * and so tells of the latest one.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/codepage.h"
#include "common/fatal.h"
#include "mail/mail_box.h"
#include "mail/mail_reader.h"
#include "testing/mail_bytes.h"
#include "testing/test_util.h"

namespace annals {
namespace {

using test::MailMessage;
using test::MailPart;

// A report of one turn: its title and players' table.
std::string Report(int turn, std::string_view player = "Terrans",
                   std::string_view other = "Vulcans") {
  return test::Crlf("\nFrom the server\n\n" + std::string(player) +
                    " Report for Galaxy PLUS Andromeda Turn " +
                    std::to_string(turn) +
                    "\n\nStatus of Players\n\nN D W S C P I # R V\n" +
                    std::string(player) + " 1.5 1 1 1 100 90 3 - 12\n" +
                    std::string(other) + " 2 1 1 0 50.25 40 2 P 7.5 *\n\n");
}

// The calls a reading makes, one line each.
class Recorder final : public HistorySink {
 public:
  // Planets, counts of planets, ship types and BeginRaces fall to the empty methods of the base,
  // so expected texts leave them out.
  std::string calls;
  void Names(std::string_view game, std::string_view race) override {
    calls += "names " + std::string(game) + " " + std::string(race) + "\n";
  }
  void Turn(int16_t turn) override {
    calls += "turn " + std::to_string(turn) + "\n";
  }
  void Race(const RaceRecord& race) override {
    calls += "race " + std::string(race.Name.View()) + "\n";
  }
  void End() override { calls += "end\n"; }
};

// Headers need no blank line after them to count as a message, as the row with X-Mailer shows. A
// line that is no header among them, or a first line that starts with a space, gives kNone.
TEST(MailBox, ToldFromFirstLines) {
  struct Case {
    std::string head;
    MailBox box;
  } cases[] = {
      {"From server@x Sat Jan  2 08:00:00 2027\nSubject: a\n\nbody",
       MailBox::kMbox},
      {"Received: from a\r\n  by b\r\nSubject: t\r\n\r\nbody",
       MailBox::kMessage},
      {"MIME-Version: 1.0\nContent-Type: text/plain\n\n", MailBox::kMessage},
      {"X-Mailer: x\nFrom: a@b\n", MailBox::kMessage},
      // Reports, and text that merely looks like a header line.
      {Report(3), MailBox::kNone},
      {"Terrans Report for Galaxy PLUS Andromeda Turn 3\r\n", MailBox::kNone},
      {"Status of Players\r\n\r\nN D W S C P I # R V\r\n", MailBox::kNone},
      {"Note: turn 3\n\nTerrans Report for Galaxy PLUS A Turn 3\n",
       MailBox::kNone},
      {"Subject: x\nthis is no header line\n\n", MailBox::kNone},
      {" Subject: x\n\n", MailBox::kNone},
      {"", MailBox::kNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MailBoxOfHead(c.head), c.box) << c.head;
  }
}

class MailReading : public ::testing::Test {
 protected:
  // Reads `bytes` saved as `box` strictly; the calls, or "fatal LINE".
  std::string Read(MailBox box, const std::string& bytes,
                   const MailNames& names = {}) {
    // Each call writes to the same path, so a test can read many mails in a row. A Maildir is a
    // folder and cannot go through here; its test calls ReadMailHistory itself.
    const std::string path = dir_.File("mail");
    test::WriteFile(path, bytes);
    Recorder sink;
    try {
      ReadMailHistory(box, path, ReadPlan{}, sink, true, names, &tally_);
    } catch (const FatalError& error) {
      // Calls the sink got before the error are dropped, so a test of damage sees the message
      // alone and not how far the reading came.
      return "fatal " + error.Line();
    }
    return sink.calls;
  }

  test::ScratchDir dir_;
  MailTally tally_;
};

// The HTML alternative at the end holds the same report as the plain text, so reading both would
// log turn 5 twice and miss the expected text.
TEST_F(MailReading, EveryEncodingAndPlaceOfAReport) {
  const std::string expected =
      "names Andromeda Terrans\nturn 5\nrace Terrans\nrace Vulcans\nend\n";
  // The fourth body's attachment is taken for its ".txt" name, as its type is not text; the fifth
  // has no such ending and is taken for its type, text/plain.
  const std::vector<MailPart> bodies[] = {
      {{Report(5)}},
      {{Report(5), "quoted-printable"}},
      {{Report(5), "base64"}},
      {{"Your report is attached.\r\n"},
       {Report(5), "base64", "application/octet-stream", "", "turn5.txt"}},
      {{"Your report is attached.\r\n"},
       {Report(5), "quoted-printable", "text/plain", "", "report"}},
  };
  for (const std::vector<MailPart>& parts : bodies) {
    EXPECT_EQ(Read(MailBox::kMessage, MailMessage("Turn 5", parts)), expected)
        << MailMessage("Turn 5", parts);
    // Nothing here clears the tally between rounds, so a count of 1 in each round also shows that
    // a reading starts it afresh.
    EXPECT_EQ(tally_.messages, 1);
    EXPECT_EQ(tally_.with_report, 1);
  }
  // Of the alternatives only the plain text.
  EXPECT_EQ(Read(MailBox::kMessage,
                 MailMessage("Turn 5",
                             {{"<pre>" + Report(5), "base64", "text/html"},
                              {Report(5), "quoted-printable"}},
                             "alternative")),
            expected);
}

// Names comes again with each report's title line, but End comes once for the whole mbox, not once
// per message.
TEST_F(MailReading, AnMboxMessageByMessageThoseWithoutAReportCounted) {
  std::string box =
      test::Mbox({MailMessage("Turn 3", {{Report(3)}}),
                  MailMessage("Hello", {{"From me: no report\r\n"}}),
                  MailMessage("Turn 4", {{Report(4), "base64"}})});
  EXPECT_EQ(Read(MailBox::kMbox, box),
            "names Andromeda Terrans\nturn 3\nrace Terrans\nrace Vulcans\n"
            "names Andromeda Terrans\nturn 4\nrace Terrans\nrace Vulcans\n"
            "end\n");
  EXPECT_EQ(MailTallyText(tally_), "3 messages, 2 with a report");
  EXPECT_EQ(
      Read(MailBox::kMbox, test::Mbox({MailMessage("Hi", {{"hello\r\n"}})})),
      "fatal no turn report in 1 message");
}

TEST_F(MailReading, AMaildirInNameOrderItsTmpLeftOut) {
  // The closing slash lets the names below be appended directly, and the empty entry of the loop
  // makes the folder itself. It has to come first, since mkdir creates a single level.
  const std::string folder = dir_.File("md") + "/";
  for (const char* sub : {"", "cur", "new", "tmp"}) {
    ASSERT_EQ(::mkdir((folder + sub).c_str(), 0755), 0);
  }
  // Written first but read last: 200.a comes before 300.b by name. 250.x is counted without giving
  // a call, hence 3 messages and 2 with a report.
  test::WriteFile(folder + "new/300.b", MailMessage("4", {{Report(4)}}));
  test::WriteFile(folder + "cur/200.a:2,S",
                  MailMessage("3", {{Report(3), "base64"}}));
  test::WriteFile(folder + "cur/250.x:2,S",
                  MailMessage("no", {{"nothing\r\n"}}));
  // Its name sorts before all the others, so if tmp were read, turn 9 would open the log and the
  // count would be 4.
  test::WriteFile(folder + "tmp/100.c", MailMessage("9", {{Report(9)}}));
  ASSERT_TRUE(IsMaildir(folder));
  Recorder sink;
  ReadMailHistory(MailBox::kMaildir, folder, ReadPlan{}, sink, true, {},
                  &tally_);
  EXPECT_EQ(sink.calls,
            "names Andromeda Terrans\nturn 3\nrace Terrans\nrace Vulcans\n"
            "names Andromeda Terrans\nturn 4\nrace Terrans\nrace Vulcans\n"
            "end\n");
  EXPECT_EQ(MailTallyText(tally_), "3 messages, 2 with a report");
}

TEST_F(MailReading, DamageIsRefusedNamingMessageAndPart) {
  std::string whole = MailMessage(
      "Turn 5",
      {{"Attached.\r\n"}, {Report(5), "base64", "text/plain", "", "t.txt"}});
  // Two thirds of the bytes leave out the end of the multipart message. A lone message is named
  // without a number, unlike those of an mbox below.
  EXPECT_EQ(Read(MailBox::kMessage, whole.substr(0, whole.size() * 2 / 3)),
            "fatal the message is cut short");
  std::string bad_line = Report(5);
  bad_line.replace(bad_line.find("Vulcans 2"), 9, "Vulcans x");
  EXPECT_EQ(
      Read(MailBox::kMbox,
           test::Mbox({MailMessage("3", {{Report(3)}}),
                       MailMessage("5", {{"Hi\r\n"}, {bad_line, "base64"}})})),
      "fatal message 2, part 2, line 10: field 2 of the race line, "
      "\"x\", is not a number");
  EXPECT_EQ(Read(MailBox::kMbox, "From nobody\n"),
            "fatal message 1: no message can be read");
  // A single part whose base64 text ends inside a group of four.
  std::string base64 = MailMessage("5", {{Report(5), "base64"}});
  // The first message is whole, so the error has to name the second. A single part has no closing
  // boundary whose absence could show the cut; the unfinished base64 group has to.
  EXPECT_EQ(
      Read(MailBox::kMbox, test::Mbox({MailMessage("3", {{Report(3)}}),
                                       base64.substr(0, base64.size() - 9)})),
      "fatal message 2, part 1: its base64 text is cut short");
  // With a header and a body the message can be read, so the complaint is the missing report, not
  // the unreadable mbox of the "From nobody" case above.
  EXPECT_EQ(Read(MailBox::kMbox, "From nobody\nSubject: x\n\nhi\n"),
            "fatal no turn report in 1 message");
}

TEST_F(MailReading, NamesInTheCodePageTheirPartDeclares) {
  // "Земляне" in each page.
  const std::string koi8 = "\xFA\xC5\xCD\xCC\xD1\xCE\xC5";
  // The name takes seven bytes in either code page and fourteen in UTF-8, so a part left
  // unconverted cannot pass for a converted one.
  const std::string cp866 = "\x87\xA5\xAC\xAB\xEF\xAD\xA5";
  const std::string utf8 = "Земляне";
  struct Case {
    std::string charset;
    std::string name;
    MailNames names;
    std::string read;  // as the sink gets it
  } cases[] = {
      {"koi8-r", koi8, {}, utf8},
      {"IBM866", cp866, {}, utf8},
      {"utf-8", utf8, {}, utf8},
      // Into the page of the run.
      {"koi8-r", koi8, {CodePage::Find("cp866"), false}, cp866},
      // --codepage: the bytes as they stand.
      {"koi8-r", koi8, {CodePage::Find("cp866"), true}, koi8},
      // A charset no page known here: as they stand.
      {"x-unknown", koi8, {}, koi8},
  };
  // The row with the unknown charset must stay last, because the check after the loop reads the
  // tally that the last round left.
  for (const Case& c : cases) {
    std::string text =
        Read(MailBox::kMessage,
             MailMessage("5", {{Report(5, c.name), "quoted-printable",
                                "text/plain", c.charset}}),
             c.names);
    // The name is expected twice, from the title line and from the race line, so both must pass
    // through the same conversion. Vulcans is plain ASCII and reads alike in every page used here.
    EXPECT_EQ(text, "names Andromeda " + c.read + "\nturn 5\nrace " + c.read +
                        "\nrace Vulcans\nend\n")
        << c.charset;
  }
  EXPECT_EQ(MailNamesText(tally_, {}),
            "names of 1 mail part read as they stand (a charset that is no "
            "code page known here)");
  // Only the tally matters here, so the returned calls are ignored. The charset is in capitals
  // this time, and the default names make UTF-8 the target that the text reports.
  Read(MailBox::kMessage,
       MailMessage("5", {{Report(5, koi8), "base64", "text/plain", "KOI8-R"}}));
  EXPECT_EQ(MailNamesText(tally_, {}),
            "names of 1 mail part put from KOI8-R (their charset) into UTF-8");
}

}  // namespace
}  // namespace annals
