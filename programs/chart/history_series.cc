#include "chart/history_series.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>

#include "common/message_text.h"
#include "common/program.h"
#include "history/history_summary.h"
#include "history/tool_source.h"
#include "records/history_sink.h"

namespace annals {
namespace {

// Finds a std::string key by a string_view, without a copy.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const {
    return std::hash<std::string_view>()(text);
  }
};
template <typename Value>
using TextMap =
    std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;

// Every race of the history with its points, numbered as the atlas
// numbers them (the colour's number).
class SeriesSink final : public HistorySink {
 public:
  explicit SeriesSink(NameDecoder& names) : names_(names) {}

  void Names(std::string_view, std::string_view race_name) override {
    // The names of the first title count, as on the atlas.
    if (turn_seen_) return;
    if (!race_name.empty()) Number(race_name);
  }
  void Turn(int16_t turn) override {
    turn_seen_ = true;
    turn_ = turn;
  }
  void Planet(const PlanetRecord& planet) override {
    if (!planet.Owner.empty()) Number(planet.Owner);
  }
  void Race(const RaceRecord& race) override {
    const size_t n = Number(race.Name);
    ChartPoint point;
    point.turn = turn_;
    point.value[kDrive] = static_cast<double>(race.Drive);
    point.value[kWeapons] = static_cast<double>(race.Weapons);
    point.value[kShields] = static_cast<double>(race.Shields);
    point.value[kCargo] = static_cast<double>(race.Cargo);
    point.value[kPopulation] = static_cast<double>(race.Population);
    point.value[kIndustry] = static_cast<double>(race.Industry);
    point.value[kPlanets] = race.Planets;
    point.value[kVotes] = static_cast<double>(race.Votes);
    point.relation = RelationLetter(race.Relations);
    races_[n].points.push_back(point);
  }

  // The races in their numbers' order; those never with a record of their
  // own (a planet's owner only) have no points.
  std::vector<RaceSeries>& Races() { return races_; }

 private:
  // The race's number, given at its first name: by the name's text, so
  // that bytes that read as the same text are one race, as on the atlas.
  size_t Number(std::string_view bytes) {
    if (auto it = by_bytes_.find(bytes); it != by_bytes_.end()) {
      return it->second;
    }
    std::string text = names_.Decode(bytes);
    auto [it, added] = by_text_.emplace(text, races_.size());
    if (added) {
      RaceSeries race;
      race.name = std::move(text);
      race.colour = static_cast<int>(races_.size());
      races_.push_back(std::move(race));
    }
    by_bytes_.emplace(std::string(bytes), it->second);
    return it->second;
  }

  NameDecoder& names_;
  bool turn_seen_ = false;
  int32_t turn_ = 0;
  std::vector<RaceSeries> races_;
  TextMap<size_t> by_bytes_;
  TextMap<size_t> by_text_;
};

// The default choice: the numbers of the races drawn, in colour order.
std::vector<size_t> LargestRaces(const std::vector<RaceSeries>& races) {
  std::vector<size_t> chosen;
  for (size_t i = 0; i < races.size(); ++i) {
    if (!races[i].points.empty()) chosen.push_back(i);
  }
  if (chosen.size() <= kDefaultRaces) return chosen;
  // A race's last point: the turn, then the population there. Points come
  // in the history's order, which may go back in turn.
  auto last = [&](size_t i) {
    const ChartPoint* best = nullptr;
    for (const ChartPoint& point : races[i].points) {
      if (best == nullptr || point.turn >= best->turn) best = &point;
    }
    double population = best->value[kPopulation];
    if (std::isnan(population)) population = -1;  // last
    return std::pair<int32_t, double>(best->turn, population);
  };
  std::vector<std::pair<std::pair<int32_t, double>, size_t>> ranked;
  ranked.reserve(chosen.size());
  for (size_t i : chosen) ranked.push_back({last(i), i});
  std::stable_sort(
      ranked.begin(), ranked.end(),
      [](const auto& a, const auto& b) { return a.first > b.first; });
  chosen.clear();
  for (size_t k = 0; k < kDefaultRaces; ++k) chosen.push_back(ranked[k].second);
  std::sort(chosen.begin(), chosen.end());
  return chosen;
}

}  // namespace

bool ReadHistorySeries(std::string_view program, OutStream& err,
                       std::string_view input, const HistorySourcePath& source,
                       NameDecoder& names, std::span<const std::string> wanted,
                       std::vector<RaceSeries>& races) {
  SeriesSink series(names);
  HistorySummary summary;
  TeeSink both(series, summary);
  // The planets only for their owners, which number the races as on the
  // atlas; the ship types come after every race.
  ReadPlan plan;
  plan.planet_details = false;
  plan.ship_types = false;
  MailRun mail{&names, false};
  if (!ReadSource(program, err, source, plan, both, summary, &mail)) {
    return false;
  }
  std::vector<RaceSeries>& all = series.Races();
  std::vector<size_t> chosen;
  if (wanted.empty()) {
    chosen = LargestRaces(all);
    size_t with_points = 0;
    for (const RaceSeries& race : all) with_points += !race.points.empty();
    if (with_points == 0) {
      ToolMessage(err, program,
                  std::string(input) + ": no race in the history");
      return false;
    }
    if (chosen.size() < with_points) {
      ToolMessage(err, program,
                  std::string(input) + ": the " +
                      std::to_string(chosen.size()) + " largest of its " +
                      std::to_string(with_points) +
                      " races drawn (--race chooses others)");
    }
  } else {
    TextMap<size_t> by_name;
    for (size_t i = 0; i < all.size(); ++i) {
      if (!all[i].points.empty()) by_name.emplace(all[i].name, i);
    }
    for (const std::string& name : wanted) {
      auto it = by_name.find(name);
      if (it == by_name.end()) {
        ToolMessage(err, program,
                    "no race " + QuotedInput(name) + " in " +
                        std::string(input) + " (anninfo " + ShellWord(input) +
                        " lists its races)");
        return false;
      }
      // A race named twice is drawn once.
      if (std::find(chosen.begin(), chosen.end(), it->second) == chosen.end()) {
        chosen.push_back(it->second);
      }
    }
  }
  for (size_t i : chosen) races.push_back(std::move(all[i]));
  return true;
}

}  // namespace annals
