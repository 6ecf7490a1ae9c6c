#ifndef DBASE_HISTORY_TABLES_H_
#define DBASE_HISTORY_TABLES_H_

// The three history tables of one directory, "races.dbf", "planets.dbf" and
// "shiptypes.dbf", with their fixed schemas, and the conversion between their
// rows and the history records.
//
// Schemas: kRaceColumns, kPlanetColumns and kShipTypeColumns below, the
// one description of each table's columns, from which the tables are
// created and their fields found, read and written. Names are stored upper
// case and found in any case.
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

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/codepage.h"
#include "common/fatal.h"
#include "common/host_file.h"
#include "common/path.h"
#include "dbase/dbf_table.h"
#include "dbase/place_memo.h"
#include "records/records.h"

namespace annals {

// One column of a history table. Its kind, how the cells are read and
// written, follows from the type: text ('C', and the logical 'L', read as
// text), an integer ('N' without decimals, keeping its low 16 bits) or a
// real ('N' with decimals).
struct TableColumn {
  std::string_view name;
  char type;
  uint8_t width;
  uint8_t decimals = 0;

  constexpr bool IsNumber() const { return type == 'N'; }
  constexpr bool IsReal() const { return type == 'N' && decimals > 0; }
};

inline constexpr TableColumn kRaceColumns[] = {
    {"Turn", 'N', 3},           {"Name", 'C', 20},        {"Drive", 'N', 6, 2},
    {"Weapons", 'N', 6, 2},     {"Shields", 'N', 6, 2},   {"Cargo", 'N', 6, 2},
    {"Population", 'N', 10, 2}, {"Industry", 'N', 10, 2}, {"Planets", 'N', 4},
    {"Relations", 'C', 1},      {"Votes", 'N', 7, 2},     {"Full", 'L', 1},
};
inline constexpr TableColumn kPlanetColumns[] = {
    {"Turn", 'N', 3},          {"ID", 'N', 4},
    {"X", 'N', 7, 2},          {"Y", 'N', 7, 2},
    {"Name", 'C', 20},         {"Size", 'N', 7, 2},
    {"Population", 'N', 7, 2}, {"Industry", 'N', 7, 2},
    {"Resources", 'N', 5, 2},  {"Producing", 'C', 30},
    {"Capital", 'N', 7, 2},    {"Materials", 'N', 8, 2},
    {"Colonists", 'N', 6, 2},  {"Owner", 'C', 20},
};
inline constexpr TableColumn kShipTypeColumns[] = {
    {"Owner", 'C', 20},   {"Name", 'C', 20},      {"Drive", 'N', 6, 2},
    {"Attacks", 'N', 3},  {"Weapons", 'N', 6, 2}, {"Shields", 'N', 6, 2},
    {"Cargo", 'N', 6, 2},
};

// What a read of a race row takes into its record besides the turn.
enum class RaceCells {
  kTurn,  // nothing
  kName,  // the Name
  kAll,
};

// What a read of a planet row takes into its record besides the turn.
enum class PlanetCells {
  kTurn,   // nothing
  kPlace,  // X, Y, Size and Resources, what places the planet
  // The place and Name, Population, Industry and Owner: all but the
  // details (ID, Producing, Capital, Materials and Colonists).
  kWithoutDetails,
  // The same, unless the row is as before: its place was read before, its
  // turn is 0 or more, and in Name, Population, Industry and Owner it has
  // the bytes of the last row of such a turn with that place that a read
  // of these cells (kWithoutDetails, kUnlessAsBefore or kAll) read. Then
  // the record is left as it was (a reader that kept what it made of that
  // row has it again).
  kUnlessAsBefore,
  kAll,
};

// What a read of a planet row found besides the record.
struct PlanetRow {
  int16_t turn = 0;
  // Whether the row had in X, Y, Size and Resources the bytes of a row of
  // a turn of 0 or more read before since the tables were opened, and so
  // the same values there. Places are found by those bytes among the
  // first PlaceMemo::kMaxPlaces read, where each of the four cells is at
  // most 8 bytes wide; a place beyond them is never one read before.
  bool place_read_before = false;
  // With kUnlessAsBefore, whether the row was as before.
  bool as_before = false;
  // The number of that place among the places read since the tables were
  // opened (0, 1, ... in the order they were first read; the same bytes,
  // the same number), or -1 for a place not among them (a place first
  // met in a row of a negative turn is not kept). A read of the turn alone
  // finds no place.
  int32_t place = -1;
};

class HistoryTables {
 public:
  // The tables' file names in their directory.
  static constexpr std::string_view kRaceTableName = "races.dbf";
  static constexpr std::string_view kPlanetTableName = "planets.dbf";
  static constexpr std::string_view kShipTypeTableName = "shiptypes.dbf";
  // The ship table's name cut to eight characters, as DOS stores it: read
  // where there is no "shiptypes.dbf", never written.
  static constexpr std::string_view kShortShipTypeTableName = "shiptype.dbf";
  // The names the ship table is read under, in the order they are looked
  // for.
  static constexpr std::string_view kShipTypeTableNames[] = {
      kShipTypeTableName, kShortShipTypeTableName};
  // The file of the table `name` (one of the three) in the directory of
  // `path`, as Create names it, and OpenRead for the race and planet
  // tables.
  static std::string TablePath(std::string_view path, std::string_view name);
  // The ship table that OpenRead reads in the directory of `path`: the
  // first of kShipTypeTableNames there (FindEntryForReading: as written,
  // then in another letter case), spelled as the directory holds it
  // ("SHIPTYPE.DBF"); nothing when there is none.
  static std::optional<FoundEntry> FindShipTypeTable(std::string_view path);
  // The file beside a table that names its code page: "t/races.cpg" for
  // "t/races.dbf".
  static std::string CodePageFileName(std::string_view table_name);
  // The code page's name that the .cpg file beside the table `name` of the
  // directory of `path` holds ("KOI8-R"), blanks and line ends trimmed;
  // empty when there is none or it cannot be read. Only the first 64 bytes
  // are read, and a pipe of that name is not waited for.
  static std::string ReadCodePageFile(std::string_view path,
                                      std::string_view name);
  // The marks of the names' code page in the directory of `path`, put in
  // `request`: the language byte of the race table and its .cpg file. The
  // race table holds the names that matter most; the tables are written
  // together, so they are marked alike.
  static void ReadCodePageMarks(std::string_view path,
                                CodePageRequest& request);

