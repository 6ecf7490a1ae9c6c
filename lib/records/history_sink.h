#ifndef RECORDS_HISTORY_SINK_H_
#define RECORDS_HISTORY_SINK_H_

// The receiving end of a whole history read front to back: each form's
// reader calls a sink in the order of its source, and each writer, lister
// and exporter is one. A reader makes one pass, holds one record of each
// kind, and hands it over by reference: a sink that keeps a value copies
// it.
//
// Order of calls for one history:
//   Names?  { Turn  Planet*  PlanetCount  BeginRaces  Race*
//          | Turn  BeginRaces  Race*  Planet*  PlanetCount }*  ShipType*  End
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
// - PlanetCount comes once in every block, from every reader, after the
//   block's last planet (where its planets would come, when it has none):
//   the number of planet records the block holds, whether they were handed
//   over or passed over (a block that breaks off in planets passed over
//   first gives those passed whole, as many as reading them would have
//   handed over); only a plan that does not look at planets
//   (ReadPlan::Planets::kNone) goes without it. A sink that only counts
//   planets can then be read with a plan that passes over them.
// What is read is the caller's choice, given to the reader as a ReadPlan;
// a sink takes what comes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/records.h"

namespace annals {

// What a reader reads of a history, beyond the turns and the races.
struct ReadPlan {
  enum class Planets {
    kRecords,  // every planet handed over (Planet), and each block's count
    kCounted,  // passed over, only each block's count given (checked where
               // the form's reader can without decoding them:
               // FormFacts::checks_passed_planets)
    kNone,     // not looked at: no Planet, no PlanetCount
  };
  Planets planets = Planets::kRecords;
  // Every value of a planet. Without them, a reader that reads values one
  // by one (the tables') may give only what a GalaxyView file keeps (its
  // name, owner, place, size, resources, population and industry) and
  // leave the ID, production, capital, materials and colonists of the
  // record as they were.
  bool planet_details = true;
  // The ship types. Without them, readers stop after the last turn block
  // and call End there, without reading what follows.
  bool ship_types = true;
  // The rows of the tables that a dBase program marked deleted (flag "*"),
  // read as every other row. Without them (the default of the programs of
  // our own, as other dBase readers do) they are passed over and counted
  // (ReadNotes); the old programs read every row.
  bool deleted_rows = false;
};

// What a reader tells of its source beside the records, counted as it
// reads. It is no call of the sink: every reader gives the same calls, and
// a sink sees only records. The frame that reads a source hands the
// reader its notes (ReadHistory), and whoever shows them reads them there;
// they are complete once the reader calls End.
struct ReadNotes {
  // Values that text reports show as "-" (a negative value, which a report
  // cannot show), read as 0. A "-" that stands for no number (a planet
  // without one), for no name, or for the relation "-" is no such value.
  int64_t values_read_as_zero = 0;
  // The rows passed over as marked deleted (ReadPlan::deleted_rows), for
  // each table that had any, in the order the tables were read: the
  // table's name as messages give it ("t/races.dbf") and the rows.
  struct DeletedRows {
    std::string table;
    int64_t rows = 0;
  };
  std::vector<DeletedRows> deleted_rows;
};

class HistorySink {
 public:
  virtual void Names(std::string_view game_name, std::string_view race_name) {
    (void)game_name;
    (void)race_name;
  }
  virtual void Turn(int16_t turn) { (void)turn; }
  virtual void BeginRaces() {}
  virtual void Planet(const PlanetRecord& planet) { (void)planet; }
  virtual void PlanetCount(int32_t count) { (void)count; }
  virtual void Race(const RaceRecord& race) { (void)race; }
  virtual void ShipType(const ShipTypeRecord& ship_type) { (void)ship_type; }
  virtual void End() {}

 protected:
  HistorySink() = default;
  ~HistorySink() = default;
};

// Hands every call to two sinks, the first first.
class TeeSink final : public HistorySink {
 public:
  TeeSink(HistorySink& a, HistorySink& b) : a_(a), b_(b) {}
  void Names(std::string_view game_name, std::string_view race_name) override {
    a_.Names(game_name, race_name);
    b_.Names(game_name, race_name);
  }
  void Turn(int16_t turn) override {
    a_.Turn(turn);
    b_.Turn(turn);
  }
  void BeginRaces() override {
    a_.BeginRaces();
    b_.BeginRaces();
  }
  void Planet(const PlanetRecord& planet) override {
    a_.Planet(planet);
    b_.Planet(planet);
  }
  void PlanetCount(int32_t count) override {
    a_.PlanetCount(count);
    b_.PlanetCount(count);
  }
  void Race(const RaceRecord& race) override {
    a_.Race(race);
    b_.Race(race);
  }
  void ShipType(const ShipTypeRecord& ship_type) override {
    a_.ShipType(ship_type);
    b_.ShipType(ship_type);
  }
  void End() override {
    a_.End();
    b_.End();
  }

 private:
  HistorySink& a_;
  HistorySink& b_;
};

}  // namespace annals

#endif  // RECORDS_HISTORY_SINK_H_
