#include "chart/history_series.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <utility>

#include "common/message_text.h"
#include "common/program.h"
#include "history/history_summary.h"
#include "history/race_order.h"
#include "history/tool_source.h"
#include "records/history_sink.h"

namespace annals {
namespace {

// Every race of the history with its points, numbered as the atlas
// numbers them (the colour's number).
class SeriesSink final : public HistorySink {
 public:
  explicit SeriesSink(NameDecoder& names) : names_(names) {}

  void Names(std::string_view, std::string_view race_name) override {
    order_.Title(race_name, names_);
    Fill();
  }
  void Turn(int16_t turn) override {
    order_.Turn();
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
  // The race's number, as on the atlas.
  size_t Number(std::string_view bytes) {
    size_t n = order_.Number(bytes, names_);
    Fill();
    return n;
  }
  // A series for each race numbered since.
  void Fill() {
    while (races_.size() < order_.size()) {
      RaceSeries race;
      race.name = order_.Name(races_.size());
      race.colour = static_cast<int>(races_.size());
      races_.push_back(std::move(race));
    }
  }

  NameDecoder& names_;
  RaceOrder order_;
  int32_t turn_ = 0;
  std::vector<RaceSeries> races_;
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
                       std::string_view input, std::string_view command,
                       HistorySources& sources, NameDecoder& names,
                       std::span<const std::string> wanted,
                       std::vector<RaceSeries>& races) {
  SeriesSink series(names);
  HistorySummary summary;
  TeeSink both(series, summary);
  // The planets only for their owners, which number the races as on the
  // atlas; the ship types come after every race.
  ReadPlan plan;
  plan.planet_details = false;
  plan.ship_types = false;
  if (!sources.Read(plan, both, summary, names)) return false;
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
    std::unordered_map<std::string, size_t> by_name;
    for (size_t i = 0; i < all.size(); ++i) {
      if (!all[i].points.empty()) by_name.emplace(all[i].name, i);
    }
    for (const std::string& name : wanted) {
      auto it = by_name.find(name);
      if (it == by_name.end()) {
        ToolMessage(err, program,
                    "no race " + QuotedInput(name) + " in " +
                        std::string(input) + " (anninfo " +
                        std::string(command) + " lists its races)");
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
