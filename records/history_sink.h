#ifndef RECORDS_HISTORY_SINK_H_
#define RECORDS_HISTORY_SINK_H_

// The receiving end of a whole history read front to back: each form's
// reader calls a sink in the order of its source, and each writer, lister
// and exporter is one. A reader makes one pass, holds one record of each
// kind, and hands it over by reference: a sink that keeps a value copies
// it.
//
// Order of calls for one history:
//   Names?  { Turn  Planet*  BeginRaces  Race*  Planet* }*  ShipType*  End
// - Names comes once, first, from forms that hold the game's name and the
//   player's race (the Communicator file; text reports give them with each
//   title line, so there it comes again with each turn).
// - Turn opens a turn block; the planets and races that follow belong to
//   it. Blocks come in the source's order: a turn may come twice or go
//   backwards (tables out of turn order, files other programs wrote).
// - Within a block, records come in the source's order (planets before
//   races in a Communicator file, races before planets elsewhere).
//   BeginRaces comes where a block's races begin, also when it has none,
//   before the source's count of them is read: a report puts the heading
//   of its players' table there, so that a damaged source leaves the report
//   as far as it got. Once per block, but from text reports, which give it
//   for each players' table they hold.
// - End comes once, after the last record, only when the whole source was
//   read; a damaged source ends the program through its fatal error before
//   End, so a sink never takes a partial history for a whole one.
// A sink that does not look at planets says so: readers that can pass over
// planet records without decoding them then do (the lister's fast path).
// A reader that passes over planets this way, checking them as reading
// them would, tells the sink how many with PassedPlanets (the
// Communicator file's), so that a sink that only counts planets can
// decline them (the summary); a damaged block first tells those passed
// whole before the damage, as many as reading them would have given.
// A sink that keeps of a planet only what a GalaxyView file keeps (its
// name, owner, place, size, resources, population and industry) says so
// with WantsPlanetDetails: a reader that reads values one by one (the
// tables') may then leave the ID, production, capital, materials and
// colonists of the record as they were.
// A sink that takes no ship types says so too: the readers then stop after
// the last turn block and call End there, without reading what follows
// (the lister, which never looked at the ship types of a Communicator
// file).

#include <cstdint>
#include <string_view>

#include "records/records.h"

namespace annals {

class HistorySink {
 public:
  virtual void Names(std::string_view game_name, std::string_view race_name) {
    (void)game_name;
    (void)race_name;
  }
  virtual void Turn(int16_t turn) { (void)turn; }
  virtual bool WantsPlanets() const { return true; }
  virtual bool WantsPlanetDetails() const { return true; }
  virtual void BeginRaces() {}
  virtual void Planet(const PlanetRecord& planet) { (void)planet; }
  virtual void PassedPlanets(int32_t count) { (void)count; }
  virtual void Race(const RaceRecord& race) { (void)race; }
  virtual bool WantsShipTypes() const { return true; }
  virtual void ShipType(const ShipTypeRecord& ship_type) { (void)ship_type; }
  virtual void End() {}

 protected:
  HistorySink() = default;
  ~HistorySink() = default;
};

}  // namespace annals

#endif  // RECORDS_HISTORY_SINK_H_
