#include "annals/listing_hints.h"

#include <unistd.h>

#include <new>

#include "annals/annals.h"
#include "comm/gch_history.h"
#include "common/codepage.h"
#include "common/fatal.h"
#include "common/message_text.h"
#include "common/numbers.h"
#include "dbase/history_tables.h"
#include "history/detect_form.h"
#include "history/history_source.h"
#include "records/history_sink.h"
#include "view/gvh_history.h"

namespace annals {
namespace {

constexpr size_t kTurnCount = 65536;
constexpr int kTurnBias = 32768;
// More runs of turns than these read as one range "with gaps".
constexpr size_t kShownRuns = 3;

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// The page ANNALS_CODEPAGE names, if it names one.
const CodePage* VariablePage() {
  std::string error;
  return CodePageFromVariable(error);
}

// `typed` (UTF-8) as annals compares it: in the page of ANNALS_CODEPAGE,
// if set. False when the page cannot hold it.
bool AsStored(std::string_view typed, std::string* stored) {
  const CodePage* page = VariablePage();
  if (page == nullptr) {
    *stored = std::string(typed);
    return true;
  }
  CodePage::Encoded encoded = page->Encode(typed, "the race name");
  if (!encoded.error.empty()) return false;
  *stored = std::move(encoded.bytes);
  return true;
}

// The annals command for the form word `form` ("gch"), the path after /I
// (empty: none), the race name and the turn words after it, as typed.
std::string Command(std::string_view form, std::string_view path,
                    std::string_view name, std::span<const std::string> turns) {
  const CodePage* page = VariablePage();
  std::string command =
      AnnalsCommand(form, path, name, page != nullptr ? page->Name() : "");
  for (const std::string& turn : turns) command += " " + ShellWord(turn);
  return command;
}

// A hint line: "annals: ", the text made safe for a terminal, a line end.
std::string HintLine(std::string_view text) {
  return "annals: " + EscapedLine(text) + "\n";
}

// Collects the turns of a few names from a whole history.
class NameSurvey final : public HistorySink {
 public:
  NameSurvey(std::span<const std::string> names, std::vector<TurnSet>& turns)
      : names_(names), turns_(turns) {
    turns_.assign(names.size(), TurnSet());
  }
  void Turn(int16_t turn) override { turn_ = turn; }
  void Race(const RaceRecord& race) override { See(turn_, race.Name); }
  void See(int16_t turn, std::string_view name) {
    ++races_;
    for (size_t i = 0; i < names_.size(); ++i) {
      if (name == names_[i]) turns_[i].Add(turn);
    }
  }
  size_t Races() const { return races_; }

