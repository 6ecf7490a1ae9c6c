/*
 * Finds the form of a source, picks the code page for its names and reads it to the end, giving
 * failures one line on `err`. A run needs FindSource first, because ChooseNames and ReadSource
 * both work on the path it returns. An unknown form word or page goes to UsageError, while a
 * source that does not fit or breaks while being read comes back as nullopt or false.
 */
#include "info/read_source.h"

#include <new>

#include "common/fatal.h"
#include "common/program.h"

namespace annals {

std::optional<HistorySourcePath> FindSource(std::string_view program,
                                            OutStream& err,
                                            std::string_view source,
                                            std::string_view forced_form) {
  if (!forced_form.empty()) {
    HistoryForm form;
    if (!ParseHistoryForm(forced_form, &form)) {
      // The code below counts on UsageError not returning, since `form` has no value here.
      UsageError("unknown form \"" + std::string(forced_form) +
                 "\" (gch, gvh, dbf, bin or txt)");
    }
    HistorySourcePath forced = SourceOfForm(form, source);
    std::string why;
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
  if (!names) UsageError(error);
  if (verbose) ToolMessage(err, program, names->Choice());
  return std::move(*names);
}

bool ReadSource(std::string_view program, OutStream& err,
                const HistorySourcePath& source, const ReadPlan& plan,
                HistorySink& sink, const HistorySummary& progress) {
  std::string line;
  try {
    ReadHistory(source.form, source.path, plan, sink, CutRecords::kRefused);
    // Reached only when ReadHistory threw nothing. Exceptions other than the two caught here pass
    // on to the caller.
    return true;
  } catch (const FatalError& error) {
    line = error.Line();
  } catch (const std::bad_alloc&) {
    line = "out of memory";
  }
  std::string text = DamagedSourceLine(source.files, line, progress);
  ToolMessage(err, program, text);
  return false;
}

std::string DamagedSourceLine(std::string_view source, std::string_view error,
                              const HistorySummary& progress) {
  std::string text = std::string(source) + ": " + std::string(error);
  // A turn can have begun before its first record arrives: a break there gives "turn 17, 0
  // records". Records without a current turn give the count alone.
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

void GiveNameHint(std::string_view program, OutStream& err,
                  NameDecoder& names) {
  if (std::optional<std::string> hint = names.TakeHint()) {
    ToolMessage(err, program, *hint);
  }
}

}  // namespace annals
