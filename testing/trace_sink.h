#ifndef TESTING_TRACE_SINK_H_
#define TESTING_TRACE_SINK_H_

// A HistorySink for the tests that compare readings: every call as one
// line, reals in hundredths (the two decimals of reports and tables):
//   "T 3"     Turn            "B"      BeginRaces
//   "P ..."   Planet          "C 40"   PlanetCount
//   "R ..."   Race            "S ..."  ShipType
//   "E"       End
// With Fields::kEvery a record's line holds every field, its texts in
// brackets ("R [Red Giants] 150 ... 2 250 full"); with Fields::kShared only
// what every form holds alike, texts bare and no BeginRaces (which text
// reports give for each players' table): a planet's name, place, size,
// population, industry, resources and owner, a race's name, technologies,
// population, industry, planets and votes.

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "records/history_sink.h"

namespace annals::test {

// A real at two decimals, as a whole number of hundredths.
inline std::string Centi(const ExtendedReal& x) {
  return std::to_string(std::llround(x * 100));
}

class TraceSink : public HistorySink {
 public:
  enum class Fields { kEvery, kShared };
  explicit TraceSink(Fields fields = Fields::kEvery) : fields_(fields) {}

  std::vector<std::string> lines;
  std::vector<std::string> names;  // "GAME/RACE", one for each Names

  void Names(std::string_view game, std::string_view race) override {
    names.push_back(std::string(game) + "/" + std::string(race));
  }
  void Turn(int16_t turn) override {
    lines.push_back("T " + std::to_string(turn));
  }
  void BeginRaces() override {
    if (fields_ == Fields::kEvery) lines.push_back("B");
  }
  void PlanetCount(int32_t count) override {
    lines.push_back("C " + std::to_string(count));
  }
  void Race(const RaceRecord& r) override {
    std::string line = "R " + Text(r.Name) + " " + Centi(r.Drive) + " " +
                       Centi(r.Weapons) + " " + Centi(r.Shields) + " " +
                       Centi(r.Cargo) + " " + Centi(r.Population) + " " +
                       Centi(r.Industry) + " " + std::to_string(r.Planets) +
                       " ";
    if (fields_ == Fields::kEvery) line += std::to_string(r.Relations) + " ";
    line += Centi(r.Votes);
    if (fields_ == Fields::kEvery && r.Full) line += " full";
    lines.push_back(line);
  }
  void Planet(const PlanetRecord& p) override {
    if (fields_ == Fields::kShared) {
      lines.push_back("P " + p.Name.Str() + " " + Centi(p.X) + " " +
                      Centi(p.Y) + " " + Centi(p.Size) + " " +
                      Centi(p.Population) + " " + Centi(p.Industry) + " " +
                      Centi(p.Resources) + " " + p.Owner.Str());
      return;
    }
    lines.push_back("P " + std::to_string(p.ID) + " " + Centi(p.X) + " " +
                    Centi(p.Y) + " " + Text(p.Name) + " " + Centi(p.Size) +
                    " " + Centi(p.Population) + " " + Centi(p.Industry) + " " +
                    Centi(p.Resources) + " " + Text(p.Producing) + " " +
                    Centi(p.Capital) + " " + Centi(p.Materials) + " " +
                    Centi(p.Colonists) + " " + Text(p.Owner));
  }
  void ShipType(const ShipTypeRecord& s) override {
    lines.push_back("S " + Text(s.Owner) + " " + Text(s.Name) + " " +
                    Centi(s.Drive) + " " + std::to_string(s.Attacks) + " " +
                    Centi(s.Weapons) + " " + Centi(s.Shields) + " " +
                    Centi(s.Cargo));
  }
  void End() override { lines.push_back("E"); }

 private:
  std::string Text(const ShortString& text) const {
    return fields_ == Fields::kEvery ? "[" + text.Str() + "]" : text.Str();
  }
  Fields fields_;
};

// The lines of the given kinds only ("TRE": turns, races and the end).
inline std::vector<std::string> Only(const std::vector<std::string>& lines,
                                     std::string_view kinds) {
  std::vector<std::string> kept;
  for (const std::string& line : lines) {
    if (kinds.find(line[0]) != std::string_view::npos) kept.push_back(line);
  }
  return kept;
}

}  // namespace annals::test

#endif  // TESTING_TRACE_SINK_H_
