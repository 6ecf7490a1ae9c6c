/*
 * Turns what a user named into a history source and its records, for programs that report faults
 * as one line each. FindHistorySource settles form and files, ChooseNames settles how names are
 * decoded, and ReadSource then streams the records into the caller's sink. Both ReadSource
 * overloads share one template, which needs only Records(), CurrentTurn() and Notes() of its
 * progress object. The progress object has to be fed by the same reading, or the line about a
 * damaged source tells the wrong place.
 */
#include "history/tool_source.h"

#include <new>

#include "common/fatal.h"
#include "common/program.h"

namespace annals {

namespace {

// "gch, gvh or dbf".
std::string FormWords(std::span<const HistoryForm> forms) {
  std::string words;
  for (size_t i = 0; i < forms.size(); ++i) {
    // Before the last word goes " or ", before the others a comma: of three forms, i = 1 adds ", "
    // and i = 2 adds " or ".
    if (i > 0) words += i + 1 == forms.size() ? " or " : ", ";
    words += HistoryFormWord(forms[i]);
  }
  return words;
}

}  // namespace

std::optional<HistorySourcePath> FindHistorySource(
    std::string_view program, OutStream& err, std::string_view source,
    std::string_view forced_form, std::span<const HistoryForm> taken) {
  if (!forced_form.empty()) {
    HistoryForm form;
    // `form` is set only by a successful parse, so the lines below rely on UsageError not
    // returning.
    if (!ParseHistoryForm(forced_form, &form)) {
      UsageError("unknown form \"" + std::string(forced_form) + "\" (" +
                 FormWords(taken) + ")");
    }
    HistorySourcePath forced = SourceOfForm(form, source);
    std::string why;
    // A forced form skips detection but not the check of the content, so a wrong form word ends in
    // a message here and not in a reading.
    if (!FitsForcedForm(source, forced, &why)) {
      ToolMessage(err, program, why);
      return std::nullopt;
    }
    return forced;
  }
  HistorySourcePath found;
  std::string why;
  if (!DetectHistoryForm(source, &found, &why)) {
    ToolMessage(err, program, std::string(source) + ": " + why);
    return std::nullopt;
  }
  return found;
}

NameDecoder ChooseNames(std::string_view program, OutStream& err,
                        const HistorySourcePath& source,
                        const std::optional<std::string>& codepage,
                        bool verbose) {
  std::string error;
  std::optional<NameDecoder> names =
      NameDecoder::Choose(NameRequest(source, codepage), error);
  // The dereferences below rely on UsageError not returning when no decoder could be chosen.
  if (!names) UsageError(error);
  if (verbose) ToolMessage(err, program, names->Choice());
  return std::move(*names);
}

namespace {

template <typename Progress>
std::string DamagedLine(std::string_view source, std::string_view error,
                        const Progress& progress) {
  std::string text = std::string(source) + ": " + std::string(error);
  // A turn alone is enough for the parenthesis, since a block can break before its first record;
  // records without a turn give just "read as far as 5 records".
  if (progress.Records() > 0 || progress.CurrentTurn()) {
    text += " (read as far as ";
    if (progress.CurrentTurn()) {
      text += "turn " + std::to_string(*progress.CurrentTurn()) + ", ";
    }
    text += std::to_string(progress.Records()) +
            " records; nothing of it is taken as the whole history)";
  }
  return text;
}

template <typename Progress>
bool ReadSourceWith(std::string_view program, OutStream& err,
                    const HistorySourcePath& source, const ReadPlan& plan,
                    HistorySink& sink, Progress& progress, MailRun* mail,
                    std::string_view stream_path) {
  std::string line;
  try {
    MailSource in_mail;
    // The box is set even without a MailRun; the tally, the page and the demand for a report come
    // only from `mail`.
    in_mail.box = source.mail;
    if (mail != nullptr) {
      if (mail->names != nullptr) {
        in_mail.names.run_page = mail->names->Page();
        // Only a page given as an option overrules the charsets the mail parts declare; a page
        // found in another way still lets them be recoded into it.
        in_mail.names.forced = mail->names->Source() == CodePageSource::kOption;
      }
      in_mail.tally = &mail->tally;
      in_mail.report_required = mail->report_required;
    }
    ReadHistory(source.form, source.path, plan, sink, CutRecords::kRefused,
                &progress.Notes(), in_mail, !stream_path.empty());
    // Reached only when ReadHistory came to its end, so a damaged source gets its one damage line
    // and no notes on deleted rows.
    TellDeletedRows(program, err, progress.Notes());
    if (mail != nullptr && mail->verbose && source.mail != MailBox::kNone) {
      std::string text = source.files + ": " + MailTallyText(mail->tally);
      std::string names = MailNamesText(mail->tally, in_mail.names);
      if (!names.empty()) text += "; " + names;
      ToolMessage(err, program, text);
    }
    return true;
  } catch (const FatalError& error) {
    // A target the sink writes is no fault of the source.
    if (error.Side() != FaultSide::kSource) throw;
    // Only the text is kept here; the message is put together below, the same way for a damaged
    // source and for exhausted memory.
    line = error.Line();
  } catch (const std::bad_alloc&) {
    line = "out of memory";
  }
  if (!stream_path.empty()) {
    // The search goes on behind the inserted name. Starting again at `at` would never end if
    // `files` itself contained stream_path.
    for (size_t at = line.find(stream_path); at != std::string::npos;
         at = line.find(stream_path, at + source.files.size())) {
      line.replace(at, stream_path.size(), source.files);
    }
  }
  std::string text = DamagedLine(source.files, line, progress);
  ToolMessage(err, program, text);
  return false;
}

}  // namespace

void TellDeletedRows(std::string_view program, OutStream& err,
                     const ReadNotes& notes) {
  // One line per table, with the singular for exactly one row: "1 row marked deleted was left
  // out", "3 rows marked deleted were left out".
  for (const ReadNotes::DeletedRows& table : notes.deleted_rows) {
    std::string text = table.table + ": " + std::to_string(table.rows);
    text += table.rows == 1 ? " row marked deleted was left out"
                            : " rows marked deleted were left out";
    text += " (--deleted reads them)";
    ToolMessage(err, program, text);
  }
}

std::string DamagedSourceLine(std::string_view source, std::string_view error,
                              const HistorySummary& progress) {
  return DamagedLine(source, error, progress);
}

std::string DamagedSourceLine(std::string_view source, std::string_view error,
                              const ReadProgress& progress) {
  return DamagedLine(source, error, progress);
}

bool ReadSource(std::string_view program, OutStream& err,
                const HistorySourcePath& source, const ReadPlan& plan,
                HistorySink& sink, HistorySummary& progress, MailRun* mail,
                std::string_view stream_path) {
  return ReadSourceWith(program, err, source, plan, sink, progress, mail,
                        stream_path);
}

bool ReadSource(std::string_view program, OutStream& err,
                const HistorySourcePath& source, const ReadPlan& plan,
                HistorySink& sink, ReadProgress& progress, MailRun* mail,
                std::string_view stream_path) {
  return ReadSourceWith(program, err, source, plan, sink, progress, mail,
                        stream_path);
}

std::string FilesWithoutFolder(std::string_view files) {
  size_t list = files.find(", ");
  // Only the first name is searched for a separator. In "tables/races.dbf, planets.dbf" the list
  // ends at 16 and the slash is at 6, so the text from 7 on is kept, the later names included.
  // Without ", " the whole text is searched.
  size_t slash = files.substr(0, list).find_last_of("/\\:");
  return std::string(slash == std::string_view::npos ? files
                                                     : files.substr(slash + 1));
}

void GiveNameHint(std::string_view program, OutStream& err,
                  NameDecoder& names) {
  // The hint is taken from the decoder, which is why `names` is not const.
  if (std::optional<std::string> hint = names.TakeHint()) {
    ToolMessage(err, program, *hint);
  }
}

}  // namespace annals
