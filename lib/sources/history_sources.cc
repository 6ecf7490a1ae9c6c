/*
 * Reads a history from one or more source files and hands it to a single HistorySink. Find
 * resolves the operands into parts and must succeed before the other methods are used, since they
 * index those parts. Read then takes one of two ways: a single part that is not text goes straight
 * to the sink, while text or several parts go through a TurnSpool, which is merged into the sink
 * once every part is read. FormExactness ranks the forms, and that rank decides whose names,
 * precision and shown form stand for the whole. Messages go to the error stream given at
 * construction, and failures there are returned as false.
 */
#include "sources/history_sources.h"

#include <memory>

#include "common/message_text.h"
#include "common/program.h"
#include "common/progress.h"
#include "history/columns.h"
#include "history/forms.h"
#include "report/report_writer.h"
#include "sources/turn_spool.h"

namespace annals {
namespace {

// Hands every call on, the player's race given in Names: in place of the
// source's, or first, for a form that names none.
class PlayerSink final : public HistorySink {
 public:
  PlayerSink(HistorySink& sink, std::string player)
      : sink_(sink), player_(std::move(player)) {}
  // The source's own race name is dropped here; only its game name passes through.
  void Names(std::string_view game_name, std::string_view) override {
    sink_.Names(game_name, player_);
  }
  // HistorySink has default bodies for its calls, so one not handed on here would be lost without
  // a compile error.
  void Turn(int16_t turn) override { sink_.Turn(turn); }
  void BeginRaces() override { sink_.BeginRaces(); }
  void Planet(const PlanetRecord& planet) override { sink_.Planet(planet); }
  void PlanetCount(int32_t count) override { sink_.PlanetCount(count); }
  void Race(const RaceRecord& race) override { sink_.Race(race); }
  void ShipType(const ShipTypeRecord& ship_type) override {
    sink_.ShipType(ship_type);
  }
  void End() override { sink_.End(); }

