#ifndef CONVERT_GVH_FIRST_PASS_H_
#define CONVERT_GVH_FIRST_PASS_H_

// The first pass of TBL2VIEW over the race and planet tables (see
// convert/table_order.h): it enters every race name and every planet in
// the tables of the GalaxyView file being written, which come before its
// first turn.
//
// It also keeps the planets' records aside as they go, in a scratch file
// beside the history file: when the planet table turns out to be in turn
// order, they are the records of the blocks in their order, and the second
// pass copies them instead of reading the table again. The keeping ends,
// and the table is read again instead, where no scratch file can be had,
// where one of its writes fails, or at the first row of a turn lower than
// the row before.
//
// Rows are read only as far as needed: while records are kept, a row as
// the last row of its place (HistoryTables' "as before") makes that row's
// record again without being read, and an owner as before is not looked up
// again; once none are kept, only the place of a row is read, to enter its
// planet.

#include <cstdint>
#include <string>
#include <vector>

#include "common/scratch_file.h"
#include "dbase/history_tables.h"
#include "records/records.h"
#include "view/gvh_history.h"

namespace annals {

class GvhFirstPass {
 public:
  // The pass over `tables`, opened for reading with no row read yet (a
  // place read before is then one this pass entered), into the tables of
  // `history`, created and named `history_name`.
  GvhFirstPass(HistoryTables& tables, GvhHistory& history,
               const std::string& history_name);
  GvhFirstPass(const GvhFirstPass&) = delete;
  GvhFirstPass& operator=(const GvhFirstPass&) = delete;

  // Each reads the current row of its table, enters what it holds, moves
  // to the next row and returns the row's turn (rows of a negative turn
  // enter nothing). A race's name is entered cut to what the file keeps.
  // A planet whose place no row before had is entered; one with a value
  // beyond single precision, which no planet entry could match, ends the
  // run with a message naming the table and the turn.
  int16_t ReadRace();
  int16_t ReadPlanet();

  // After the pass: the planet records kept, read from their first, or
  // null when they cannot stand for the planet table (the keeping ended,
  // or the table had to be sorted, `planets_sorted`, after the pass);
  // then the scratch file is removed.
  ScratchFile* KeptPlanets(bool planets_sorted);

 private:
  // What was found for each place the tables number (the same bytes, the
  // same place): its entry, the owner it had last and that owner's entry,
  // and the record made of the last row with this place.
  struct KnownPlace {
    int16_t planet = -1;
    int16_t owner = -1;
    uint8_t owner_length = 0;
    char owner_chars[kGvhNameArea] = {};
    bool owner_known = false;
    bool record_known = false;
    uint8_t record[kGvhPlanetRecordSize];
  };

  // The place numbered `number`, or null for -1 (no place).
  KnownPlace* Known(int32_t number) {
    if (number < 0) return nullptr;
    const auto at = static_cast<size_t>(number);
    return at < known_places_.size() ? &known_places_[at] : AddKnown(at);
  }
  KnownPlace* AddKnown(size_t at);
  // The steps of ReadPlanet, each taken at one place of it: inline, and
  // defined with it, as a call per row would cost.
  //
  // The planet row read, `row`, entered, and its record kept aside; its
  // turn.
  inline int16_t EnterPlanet(const PlanetRow& row);
  // The entry of the planet read, entered first where its place is new.
  inline int16_t EntryOf(const PlanetRow& row, const KnownPlace* known);
  // The entry of the planet's owner, as found last for the place.
  inline int16_t OwnerOf(KnownPlace* known);
  // The record of the planet read (its entry `index`), kept aside.
  inline void KeepRecord(int16_t turn, int16_t index, KnownPlace* known);
  // A record kept aside; a write that fails ends the keeping.
  void Keep(int16_t turn, const uint8_t* record);
  // Removes the scratch file once the keeping has ended.
  void CloseUnlessKeeping();

  HistoryTables& tables_;
  GvhHistory& history_;
  ScratchFile kept_;
  bool keeping_ = false;
  // The turn of the last record kept: the rows kept never go back in turn.
  int16_t kept_turn_ = -1;
  uint8_t record_[kGvhPlanetRecordSize];
  RaceRecord race_;
  PlanetRecord planet_;
  std::vector<KnownPlace> known_places_;
};

}  // namespace annals

#endif  // CONVERT_GVH_FIRST_PASS_H_
