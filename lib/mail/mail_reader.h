#ifndef MAIL_MAIL_READER_H_
#define MAIL_MAIL_READER_H_

// Turn reports read from mail (mail/mail_box.h): every message in turn,
// each message's text parts decoded (quoted-printable, base64) and read as
// report text (report/txt_reader.h), into one HistorySink. A message is
// parsed alone, so memory holds one message at a time; an mbox is read
// front to back, a Maildir file by file.
//
// The parts read are the text bodies (text/plain, of a multipart/
// alternative only its plain text) and the attachments that are text
// (text/plain, or a file name ending ".txt"), also within forwarded
// messages. A part that holds no report title line is passed over; a
// message none of whose parts holds a report is counted and passed over.
//
// Names: a part that declares a charset that is a known code page
// (common/codepage.h) has its text put into the run's page before it is
// read, so that the run's one NameDecoder reads its names right: into
// UTF-8 under the default rule (read as UTF-8 there), into the page
// ANNALS_CODEPAGE names otherwise. A page asked for by --codepage is taken
// for every part as it stands: the declared charsets are not looked at.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "common/codepage.h"
#include "mail/mail_box.h"
#include "records/history_sink.h"

namespace annals {

// How the names of the reports in mail are to reach the run's decoder.
struct MailNames {
  // The page the run reads names in (NameDecoder::Page), nullptr under
  // the default rule.
  const CodePage* run_page = nullptr;
  // Whether that page was asked for by --codepage.
  bool forced = false;
};

// What the mail held.
struct MailTally {
  int64_t messages = 0;
  int64_t with_report = 0;  // messages with a part holding a report
  int64_t report_parts = 0;
  // Report parts whose text was put into the run's page from the page
  // their charset declares, by that page's name ("KOI8-R").
  std::map<std::string, int64_t> recoded;
  // Report parts whose declared charset is no page known here, or whose
  // text the run's page cannot hold: read as they stand.
  int64_t unknown_charset = 0;
  int64_t not_in_run_page = 0;
};

// A source of report text in mail, as the reading of any form takes it
// (history/history_source.h).
struct MailSource {
  MailBox box = MailBox::kNone;
  MailNames names;
  MailTally* tally = nullptr;  // filled when given
  // Whether mail that holds no report is damage (strict reading); a
  // message among the files of a folder is passed over and counted.
  bool report_required = true;
};

// Reads the mail at `path` (a file for kMessage and kMbox, a folder for
// kMaildir) into `sink`, then calls End once. With `strict`, a report part
// with a race line that cannot be read ends the program as the report
// reader does, its line led by the message and part ("message 3, part 2,
// line 12: ..."), and so does mail that is damaged (a message cut short,
// an mbox whose messages cannot be found) or holds no report at all ("no
// turn report in 4 messages", unless not `report_required`); a file that
// cannot be opened ends it with its run-time error. `tally`, when given,
// is filled as the mail is read.
void ReadMailHistory(MailBox box, std::string_view path, const ReadPlan& plan,
                     HistorySink& sink, bool strict, const MailNames& names,
                     MailTally* tally = nullptr, ReadNotes* notes = nullptr,
                     bool report_required = true);

// "12 messages, 10 with a report" ("1 message, 1 with a report").
std::string MailTallyText(const MailTally& tally);

// How the report parts' names were brought to the run's page, for a
// --verbose line: "names of 3 mail parts put from KOI8-R (their charset)
// into UTF-8"; empty when no part was recoded or passed over.
std::string MailNamesText(const MailTally& tally, const MailNames& names);

}  // namespace annals

#endif  // MAIL_MAIL_READER_H_