 private:
  // Not owned: the sink must outlive this object.
  HistorySink& sink_;
  std::string player_;
};

void AddTally(MailTally& into, const MailTally& from) {
  into.messages += from.messages;
  into.with_report += from.with_report;
  into.report_parts += from.report_parts;
  for (const auto& [page, count] : from.recoded) into.recoded[page] += count;
  into.unknown_charset += from.unknown_charset;
  into.not_in_run_page += from.not_in_run_page;
}

// What the records of a form lack, by the columns it does not hold.
uint8_t LacksOf(HistoryForm form) {
  // A column name that is not in the table gives false, the same as a column the form holds, so a
  // misspelt name here would go unnoticed.
  auto lacks = [form](RecordTable table, std::string_view column) {
    for (const RecordColumn& c : ColumnsOf(table)) {
      if (c.name == column) return (c.lacking & FormBit(form)) != 0;
    }
    return false;
  };
  uint8_t bits = TurnSpool::kLacksNothing;
  // One column stands for a group: a form without "producing" is taken to lack the planet details
  // as a whole.
  if (lacks(RecordTable::kPlanets, "producing")) {
    bits |= TurnSpool::kLacksPlanetDetails;
  }
  if (lacks(RecordTable::kRaces, "relation")) {
    bits |= TurnSpool::kLacksRelation;
  }
  if (lacks(RecordTable::kRaces, "full")) bits |= TurnSpool::kLacksFull;
  return bits;
}

}  // namespace

// Only the order of the ranks counts. With a kGvh, a kTxt and a kDbf part the ranks are 2, 0 and
// 3, so the kDbf part leads.
int FormExactness(HistoryForm form) {
  switch (form) {
    case HistoryForm::kGch:
      return 4;
    case HistoryForm::kDbf:
      return 3;
    case HistoryForm::kGvh:
      return 2;
    case HistoryForm::kBin:
      return 1;
    case HistoryForm::kTxt:
      break;
  }
  return 0;
}

HistorySources::HistorySources(std::string_view program, OutStream& err,
                               const SourceOptions& options)
    : program_(program), err_(err), options_(options) {}

// Appends to shown_operands_ without clearing it, so it is meant to run once per object. The
// entries stay in step with parts_.Operands(), which FilesWithoutFolders relies on when it uses
// one index for both.
bool HistorySources::Find(std::span<const std::string> operands,
                          std::span<const HistoryForm> taken) {
  if (!parts_.Find(program_, err_, operands, options_.form, taken)) {
    return false;
  }
  for (const SourceOperand& operand : parts_.Operands()) {
    shown_operands_.push_back(operand.shown);
    if (options_.verbose && operand.report_files) {
      std::string text = operand.given + ": read " +
                         std::to_string(operand.part_count) +
                         (operand.part_count == 1 ? " file" : " files") +
                         " of text turn reports";
      if (operand.passed_over > 0) {
        text += "; passed over " + std::to_string(operand.passed_over) +
                (operand.passed_over == 1 ? " file that holds"
                                          : " files that hold") +
                " none";
      }
      ToolMessage(err_, program_, text);
    }
    if (options_.verbose && !operand.not_read.empty()) {
      ToolMessage(err_, program_,
                  operand.given + ": read as " +
                      std::string(Facts(operand.shown.form).name) +
                      "; not read: " + operand.not_read);
    }
  }
  // One operand is shown as it stands, even when it is a folder that gave many parts.
  if (shown_operands_.size() == 1) {
    shown_ = shown_operands_.front();
    return true;
  }
  // The form the merged history is shown as: the most exact part's, but
  // one that lacks columns (the GalaxyView file, the binary history) only
  // when no part holds them all.
  const std::vector<SourcePart>& parts = parts_.Parts();
  size_t best = MostExactPart();
  auto lacks_columns = [&](size_t i) {
    return LacksOf(parts[i].source.form) != TurnSpool::kLacksNothing;
  };
  // Stops at once when the most exact part holds all columns. Otherwise the first part in operand
  // order that lacks none replaces it, whatever its rank; if there is no such part, the most exact
  // one stays.
  for (size_t i = 0; i < parts.size() && lacks_columns(best); ++i) {
    if (!lacks_columns(i)) best = i;
  }
  shown_ = {parts[best].source.form, parts[best].source.path, "",
            MailBox::kNone};
  for (const HistorySourcePath& operand : shown_operands_) {
    if (!shown_.files.empty()) shown_.files += "; ";
    shown_.files += operand.files;
  }
  return true;
}

// Several operands are listed one by one; for a single one the list stays empty and only what was
// not read of it is told.
SourcesRead HistorySources::Described() const {
  SourcesRead read;
  if (shown_operands_.size() > 1) read.operands = shown_operands_;
  if (parts_.Operands().size() == 1) {
    read.not_read = parts_.Operands().front().not_read;
  }
  return read;
}

std::string HistorySources::FilesWithoutFolders() const {
  std::string text;
  for (size_t i = 0; i < shown_operands_.size(); ++i) {
    if (i > 0) text += "; ";
    const SourceOperand& operand = parts_.Operands()[i];
    if (!operand.report_files) {
      text += FilesWithoutFolder(shown_operands_[i].files);
      continue;
    }
    // The folder's own name, with what it holds.
    std::string folder = operand.given;
    // Trailing separators go first, or the cut below would leave an empty name: "/data/reports/"
    // with 3 files becomes "reports/: 3 files". A folder given as "/" ends up empty and shows as
    // "/: 3 files".
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) {
      folder.pop_back();
    }
    const size_t cut = folder.find_last_of("/\\:");
    text += (cut == std::string::npos ? folder : folder.substr(cut + 1)) +
            "/: " + std::to_string(operand.part_count) +
            (operand.part_count == 1 ? " file" : " files");
  }
  return text;
}

size_t HistorySources::MostExactPart() const {
  size_t best = 0;
  const std::vector<SourcePart>& parts = parts_.Parts();
  for (size_t i = 1; i < parts.size(); ++i) {
    // With >= the later of two equally exact parts wins: ranks 2, 3, 3 give index 2.
    if (FormExactness(parts[i].source.form) >=
        FormExactness(parts[best].source.form)) {
      best = i;
    }
  }
  return best;
}

RealPrecision HistorySources::Precision() const {
  return Facts(parts_.Parts()[MostExactPart()].source.form).precision;
}

