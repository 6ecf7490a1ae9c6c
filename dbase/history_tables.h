#ifndef DBASE_HISTORY_TABLES_H_
#define DBASE_HISTORY_TABLES_H_

// The three history tables of one directory, "races.dbf", "planets.dbf" and
// "shiptypes.dbf", with their fixed schemas, and the conversion between their
// rows and the history records. (Interface agreed by the team; DbfTable is
// declared in dbase/dbf_table.h by its implementer, with at least the
// operations used below.)
//
// Operations of DbfTable that the converters and the lister rely on:
//   void First(); void Next(); void SetRecNo(int32_t n); int32_t RecNo() const;
//   int32_t RecCount() const; bool AtEnd() const;
//   DbfField* FieldByName(std::string_view name);   // 255 when missing
//   void Sort(DbfField* field, bool ascending);
//   int Status() const;  void ClearStatus();
//   int Error() const;   // run-time error number of the last operating-system
//                        // failure (2, 3, 5, 101...), 0 when none
//   bool IsOpen() const; // opened or created successfully and not closed

#include <cstdint>
#include <string_view>

#include "dbase/dbf_table.h"
#include "records/records.h"

namespace annals {

class HistoryTables {
 public:
  int16_t Turn = 0;  // the turn of the row last read, or of the next written
  DbfTable RaceTable;
  DbfTable PlanetTable;
  DbfTable ShipTypeTable;

  HistoryTables();
  virtual ~HistoryTables();  // discards created tables that were not closed

  // Only the directory part of `path` counts; empty is the current
  // directory. A table that fails to open reads as empty (its Status and
  // Error tell why); one that cannot be created has no fields.
  void OpenRead(std::string_view path);
  void Create(std::string_view path);
  // Closes planets, races, ship types. For created tables this writes the
  // final headers and puts the new files in place. Returns 0, or the
  // run-time error number of the first table that could not be closed.
  int Close();

  void ReadRace(RaceRecord& race);
  void ReadPlanet(PlanetRecord& planet);
  void ReadShipType(ShipTypeRecord& ship_type);
  void WriteRace(const RaceRecord& race);
  void WritePlanet(const PlanetRecord& planet);
  void WriteShipType(const ShipTypeRecord& ship_type);
};

}  // namespace annals

#endif  // DBASE_HISTORY_TABLES_H_