  int16_t Turn = 0;  // the turn of the row last read, or of the next written
  DbfTable RaceTable;
  DbfTable PlanetTable;
  DbfTable ShipTypeTable;

  HistoryTables();
  ~HistoryTables();  // discards created tables that were not closed
  HistoryTables(const HistoryTables&) = delete;
  HistoryTables& operator=(const HistoryTables&) = delete;

  // Only the directory part of `path` counts; empty is the current
  // directory. A table that fails to open reads as empty (its Status and
  // Error tell why); one that cannot be created has no fields. The ship
  // table read is the one FindShipTypeTable finds, named "shiptypes.dbf"
  // when it is that (in any case) or there is none (which then fails with
  // kErrFileNotFound), otherwise by its name in the directory
  // ("t/SHIPTYPE.DBF").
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

  // Reads the current row into the record, as much of it as `cells`
  // says, leaving the record's other fields as they were; `Turn` is the
  // row's turn, and the next row becomes current. The table's fields are
  // checked by every read alike, with the same errors. A race read returns
  // the turn; a planet read what it found of the row, valid until the next
  // planet read.
  int16_t ReadRace(RaceRecord& race, RaceCells cells = RaceCells::kAll);
  const PlanetRow& ReadPlanet(PlanetRecord& planet,
                              PlanetCells cells = PlanetCells::kAll) {
    if (cells == PlanetCells::kTurn) return ReadPlanetTurn();
    return ReadPlanetRow(planet, cells);
  }
  void ReadShipType(ShipTypeRecord& ship_type);
  // Makes the row read last, of whichever table, the current row again,
  // so that the next read of that table reads it again: a step back over
  // one read, once (a second Reread without a read between does nothing).
  // What the read took stays taken: the place of a planet row read again
  // is one read before.
  void Reread();
  void WriteRace(const RaceRecord& race);
  void WritePlanet(const PlanetRecord& planet);
  void WriteShipType(const ShipTypeRecord& ship_type);

 private:
  // The current planet row into `planet`, its place and, unless
  // `cells` is kPlace, the other cells it names, then the next row.
  const PlanetRow& ReadPlanetRow(PlanetRecord& planet, PlanetCells cells);
  // The turn of the current planet row, then the next row.
  const PlanetRow& ReadPlanetTurn();
  PlanetRow planet_row_;  // what the last planet read found
  // The table read last and its row then, for Reread; null when none is
  // to be read again.
  void MarkRead(DbfTable& table) {
    last_read_table_ = &table;
    last_read_row_ = table.RecNo();
  }
  DbfTable* last_read_table_ = nullptr;
  int32_t last_read_row_ = 0;
  // Forgets the fields found and what was read through them: the tables
  // are opened or created anew, with fields of their own.
  void ForgetFields();
  bool created_ = false;
  std::string failed_table_;
  // The places of the planet rows read, by the bytes of their cells, and
  // the cells, known from the first read of a place.
  const PlaceCells& PlanetPlaceCells();
  PlaceMemo place_memo_;
  PlaceCells place_cells_;
  // The bytes of the other cells of a place (PlaceCells), one run per
  // place number, as the last planet row read with that place held them,
  // where one was.
  std::vector<char> others_;
  std::vector<bool> others_known_;
  // The turn cell read last of each table, and its turn.
  TurnMemo race_turn_;
  TurnMemo planet_turn_;
  // The .cpg files of created tables marked with a code page, in the
  // order of the tables in Close: planets, races, ship types.
  OutFile code_page_files_[3];
  // Fields in schema order, found at the first row; empty until then.
  DbfField* race_fields_[std::size(kRaceColumns)] = {};
  DbfField* planet_fields_[std::size(kPlanetColumns)] = {};
  DbfField* ship_type_fields_[std::size(kShipTypeColumns)] = {};
};

// Ends the run with the run-time error of a table that could not be opened
// or created (2 missing, 3 no such directory, 5 denied, 100 unreadable),
// naming it as a fault of `side` (a table read, or one created).
void RequireOpenTable(const DbfTable& table,
                      FaultSide side = FaultSide::kSource);

// Opens the tables that a history is read from. "races.dbf" and
// "planets.dbf" must open: either failing ends the run with its run-time
// error (before a converter creates its target). The ship table is opened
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
