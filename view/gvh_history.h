#ifndef VIEW_GVH_HISTORY_H_
#define VIEW_GVH_HISTORY_H_

// The history file of the GalaxyView client ("gv.his"): a header, a race
// name table, a planet table, then turn blocks of fixed-size race and planet
// records. (Interface agreed by the team; the implementation and its
// documentation of the layout live here too.)

#include <cstdint>
#include <string>
#include <string_view>

#include "common/host_file.h"
#include "records/records.h"

namespace annals {

class GvhHistory {
 public:
  int16_t Turn = 0;  // stored by the main routine; unused by the operations

  GvhHistory();
  virtual ~GvhHistory();  // frees the tables; an unfinished writer is discarded
  GvhHistory(const GvhHistory&) = delete;
  GvhHistory& operator=(const GvhHistory&) = delete;

  // "gv" for an empty base name, ".his" for an empty extension.
  void OpenRead(std::string_view path);  // reads header and both tables
  void Create(std::string_view path);    // writes the header
  void Close();  // a writer's file replaces the old one only here
  const std::string& FileName() const { return file_name_; }

  // Reading, in file order.
  int16_t ReadInt16();
  void ReadRace(RaceRecord& race);
  void ReadPlanet(PlanetRecord& planet);
  void SkipRaces(int n);    // n * 32 bytes, without reading them
  void SkipPlanets(int n);  // n * 33 bytes

  // Writing: every name and planet is added before WriteTables, which comes
  // once, before the number of turns.
  void AddRaceName(std::string_view name);
  void AddPlanet(const PlanetRecord& planet);
  void WriteTables();
  void WriteInt16(int16_t value);
  void WriteRace(const RaceRecord& race);
  void WritePlanet(const PlanetRecord& planet);
  // Positions in the tables, or -1.
  int16_t FindRaceName(std::string_view name) const;
  int16_t FindPlanet(const PlanetRecord& planet) const;
  int RaceNameCount() const;
  int PlanetEntryCount() const;

 private:
  std::string file_name_;
  InFile in_;
  OutFile out_;
};

}  // namespace annals

#endif  // VIEW_GVH_HISTORY_H_