NameDecoder HistorySources::ChooseNames() const {
  return annals::ChooseNames(program_, err_,
                             parts_.Parts()[MostExactPart()].source,
                             options_.codepage, options_.verbose);
}

// Null for several operands, even if some were mail, and for a single one that is not mail.
const MailTally* HistorySources::Tally() const {
  return shown_operands_.size() == 1 && shown_.mail != MailBox::kNone ? &tally_
                                                                      : nullptr;
}

// A template because the direct way passes the caller's HistorySummary and the spooled way a
// ReadProgress of its own for each part.
template <typename Progress>
bool HistorySources::ReadPart(const SourcePart& part, const ReadPlan& plan,
                              HistorySink& sink, Progress& progress,
                              NameDecoder& names, bool again) {
  // What the mail held is told once.
  MailRun mail{&names, options_.verbose && !again};
  mail.report_required = !part.in_folder;
  // A copy of a stream is read under the stream's name.
  if (!part.stream_path.empty()) ProgressDoing("reading " + part.source.files);
  // The result is kept rather than returned, so that the progress text is cleared and the tally
  // added after a failed reading too.
  const bool ok = ReadSource(program_, err_, part.source, plan, sink, progress,
                             &mail, part.stream_path);
  if (!part.stream_path.empty()) ProgressDoing("");
  // A second reading meets the same messages; adding them again would turn 10 messages into 20.
  if (!again) AddTally(tally_, mail.tally);
  return ok;
}

bool HistorySources::Read(const ReadPlan& caller_plan, HistorySink& sink,
                          HistorySummary& progress, NameDecoder& names) {
  ReadPlan plan = caller_plan;
  // The option given at construction overrides whatever the caller's plan says about deleted rows.
  plan.deleted_rows = options_.deleted_rows;
  const std::vector<SourcePart>& parts = parts_.Parts();
  // Even a single text is spooled, because its turns may repeat or go back, and the spool settles
  // that before the sink sees them.
  if (parts.size() > 1 || parts.front().source.form == HistoryForm::kTxt) {
    return ReadSpooled(plan, sink, progress, names);
  }
  const SourcePart& part = parts.front();
  if (!options_.player) return ReadPart(part, plan, sink, progress, names);
  PlayerSink player(sink, *options_.player);
  // Such a source would never trigger PlayerSink::Names, so the player is named here, before any
  // record, with an empty game name.
  if (!Facts(part.source.form).names) sink.Names("", *options_.player);
  return ReadPart(part, plan, player, progress, names);
}