 private:
  std::span<const std::string> names_;
  std::vector<TurnSet>& turns_;
  int16_t turn_ = 0;
  size_t races_ = 0;
};

// The race table is read as the lister reads it: every row, whatever its
// turn, with the planet and ship type tables not needed.
void SurveyTables(std::string_view path, NameSurvey& survey) {
  HistoryTables tables;
  tables.OpenRead(path);
  DbfTable& races = tables.RaceTable;
  if (!races.IsOpen()) RunError(FaultSide::kSource, kErrRead, races.Name());
  RaceRecord race;
  while (!races.AtEnd()) {
    tables.ReadRace(race);
    survey.See(tables.Turn, race.Name);
  }
  tables.Close();
}

bool FormOfWord(std::string_view format, HistoryForm* form) {
  return !format.empty() && ParseHistoryForm(format, form);
}

// Where a source found by DetectHistoryForm lies, for a message: a path
// under the current folder without its "./".
std::string ShownSource(const HistorySourcePath& found) {
  std::string path = found.path;
  if (path.starts_with("./")) path.erase(0, 2);
  return path;
}

// The path after /I for a source found: as found, or, when the current
// folder was looked at, nothing for what annals reads there by default (its
// tables or binary history, its gcomm.his or gv.his).
std::string CommandPath(const HistorySourcePath& found, bool current_folder) {
  std::string path = ShownSource(found);
  if (!current_folder) return path;
  switch (found.form) {
    case HistoryForm::kGch:
      if (path == GchHistory::FileNameFor("")) path.clear();
      break;
    case HistoryForm::kGvh:
      if (path == GvhHistory::FileNameFor("")) path.clear();
      break;
    case HistoryForm::kDbf:
    case HistoryForm::kBin:
    case HistoryForm::kTxt:
      break;
  }
  return path;
}

std::string KnownFormats() {
  return "annals reads /Fgch, /Fgvh, /Fdbf, /Fbin and /Ftxt";
}

// What `make` gives, or nothing when working it out fails: a hint never
// changes how a run ends.
template <typename Make>
std::string Safely(Make make) {
  try {
    return make();
  } catch (const FatalError&) {
    return "";
  } catch (const std::bad_alloc&) {
    return "";
  }
}

std::string FormLines(const ListOptions& options, bool scanned);

// Kept while a fatal error unwinds.
std::string& Kept() {
  static std::string kept;
  return kept;
}

}  // namespace

void TurnSet::Add(int16_t turn) {
  if (seen_.empty()) seen_.assign(kTurnCount, false);
  seen_[static_cast<size_t>(turn + kTurnBias)] = true;
}

std::string TurnSet::Text() const {
  struct Run {
    int first, last;
  };
  std::vector<Run> runs;
  for (size_t i = 0; i < seen_.size(); ++i) {
    if (!seen_[i]) continue;
    int turn = static_cast<int>(i) - kTurnBias;
    if (!runs.empty() && runs.back().last + 1 == turn) {
      runs.back().last = turn;
    } else {
      runs.push_back({turn, turn});
    }
  }
  if (runs.empty()) return "";
  auto range = [](int first, int last) {
    std::string text;
    AppendInteger(text, first);
    if (last != first) {
      text += " to ";
      AppendInteger(text, last);
    }
    return text;
  };
  if (runs.size() == 1 && runs[0].first == runs[0].last) {
    return "turn " + range(runs[0].first, runs[0].last);
  }
  if (runs.size() > kShownRuns) {
    return "turns " + range(runs.front().first, runs.back().last) +
           " (with gaps)";
  }
  std::string text = "turns ";
  for (size_t i = 0; i < runs.size(); ++i) {
    if (i > 0) text += i + 1 == runs.size() ? " and " : ", ";
    text += range(runs[i].first, runs[i].last);
  }
  return text;
}

bool SurveyNames(std::string_view format, std::string_view path,
                 std::span<const std::string> names,
                 std::vector<TurnSet>& turns, size_t* races) {
  HistoryForm form;
  if (!FormOfWord(Lower(format), &form)) return false;
  // Standard input was read to its end by the listing.
  if (form == HistoryForm::kTxt && path.empty()) return false;
  std::vector<TurnSet> found;
  NameSurvey survey(names, found);
  try {
    if (form == HistoryForm::kDbf) {
      SurveyTables(path, survey);
    } else {
      ReadHistory(form, path, kListingPlan, survey);
    }
  } catch (const FatalError&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  turns = std::move(found);
  if (races != nullptr) *races = survey.Races();
  return true;
}

std::string WrappedTurnLines(std::span<const std::string> positionals) {
  std::string text;
  for (size_t i = 1; i < positionals.size() && i < 3; ++i) {
    int32_t value = ParseInteger(positionals[i]);
    int16_t turn = static_cast<int16_t>(value);
    if (turn == value) continue;
    std::string line = "turns are 16-bit numbers, up to 32767: the ";
    line += i == 1 ? "first" : "last";
    line += " turn " + positionals[i] + " was read as ";
    AppendInteger(line, turn);
    text += HintLine(line);
  }
  return text;
}

namespace {

std::string KnownLines(const ListOptions& options, std::string_view typed,
                       bool races_met) {
  const ListRequest& request = options.request;
  const std::vector<std::string>& words = options.positionals;
  // The name asked for, then the name with one and with two of the words
  // after it, each as annals would compare it.
  std::vector<std::string> names = {request.race_name};
  std::vector<size_t> joined_words = {0};
  std::string joined(typed);
  for (size_t i = 1; i < words.size(); ++i) {
    joined += ' ';
    joined += words[i];
    std::string stored;
    if (!AsStored(joined, &stored)) break;
    names.push_back(stored);
    joined_words.push_back(i);
  }
  std::vector<TurnSet> turns;
  size_t races = 0;
  if (!SurveyNames(options.format, request.history_path, names, turns,
                   &races)) {
    return "";
  }
  std::string text;
  if (!turns[0].Empty()) {
    text += HintLine(ShellWord(typed) + " is in " + turns[0].Text());
  }
  // The longest name found: a name of three words before one of two.
  for (size_t i = names.size(); i-- > 1;) {
    if (turns[i].Empty()) continue;
    size_t last_word = joined_words[i];
    std::string name(typed);
    std::string taken;
    for (size_t w = 1; w <= last_word; ++w) {
      name += ' ' + words[w];
      if (w > 1) taken += w == last_word ? " and " : ", ";
      taken += QuotedInput(words[w]);
    }
    text += HintLine(taken +
                     (last_word == 1 ? " was taken for the first turn"
                                     : " were taken for the turns") +
                     "; a name with blanks is typed in quotes: " +
                     Command(Lower(options.format), request.history_path, name,
                             std::span(words).subspan(last_word + 1)));
    break;
  }
  if (text.empty() && !races_met && races == 0) {
    text = FormLines(options, true);
  }
  return text;
}

std::string FormLines(const ListOptions& options, bool scanned) {
  const std::vector<std::string>& words = options.positionals;
  const std::string& path = options.request.history_path;
  std::string text;
  HistoryForm asked = HistoryForm::kGch;
  bool known = FormOfWord(Lower(options.format), &asked);
  if (!scanned) {
    text += HintLine(options.format.empty()
                         ? "no format was given; " + KnownFormats()
                         : "/F" + Lower(options.format) + " is no format; " +
                               KnownFormats());
  }
  // A path typed apart from /I was taken for the race name; the race name
  // after it for a turn.
  HistorySourcePath found;
  std::string why;
  bool apart = path.empty() && words.size() >= 2 &&
               DetectHistoryForm(words[0], &found, &why, false);
  if (!apart &&
      !DetectHistoryForm(path.empty() ? "." : path, &found, &why, false)) {
    return text;
  }
  if (!apart && known && scanned && found.form == asked) return text;
  if (apart) {
    text += HintLine(QuotedInput(words[0]) +
                     " was taken for the race name: a path is typed right "
                     "after /I, with no blank");
  }
  size_t name = apart ? 1 : 0;
  std::string shown = ShownSource(found);
  text += HintLine((shown.empty() ? std::string("the current folder") : shown) +
                   " looks like " + std::string(Facts(found.form).name) + ": " +
                   Command(HistoryFormWord(found.form),
                           CommandPath(found, !apart && path.empty()),
                           words[name], std::span(words).subspan(name + 1)));
  return text;
}

}  // namespace

std::string KnownOfTheName(const ListOptions& options, std::string_view typed,
                           bool races_met) {
  return Safely([&] { return KnownLines(options, typed, races_met); });
}

std::string SourceFormLines(const ListOptions& options, bool scanned) {
  return Safely([&] { return FormLines(options, scanned); });
}

void KeepForAfterTheError(std::string text) { Kept() = std::move(text); }

void SayWhatWasKept() {
  std::string_view text = Kept();
  while (!text.empty()) {
    ssize_t n = ::write(2, text.data(), text.size());
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace annals
