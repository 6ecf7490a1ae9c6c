/*
 * Converts between the rows of three dBase tables and the race, planet and ship type records, and
 * sees the tables through opening, creation and replacement. A Read method takes the current row
 * and steps to the next; a Write method appends a row. The member Turn travels beside the race and
 * planet records: reading sets it, and writing stores it, so a caller sets it before each turn's
 * rows. FindFields binds column names to field pointers at a table's first row, and later rows use
 * these by position. Created tables replace old files only in Close, together with any code page
 * files.
 */
#include "dbase/history_tables.h"

#include <string>

#include "common/codepage.h"
#include "common/fatal.h"
#include "common/new_file.h"
#include "common/path.h"

namespace annals {
namespace {

// The order is binding: position i here is also position i in the matching kinds array and the
// index f[i] in the Read and Write methods. "Votes", for instance, is entry 10, so its kind is
// kRaceKinds[10] and its cell is f[10]. Moving a name alone would put values into the wrong
// columns.
constexpr std::string_view kRaceNames[] = {
    "Turn",       "Name",     "Drive",   "Weapons",   "Shields", "Cargo",
    "Population", "Industry", "Planets", "Relations", "Votes",   "Full"};
constexpr std::string_view kPlanetNames[] = {
    "Turn",    "ID",         "X",         "Y",         "Name",
    "Size",    "Population", "Industry",  "Resources", "Producing",
    "Capital", "Materials",  "Colonists", "Owner"};
constexpr std::string_view kShipTypeNames[] = {
    "Owner", "Name", "Drive", "Attacks", "Weapons", "Shields", "Cargo"};

// How a column is read and written: as text, an integer or a real.
enum Kind : char { kText = 'C', kInt = 'I', kReal = 'R' };
// Only the numeric kinds are enforced by FindFields; a kText column is accepted with whatever type
// the table gives it.
constexpr Kind kRaceKinds[] = {kInt,  kText, kReal, kReal, kReal, kReal,
                               kReal, kReal, kInt,  kText, kReal, kText};
constexpr Kind kPlanetKinds[] = {kInt,  kInt,  kReal, kReal, kText,
                                 kReal, kReal, kReal, kReal, kText,
                                 kReal, kReal, kReal, kText};
constexpr Kind kShipTypeKinds[] = {kText, kText, kReal, kInt,
                                   kReal, kReal, kReal};

// Each call takes the rest of the list as its last argument, so the columns read from the
// outermost call inwards. The width counts the decimal point: a field of 6 with 2 decimals holds
// at most 999.99. A change here also needs the name and kind arrays and the f[] indices changed.
FieldList RaceSchema() {
  return IntField(
      "Turn", 3,
      CharField(
          "Name", 20,
          NumField(
              "Drive", 6, 2,
              NumField(
                  "Weapons", 6, 2,
                  NumField(
                      "Shields", 6, 2,
                      NumField(
                          "Cargo", 6, 2,
                          NumField(
                              "Population", 10, 2,
                              NumField(
                                  "Industry", 10, 2,
                                  IntField(
                                      "Planets", 4,
                                      CharField("Relations", 1,
                                                NumField("Votes", 7, 2,
                                                         LogicalField(
                                                             "Full"))))))))))));
}

// Widths differ among the reals: Resources, with 5 and 2, ends at 99.99, while Materials, with 8
// and 2, reaches 99999.99.
FieldList PlanetSchema() {
  return IntField(
      "Turn", 3,
      IntField(
          "ID", 4,
          NumField(
              "X", 7, 2,
              NumField(
                  "Y", 7, 2,
                  CharField(
                      "Name", 20,
                      NumField(
                          "Size", 7, 2,
                          NumField(
                              "Population", 7, 2,
                              NumField(
                                  "Industry", 7, 2,
                                  NumField(
                                      "Resources", 5, 2,
                                      CharField(
                                          "Producing", 30,
                                          NumField(
                                              "Capital", 7, 2,
                                              NumField(
                                                  "Materials", 8, 2,
                                                  NumField("Colonists", 6, 2,
                                                           CharField(
                                                               "Owner",
                                                               20))))))))))))));
}

FieldList ShipTypeSchema() {
  return CharField(
      "Owner", 20,
      CharField(
          "Name", 20,
          NumField("Drive", 6, 2,
                   IntField("Attacks", 3,
                            NumField("Weapons", 6, 2,
                                     NumField("Shields", 6, 2,
                                              NumField("Cargo", 6, 2)))))));
}

// Finds the fields of one table once, in schema order, so that the first
// missing field (255) or numeric field of the wrong type (252) ends the run
// as a row read field by field would.
template <size_t N>
void FindFields(DbfTable& table, DbfField* (&fields)[N],
                const std::string_view (&names)[N], const Kind (&kinds)[N]) {
  // The first slot serves as the mark for the whole array, so the search runs once per table and
  // costs later rows a single test.
  if (fields[0] != nullptr) return;
  DbfField* found[N];
  for (size_t i = 0; i < N; ++i) {
    DbfField* field = table.FieldByName(names[i]);
    // A real may come from an 'N' or an 'F' column, but an integer only from 'N': a "Turn" column
    // of type 'F' ends the run, while a "Drive" column of that type passes.
    bool numeric = field->FieldType == 'N' ||
                   (kinds[i] == kReal && field->FieldType == 'F');
    if (kinds[i] != kText && !numeric) {
      RunError(kErrFieldType, table.Name() + ", field " + field->FieldName);
    }
    found[i] = field;
  }
  // The pointers are stored only after every column has passed, so a non-null first slot means
  // that the whole array is filled.
  for (size_t i = 0; i < N; ++i) fields[i] = found[i];
}

// Values outside the 16-bit range wrap instead of failing: 65537 becomes 1, and 40000 becomes
// -25536.
int16_t Low16(int32_t n) { return static_cast<int16_t>(n); }

// Logical cells of other programs hold T/F, Y/N, ? or a 0/1 number.
bool FullFlag(std::string_view text) {
  if (text.empty()) return false;
  // Only a single character can mean false. "N" gives false, but a longer text such as "NO" falls
  // through to true, as do "T" and the "*" that WriteRace stores.
  if (text.size() == 1) {
    switch (text[0]) {
      case 'F':
      case 'f':
      case 'N':
      case 'n':
      case '?':
      case '0':
        return false;
      default:
        break;
    }
  }
  return true;
}

void SetRelation(DbfField& field, uint8_t code) {
  char letter = RelationLetter(code);
  field.SetString(std::string_view(&letter, 1));
}

// The name of the file beside a table that names its code page.
std::string CodePageFileName(const std::string& table_name) {
  // The directory is kept and only the extension changes: "old/races.dbf" gives "old/races.cpg".
  PathParts parts = SplitPath(table_name);
  return parts.directory + parts.name + ".cpg";
}

}  // namespace

HistoryTables::HistoryTables() = default;

std::string HistoryTables::TablePath(std::string_view path,
                                     std::string_view name) {
  // The file part of `path` is dropped, so "games/old" and "games/new" both lead to
  // "games/races.dbf". To name a directory itself, the path must end with its separator.
  return SplitPath(path).directory + std::string(name);
}

HistoryTables::~HistoryTables() = default;

void HistoryTables::OpenRead(std::string_view path) {
  // Close looks at this flag to tell tables that are merely read from new ones waiting to replace
  // old files.
  created_ = false;
  // No result is checked here, so a missing table does not stop the others from being opened;
  // callers decide which of them they require.
  RaceTable.Open(TablePath(path, kRaceTableName));
  PlanetTable.Open(TablePath(path, kPlanetTableName));
  ShipTypeTable.Open(TablePath(path, kShipTypeTableName));
}

void HistoryTables::Create(std::string_view path) {
  created_ = true;
  RaceTable.Create(TablePath(path, kRaceTableName), RaceSchema());
  PlanetTable.Create(TablePath(path, kPlanetTableName), PlanetSchema());
  ShipTypeTable.Create(TablePath(path, kShipTypeTableName), ShipTypeSchema());
}

void HistoryTables::Create(std::string_view path, const CodePage& page) {
  Create(path);
  // Close lists the tables in this same order, and code_page_files_[i] belongs to tables[i].
  DbfTable* tables[] = {&PlanetTable, &RaceTable, &ShipTypeTable};
  for (DbfTable* table : tables) {
    // All three are checked before the first .cpg file is begun, so a table that could not be
    // created leaves no code page files started.
    if (!table->IsOpen()) return;  // the caller reports the table
  }
  for (int i = 0; i < 3; ++i) {
    tables[i]->SetLanguageByte(page.LanguageByte());
    OutFile& file = code_page_files_[i];
    file.Create(CodePageFileName(tables[i]->Name()));
    file.Write(page.Name().data(), page.Name().size());
  }
}

void HistoryTables::RequireWholeRecords() const {
  RaceTable.RequireWholeRecords();
  PlanetTable.RequireWholeRecords();
  ShipTypeTable.RequireWholeRecords();
}

int HistoryTables::Close() {
  DbfTable* tables[] = {&PlanetTable, &RaceTable, &ShipTypeTable};
  // Cleared first, so that a name left by an earlier failing call does not outlive a later
  // success.
  failed_table_.clear();
  if (!created_) {
    for (DbfTable* table : tables) table->Close();
    return 0;
  }
  // Every table is written out before any replaces its old file.
  for (DbfTable* table : tables) {
    int code = 0;
    if (!table->IsOpen()) {
      // A table that never opened must still yield a nonzero code, since 0 would count as success;
      // the fallback covers a table that recorded no error of its own.
      code = table->Error() != 0 ? table->Error() : kErrAccessDenied;
    } else if (!table->Finish()) {
      code = table->Error() != 0 ? table->Error() : kErrWrite;
    }
    if (code != 0) {
      failed_table_ = table->Name();
      // Returning here skips the commit below. If planets finishes and races then fails, the new
      // planets table does not replace the old one either.
      return code;
    }
  }
  // All three replace their old files, or none does.
  FileSet set;
  for (DbfTable* table : tables) set.Add(table->Version(), table->Name());
  for (OutFile& file : code_page_files_) {
    // These files are open only when the tables were created with a code page; otherwise the set
    // holds just the three tables.
    if (file.IsOpen()) set.Add(file);
  }
  std::string failed;
  int code = set.TryCommit(&failed);
  for (DbfTable* table : tables) {
    if (code != 0 && table->Name() == failed) {
      // The table that stopped the commit is given the code; the others are simply closed.
      table->Abandon(code);
    } else {
      table->Close();
    }
  }
  // A failed name that matches no table must be a code page file. It ends the run here because
  // callers look to FailedTable for a table's name.
  if (code != 0 && !failed.empty() && tables[0]->Name() != failed &&
      tables[1]->Name() != failed && tables[2]->Name() != failed) {
    RunError(code, failed);  // a .cpg file
  }
  if (code != 0) failed_table_ = failed;
  return code;
}

void RequireOpenTable(const DbfTable& table) {
  if (table.IsOpen()) return;
  // A table can be closed without an error number of its own; kErrRead then stands in, so that the
  // run never ends with code 0.
  RunError(table.Error() != 0 ? table.Error() : kErrRead, table.Name());
}

void OpenSourceTables(HistoryTables& tables, std::string_view path) {
  tables.OpenRead(path);
  RequireOpenTable(tables.RaceTable);
  // The ship type table is not required here. A caller that needs it must check it, as a failed
  // open shows only in its Status and Error.
  RequireOpenTable(tables.PlanetTable);
}

void CreateTargetTables(HistoryTables& tables, std::string_view path,
                        const CodePage* page) {
  if (page != nullptr) {
    tables.Create(path, *page);
  } else {
    tables.Create(path);
  }
  // Create itself reports nothing for a table that fails, so this is where the failure ends the
  // run, before any row is written.
  RequireOpenTable(tables.RaceTable);
  RequireOpenTable(tables.PlanetTable);
  RequireOpenTable(tables.ShipTypeTable);
}

void CloseTables(HistoryTables& tables) {
  if (int code = tables.Close()) RunError(code, tables.FailedTable());
}

// Fills the whole record from the current row and then steps on, so the caller must test AtEnd
// before the call. The turn is no part of the record and goes to the member Turn, where the next
// read of either table overwrites it.
void HistoryTables::ReadRace(RaceRecord& race) {
  FindFields(RaceTable, race_fields_, kRaceNames, kRaceKinds);
  DbfField** f = race_fields_;
  Turn = Low16(f[0]->GetInteger());
  race.Name.Assign(f[1]->GetText());
  race.Drive = f[2]->GetReal();
  race.Weapons = f[3]->GetReal();
  race.Shields = f[4]->GetReal();
  race.Cargo = f[5]->GetReal();
  race.Population = f[6]->GetReal();
  race.Industry = f[7]->GetReal();
  race.Planets = Low16(f[8]->GetInteger());
  race.Relations = RelationCode(f[9]->GetText());
  race.Votes = f[10]->GetReal();
  race.Full = FullFlag(f[11]->GetText());
  RaceTable.Next();
}

void HistoryTables::ReadPlanet(PlanetRecord& planet) {
  FindFields(PlanetTable, planet_fields_, kPlanetNames, kPlanetKinds);
  DbfField** f = planet_fields_;
  Turn = Low16(f[0]->GetInteger());
  planet.ID = Low16(f[1]->GetInteger());
  planet.X = f[2]->GetReal();
  planet.Y = f[3]->GetReal();
  planet.Name.Assign(f[4]->GetText());
  planet.Size = f[5]->GetReal();
  planet.Population = f[6]->GetReal();
  planet.Industry = f[7]->GetReal();
  planet.Resources = f[8]->GetReal();
  planet.Producing.Assign(f[9]->GetText());
  planet.Capital = f[10]->GetReal();
  planet.Materials = f[11]->GetReal();
  planet.Colonists = f[12]->GetReal();
  planet.Owner.Assign(f[13]->GetText());
  // The step comes after the last cell is read, because the field pointers give the cells of the
  // current row.
  PlanetTable.Next();
}

int16_t HistoryTables::ReadRaceTurn() {
  // Peeking leaves the row current, so the step to the next one is made here.
  Turn = PeekRaceTurn();
  RaceTable.Next();
  return Turn;
}

int16_t HistoryTables::ReadPlanetTurn() {
  Turn = PeekPlanetTurn();
  PlanetTable.Next();
  return Turn;
}

int16_t HistoryTables::PeekRaceTurn() {
  // The fields are bound here too, since a peek may be the first use of the table.
  FindFields(RaceTable, race_fields_, kRaceNames, kRaceKinds);
  return Low16(race_fields_[0]->GetInteger());
}

int16_t HistoryTables::PeekPlanetTurn() {
  FindFields(PlanetTable, planet_fields_, kPlanetNames, kPlanetKinds);
  return Low16(planet_fields_[0]->GetInteger());
}

int16_t HistoryTables::ReadRaceName(RaceRecord& race) {
  FindFields(RaceTable, race_fields_, kRaceNames, kRaceKinds);
  Turn = Low16(race_fields_[0]->GetInteger());
  race.Name.Assign(race_fields_[1]->GetText());
  RaceTable.Next();
  return Turn;
}

int16_t HistoryTables::ReadPlanetPlace(PlanetRecord& planet) {
  FindFields(PlanetTable, planet_fields_, kPlanetNames, kPlanetKinds);
  DbfField** f = planet_fields_;
  Turn = Low16(f[0]->GetInteger());
  // Indices 2, 3, 5 and 8 are X, Y, Size and Resources in kPlanetNames. Name and Owner keep what
  // an earlier read left in the record, so they must not be taken as this row's.
  planet.X = f[2]->GetReal();
  planet.Y = f[3]->GetReal();
  planet.Size = f[5]->GetReal();
  planet.Resources = f[8]->GetReal();
  PlanetTable.Next();
  return Turn;
}

// Ship type rows have no turn column, so Turn stays as the last race or planet read left it.
void HistoryTables::ReadShipType(ShipTypeRecord& ship_type) {
  FindFields(ShipTypeTable, ship_type_fields_, kShipTypeNames, kShipTypeKinds);
  DbfField** f = ship_type_fields_;
  ship_type.Owner.Assign(f[0]->GetText());
  ship_type.Name.Assign(f[1]->GetText());
  ship_type.Drive = f[2]->GetReal();
  ship_type.Attacks = Low16(f[3]->GetInteger());
  ship_type.Weapons = f[4]->GetReal();
  ship_type.Shields = f[5]->GetReal();
  ship_type.Cargo = f[6]->GetReal();
  ShipTypeTable.Next();
}

void HistoryTables::WriteRace(const RaceRecord& race) {
  // The new row must exist before the cells are set, since the setters fill the current row.
  RaceTable.Append();
  FindFields(RaceTable, race_fields_, kRaceNames, kRaceKinds);
  DbfField** f = race_fields_;
  f[0]->SetInteger(Turn);
  f[1]->SetString(race.Name);
  f[2]->SetReal(race.Drive);
  f[3]->SetReal(race.Weapons);
  f[4]->SetReal(race.Shields);
  f[5]->SetReal(race.Cargo);
  f[6]->SetReal(race.Population);
  f[7]->SetReal(race.Industry);
  f[8]->SetInteger(race.Planets);
  SetRelation(*f[9], race.Relations);
  f[10]->SetReal(race.Votes);
  // A false value writes nothing and relies on the appended row's cell being blank, which FullFlag
  // reads back as false.
  if (race.Full) f[11]->SetString("*");
}

void HistoryTables::WritePlanet(const PlanetRecord& planet) {
  PlanetTable.Append();
  FindFields(PlanetTable, planet_fields_, kPlanetNames, kPlanetKinds);
  DbfField** f = planet_fields_;
  // The turn comes from the member, not from the record: a caller that forgets to set it files the
  // planet under the previous turn.
  f[0]->SetInteger(Turn);
  f[1]->SetInteger(planet.ID);
  f[2]->SetReal(planet.X);
  f[3]->SetReal(planet.Y);
  f[4]->SetString(planet.Name);
  f[5]->SetReal(planet.Size);
  f[6]->SetReal(planet.Population);
  f[7]->SetReal(planet.Industry);
  f[8]->SetReal(planet.Resources);
  f[9]->SetString(planet.Producing);
  f[10]->SetReal(planet.Capital);
  f[11]->SetReal(planet.Materials);
  f[12]->SetReal(planet.Colonists);
  f[13]->SetString(planet.Owner);
}

// The owner's name is the row's only tie to a race; no turn is stored, so Turn need not be set for
// these rows.
void HistoryTables::WriteShipType(const ShipTypeRecord& ship_type) {
  ShipTypeTable.Append();
  FindFields(ShipTypeTable, ship_type_fields_, kShipTypeNames, kShipTypeKinds);
  DbfField** f = ship_type_fields_;
  f[0]->SetString(ship_type.Owner);
  f[1]->SetString(ship_type.Name);
  f[2]->SetReal(ship_type.Drive);
  f[3]->SetInteger(ship_type.Attacks);
  f[4]->SetReal(ship_type.Weapons);
  f[5]->SetReal(ship_type.Shields);
  f[6]->SetReal(ship_type.Cargo);
}

}  // namespace annals