// Nothing reaches `sink` until all parts are read and their games agree, so a failure up to then
// leaves it untouched. The player option is applied to the names at the end, so no PlayerSink is
// needed.
bool HistorySources::ReadSpooled(const ReadPlan& plan, HistorySink& sink,
                                 HistorySummary& progress, NameDecoder& names) {
  const std::vector<SourcePart>& parts = parts_.Parts();
  auto spooled = std::make_unique<TurnSpool>();
  // Reads every part into `into`; `again` for the second reading of them.
  auto read_all = [&](TurnSpool& into, const ReadPlan& part_plan, bool again) {
    if (!into.Begin()) {
      ToolMessage(err_, program_,
                  "no scratch file in the folder of temporary files "
                  "($TMPDIR or /tmp) to read the sources through");
      return false;
    }
    for (size_t i = 0; i < parts.size(); ++i) {
      // Each part has its own progress, so turns that several parts share are not added up in the
      // caller's; only the count of values read as zero is carried over, and only from the first
      // reading.
      ReadProgress part_progress;
      TeeSink both(into.Part(i, FormExactness(parts[i].source.form),
                             LacksOf(parts[i].source.form)),
                   part_progress);
      if (!ReadPart(parts[i], part_plan, both, part_progress, names, again)) {
        return false;
      }
      if (!again) {
        progress.Notes().values_read_as_zero +=
            part_progress.Notes().values_read_as_zero;
      }
    }
    return true;
  };
  // Planets are matched between parts as records, whatever the caller
  // looks at; a caller that only counts them has them counted first, and
  // read whole only when two parts hold one turn. One part holds a turn
  // twice only as two copies, of which the later is taken whole.
  ReadPlan part_plan = plan;
  if (parts.size() > 1 && plan.planets == ReadPlan::Planets::kRecords) {
    part_plan.planet_details = true;
  }
  if (!read_all(*spooled, part_plan, false)) return false;
  // Counts alone cannot be matched between parts, so a shared turn forces a second reading with
  // full records. If part 1 holds turns 1 to 5 and part 2 turns 6 to 9, the first reading is
  // enough.
  if (parts.size() > 1 && plan.planets != ReadPlan::Planets::kRecords &&
      spooled->PartsShareATurn()) {
    part_plan.planets = ReadPlan::Planets::kRecords;
    part_plan.planet_details = true;
    // A fresh spool, since the first already holds the turns without their planet records.
    spooled = std::make_unique<TurnSpool>();
    if (!read_all(*spooled, part_plan, true)) return false;
  }
  // Bound only now, because the second reading replaces the object `spooled` points to.
  TurnSpool& spool = *spooled;
  // The names: one game, the player's race of the most exact part that
  // names one.
  std::vector<size_t> by_exactness(parts.size());
  for (size_t i = 0; i < parts.size(); ++i) by_exactness[i] = i;
  // Stable, so equally exact parts keep their order and the earlier one's names win, unlike in
  // MostExactPart: ranks 2, 4, 4 give the order 1, 2, 0 here but index 2 there.
  std::stable_sort(by_exactness.begin(), by_exactness.end(),
                   [&](size_t a, size_t b) {
                     return FormExactness(parts[a].source.form) >
                            FormExactness(parts[b].source.form);
                   });
  // "Unknown", which the converters write for a name their source lacks,
  // names nothing where another part names the game or the player.
  std::optional<size_t> game_part;
  std::string race;
  bool unknown_game = false;
  bool unknown_race = false;
  for (size_t i : by_exactness) {
    const std::optional<TurnSpool::PartNames>& part_names = spool.NamesOf(i);
    if (!part_names) continue;
    if (part_names->race == kUnknownName) {
      unknown_race = true;
    } else if (race.empty()) {
      race = part_names->race;
    }
    if (part_names->game == kUnknownName) unknown_game = true;
    if (part_names->game.empty() || part_names->game == kUnknownName) {
      continue;
    }
    if (!game_part) {
      game_part = i;
      continue;
    }
    const std::string& game = spool.NamesOf(*game_part)->game;
    // The names are compared as stored and decoded only for the message. Each later part is
    // checked against the first one that named a game, so one mismatch ends the reading.
    if (part_names->game != game) {
      // Puts the two files back in the order of the parts, since the loop meets them by exactness.
      const size_t a = std::min(i, *game_part);
      const size_t b = std::max(i, *game_part);
      ToolMessage(err_, program_,
                  parts[a].source.files + " and " + parts[b].source.files +
                      " are of two games: \"" +
                      EscapedLine(names.Decode(spool.NamesOf(a)->game)) +
                      "\" and \"" +
                      EscapedLine(names.Decode(spool.NamesOf(b)->game)) + "\"");
      return false;
    }
  }
  // "Unknown" is only a last resort: beside "Terrans" it is ignored, alone it is kept, and with no
  // name at all the race stays empty.
  if (race.empty() && unknown_race) race = kUnknownName;
  if (options_.player) race = *options_.player;
  const std::string game = game_part      ? spool.NamesOf(*game_part)->game
                           : unknown_game ? std::string(kUnknownName)
                                          : std::string();
  if (!game.empty() || !race.empty()) sink.Names(game, race);
  // Merge gets the caller's plan, not part_plan, which may ask for more planet data than the
  // caller wants. A turn found twice is only reported; the merge goes on.
  const bool merged = spool.Merge(plan, sink, [&](size_t part, int16_t turn) {
    ToolMessage(err_, program_,
                parts[part].source.files + ": turn " + std::to_string(turn) +
                    " is there twice; the later copy is read");
  });
  if (!merged) {
    ToolMessage(err_, program_,
                "the scratch file the sources are read through failed (a "
                "full disk?)");
    return false;
  }
  return true;
}

}  // namespace annals
