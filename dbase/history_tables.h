#ifndef DBASE_HISTORY_TABLES_H_
#define DBASE_HISTORY_TABLES_H_

// The three history tables of one directory, "races.dbf", "planets.dbf" and
// "shiptypes.dbf", with their fixed schemas, and the conversion between their
// rows and the history records.
//
// Schemas (type, width, decimals), names stored upper case, found in any
// case:
//   races.dbf     Turn N3, Name C20, Drive N6.2, Weapons N6.2, Shields N6.2,
//                 Cargo N6.2, Population N10.2, Industry N10.2, Planets N4,
//                 Relations C1, Votes N7.2, Full L1
//                 record 1 + 80 = 81 bytes, header 32 + 12 * 32 + 1 = 417
//   planets.dbf   Turn N3, ID N4, X N7.2, Y N7.2, Name C20, Size N7.2,
//                 Population N7.2, Industry N7.2, Resources N5.2,
//                 Producing C30, Capital N7.2, Materials N8.2, Colonists N6.2,
//                 Owner C20
//                 record 1 + 138 = 139 bytes, header 32 + 14 * 32 + 1 = 481
//   shiptypes.dbf Owner C20, Name C20, Drive N6.2, Attacks N3, Weapons N6.2,
//                 Shields N6.2, Cargo N6.2
//                 record 1 + 67 = 68 bytes, header 32 + 7 * 32 + 1 = 257
//
// Cells: integers keep their low 16 bits; reals are written with two
// decimals (nines when too wide); texts are cut to the width and read back
// without blanks at either end; "Relations" holds the relation letter ("?"
// for a code outside 0..2) and reads back through RelationCode; "Full" is
// "*" or blank, and reads as false when blank or one of F f N n ? 0 (other
// programs' logical cells), true otherwise.
//
// Each table's fields are found once, at its first row read or written: a
// missing field ends the run with run-time error 255 there, a numeric field
// of the wrong type with 252. Rows are read and written in call order; this
// module never sorts. Created tables replace the old files only at a
// successful Close; until then, and after a failed run, the old files stay.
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
#include <string>
#include <string_view>

#include "common/host_file.h"
#include "dbase/dbf_table.h"
#include "records/records.h"

namespace annals {

class CodePage;

class HistoryTables {
 public:
  // The tables' file names in their directory.
  static constexpr std::string_view kRaceTableName = "races.dbf";
  static constexpr std::string_view kPlanetTableName = "planets.dbf";
  static constexpr std::string_view kShipTypeTableName = "shiptypes.dbf";
  // The file of the table `name` (one of the three) in the directory of
  // `path`, as OpenRead and Create name it.
  static std::string TablePath(std::string_view path, std::string_view name);

  int16_t Turn = 0;  // the turn of the row last read, or of the next written
  DbfTable RaceTable;
  DbfTable PlanetTable;
  DbfTable ShipTypeTable;

  HistoryTables();
  virtual ~HistoryTables();  // discards created tables that were not closed
  HistoryTables(const HistoryTables&) = delete;
  HistoryTables& operator=(const HistoryTables&) = delete;

  // Only the directory part of `path` counts; empty is the current
  // directory. A table that fails to open reads as empty (its Status and
  // Error tell why); one that cannot be created has no fields.
  void OpenRead(std::string_view path);
  void Create(std::string_view path);
  // The same, marked as holding names in `page`: each table's language
  // byte is the page's (0 for a page without one), and beside each table a
  // file of the same name with ".cpg" ("races.cpg") holds the page's name
  // ("CP866"), as other dBase readers look for it. The three files are
  // begun with the tables (a failure ends the run there, with its run-time
  // error) and put in place with them at Close, all or nothing; a .cpg
  // file that cannot be put in place ends the run naming it.
  void Create(std::string_view path, const CodePage& page);
  // Closes planets, races, ship types. For created tables this writes the
  // final headers and puts the new files in place. Returns 0, or the
  // run-time error number of the first table that could not be closed (a
  // created table that could not be created counts as one), whose name
  // FailedTable then gives. When a created table fails, none of the three
  // replaces its old file.
  int Close();
  // The name of the table (as in its messages: the directory as given and
  // the file name) that the last Close failed on; empty when none did.
  const std::string& FailedTable() const { return failed_table_; }
  // DbfTable::RequireWholeRecords of the three tables.
  void RequireWholeRecords() const;

  void ReadRace(RaceRecord& race);
  void ReadPlanet(PlanetRecord& planet);
  void ReadShipType(ShipTypeRecord& ship_type);
  // Only the "Turn" of the current row, into `Turn` and returned, then the
  // next row: a pass that counts rows by turn. The table's fields are
  // checked as ReadRace and ReadPlanet check them, with the same errors.
  int16_t ReadRaceTurn();
  int16_t ReadPlanetTurn();
  // The "Turn" of the current row, which is not read further and stays
  // current; the fields are checked as by ReadRace and ReadPlanet.
  int16_t PeekRaceTurn();
  int16_t PeekPlanetTurn();
  // The same with the race's Name, or the planet's X, Y, Size and Resources
  // (what places it), into the record; its other fields are left as they
  // were.
  int16_t ReadRaceName(RaceRecord& race);
  int16_t ReadPlanetPlace(PlanetRecord& planet);
  void WriteRace(const RaceRecord& race);
  void WritePlanet(const PlanetRecord& planet);
  void WriteShipType(const ShipTypeRecord& ship_type);

 private:
  static constexpr int kRaceFields = 12;
  static constexpr int kPlanetFields = 14;
  static constexpr int kShipTypeFields = 7;

  bool created_ = false;
  std::string failed_table_;
  // The .cpg files of created tables marked with a code page, in the
  // order of the tables in Close: planets, races, ship types.
  OutFile code_page_files_[3];
  // Fields in schema order, found at the first row; empty until then.
  DbfField* race_fields_[kRaceFields] = {};
  DbfField* planet_fields_[kPlanetFields] = {};
  DbfField* ship_type_fields_[kShipTypeFields] = {};
};

// Ends the run with the run-time error of a table that could not be opened
// or created (2 missing, 3 no such directory, 5 denied, 100 unreadable),
// naming it.
void RequireOpenTable(const DbfTable& table);

// Opens the tables that a history is read from. "races.dbf" and
// "planets.dbf" must open: either failing ends the run with its run-time
// error (before a converter creates its target). "shiptypes.dbf" is opened
// too and left to the caller (older table sets have none).
void OpenSourceTables(HistoryTables& tables, std::string_view path);

// Creates the tables that a history is converted into, ending the run with
// the run-time error of a table that cannot be created (a missing directory
// 3, no permission 5) before anything is read; with a `page`, marked as
// holding names in it (see Create).
void CreateTargetTables(HistoryTables& tables, std::string_view path,
                        const CodePage* page = nullptr);

// Closes the tables (see Close): tables read always close; a created table
// that fails ends the run with its run-time error, naming it.
void CloseTables(HistoryTables& tables);

}  // namespace annals

#endif  // DBASE_HISTORY_TABLES_H_
