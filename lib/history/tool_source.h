#ifndef HISTORY_TOOL_SOURCE_H_
#define HISTORY_TOOL_SOURCE_H_

// The source of a program of our own that reads a whole history of any
// form (anninfo, annexport, annatlas): finding it and its form, choosing
// how its names are read, and reading it with a fault of the source turned
// into one message that names the file and how far it was read. Messages
// go to `err` as "PROGRAM: text" (common/program.h).

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/codepage.h"
#include "common/out_stream.h"
#include "history/detect_form.h"
#include "history/history_summary.h"
#include "records/history_sink.h"

namespace annals {

inline constexpr HistoryForm kEveryForm[] = {
    HistoryForm::kGch, HistoryForm::kGvh, HistoryForm::kDbf, HistoryForm::kBin,
    HistoryForm::kTxt};

// The source's form: forced by `forced_form` (a form word, empty for
// none) or found from the content. nullopt after the message (exit code
// 1), also for a source whose content does not fit the form forced
// (FitsForcedForm). An unknown form word is a usage error (UsageError)
// that lists the words of `taken`, the forms the program reads ("unknown
// form "x" (gch, gvh or dbf)").
std::optional<HistorySourcePath> FindHistorySource(
    std::string_view program, OutStream& err, std::string_view source,
    std::string_view forced_form,
    std::span<const HistoryForm> taken = kEveryForm);

// The run's decoder of names: --codepage, ANNALS_CODEPAGE, the language
// byte of the source's races.dbf, the default rule. A page named that is
// not known is a usage error (UsageError). With `verbose` (--verbose) the
// choice is said on `err` ("anninfo: names read as CP866 (language byte
// of races.dbf)").
NameDecoder ChooseNames(std::string_view program, OutStream& err,
                        const HistorySourcePath& source,
                        const std::optional<std::string>& codepage,
                        bool verbose);

// What a run needs to read a source of reports in mail, and what the mail
// held: the run's decoder (the parts' declared charsets are brought to
// its page, mail/mail_reader.h), whether --verbose was given (the tally
// and how the parts' names were read are then said on `err` after the
// reading: "anninfo: box.mbox: 12 messages, 10 with a report; names of 10
// mail parts put from KOI8-R (their charset) into UTF-8").
struct MailRun {
  const NameDecoder* names = nullptr;
  bool verbose = false;
  MailTally tally = {};
  // Mail that holds no report is damage (not for one of a folder's files).
  bool report_required = true;
};

// Reads the whole history into `sink`; false after the message when the
// source cannot be read to its end (a table or binary history file cut
// inside a record counts as damaged) ("anninfo: game/gcomm.his: Runtime
// error 100 at gcomm.his, offset 812. (read as far as turn 17, 2301
// records; ...)"). `progress`, a summary fed by the same reading, says how
// far it got, and takes what the reader tells of the source beside the
// records (its Notes). A fault of another side (a target the sink writes)
// ends the run as it was raised. A source in mail is read with `mail`
// (which must then be given). A source copied from a stream is read at
// `stream_path` (its `path`), which its messages then name by its `files`.
bool ReadSource(std::string_view program, OutStream& err,
                const HistorySourcePath& source, const ReadPlan& plan,
                HistorySink& sink, HistorySummary& progress,
                MailRun* mail = nullptr, std::string_view stream_path = {});

// How far a reading got, as the summary tells it for a damaged source,
// without the summary's tables: for a source read beside others, whose
// summary is of the whole history.
class ReadProgress final : public HistorySink {
 public:
  void Turn(int16_t turn) override {
    turn_ = turn;
    block_planets_ = 0;
  }
  void Planet(const PlanetRecord&) override {
    ++block_planets_;
    ++records_;
  }
  void PlanetCount(int32_t count) override {
    // The planets passed over by the plan count as read.
    if (count > block_planets_) records_ += count - block_planets_;
    block_planets_ = count;
  }
  void Race(const RaceRecord&) override { ++records_; }
  void ShipType(const ShipTypeRecord&) override { ++records_; }
  int64_t Records() const { return records_; }
  std::optional<int16_t> CurrentTurn() const { return turn_; }
  ReadNotes& Notes() { return notes_; }

 private:
  std::optional<int16_t> turn_;
  int32_t block_planets_ = 0;
  int64_t records_ = 0;
  ReadNotes notes_;
};

// ReadSource with `progress` told how far the reading got.
bool ReadSource(std::string_view program, OutStream& err,
                const HistorySourcePath& source, const ReadPlan& plan,
                HistorySink& sink, ReadProgress& progress,
                MailRun* mail = nullptr, std::string_view stream_path = {});

// A line on `err` for each table whose rows marked deleted were left out
// (ReadNotes::deleted_rows): "anninfo: t/races.dbf: 3 rows marked deleted
// were left out (--deleted reads them)". ReadSource gives them once the
// source was read whole.
void TellDeletedRows(std::string_view program, OutStream& err,
                     const ReadNotes& notes);

// The line that tells of a damaged source, the same in every program:
// "SOURCE: ERROR (read as far as turn T, N records; nothing of it is taken
// as the whole history)", where N counts the records read whole before
// the damage (the races, planets and ship types `progress` was given) and
// T is the turn of the block it broke in; without the parenthesis when
// nothing was read.
std::string DamagedSourceLine(std::string_view source, std::string_view error,
                              const HistorySummary& progress);
std::string DamagedSourceLine(std::string_view source, std::string_view error,
                              const ReadProgress& progress);

// The hint of the decoder, when it has one, on `err`.
void GiveNameHint(std::string_view program, OutStream& err, NameDecoder& names);

// The files of a source without the folder they are in: "races.dbf,
// planets.dbf" for "tables/races.dbf, planets.dbf" (the folder is named
// once, before the first file); for a page that may be mailed to others.
std::string FilesWithoutFolder(std::string_view files);

}  // namespace annals

#endif  // HISTORY_TOOL_SOURCE_H_
