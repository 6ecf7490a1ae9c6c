/*
 * Converts rows of three dBase tables to and from history records, and opens, creates and closes
 * those tables as one set. Fields are looked up by column name at the first row and cached until
 * the tables are opened or created again. Race and planet rows are decoded from one view of the
 * record's bytes, and planet places pass through a memo keyed by raw cell bytes, so a place seen
 * before is copied, not parsed. Each read notes its row before moving on, which is what Reread
 * steps back to. A writer sets Turn before writing rows, and the new files replace the old ones
 * only at Close.
 */
#include "dbase/history_tables.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>
#include <string>

#include "common/codepage.h"
#include "common/fatal.h"
#include "common/new_file.h"
#include "common/path.h"

namespace annals {
namespace {

// The fields of a table as DbfTable::Create takes them, from its schema.
FieldList NewFields(std::span<const TableColumn> columns) {
  FieldList fields;
  // Runs from the last column to the first, because NewField takes the fields that follow the new
  // one: the list ends up in schema order.
  for (size_t i = columns.size(); i-- > 0;) {
    const TableColumn& c = columns[i];
    fields = NewField(c.name, c.type, c.width, c.decimals, std::move(fields));
  }
  return fields;
}

// Finds the fields of one table once, in schema order, so that the first
// missing field (255) or numeric field of the wrong type (252) ends the run
// as a row read field by field would. A real column may also be read from
// a float field ('F') of another program's table.
template <size_t N>
void FindFields(DbfTable& table, DbfField* (&fields)[N],
                const TableColumn (&columns)[N]) {
  // The first entry stands for the whole array: it is set only when all N fields were found and
  // passed their check.
  if (fields[0] != nullptr) return;
  DbfField* found[N];
  for (size_t i = 0; i < N; ++i) {
    DbfField* field = table.FieldByName(columns[i].name);
    // A float field passes for "Drive", which has decimals, but not for "Turn", which has none.
    // Text columns are taken whatever their type.
    const bool numeric = field->FieldType == 'N' ||
                         (columns[i].IsReal() && field->FieldType == 'F');
    if (columns[i].IsNumber() && !numeric) {
      RunError(FaultSide::kSource, kErrFieldType,
               table.Name() + ", field " + field->FieldName);
    }
    found[i] = field;
  }
  // Copied only after the loop, so that the cache is never left half filled with fields[0] already
  // set.
  for (size_t i = 0; i < N; ++i) fields[i] = found[i];
}

// The place of the column `name` in a schema, known when compiling: a name
// that the schema lacks does not compile.
template <size_t N>
consteval size_t Column(const TableColumn (&columns)[N],
                        std::string_view name) {
  size_t i = 0;
  while (columns[i].name != name) ++i;  // beyond N: not a constant
  return i;
}

// These wrappers turn a name into an index while compiling, so f[PlanetColumn("X")] is simply f[2]
// at run time.
consteval size_t RaceColumn(std::string_view name) {
  return Column(kRaceColumns, name);
}
consteval size_t PlanetColumn(std::string_view name) {
  return Column(kPlanetColumns, name);
}
consteval size_t ShipTypeColumn(std::string_view name) {
  return Column(kShipTypeColumns, name);
}

// Wraps modulo 65536 rather than clamping: 40000 becomes -25536.
int16_t Low16(int32_t n) { return static_cast<int16_t>(n); }

// Whether `n` bytes at `a` and `b` are the same: cells of a few to some
// tens of bytes, compared a word at a time without a call.
bool SameBytes(const char* a, const char* b, size_t n) {
  // Copies the bytes out because a cell may start at any address, where a direct 64-bit load would
  // not be allowed.
  auto word = [](const char* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
  };
  if (n >= 8) {
    for (size_t i = 0; i + 8 <= n; i += 8) {
      if (word(a + i) != word(b + i)) return false;
    }
    // The last eight bytes overlap what the loop compared, which covers a tail without a byte
    // loop. For n = 20 the loop compares bytes 0 to 15 and this line bytes 12 to 19.
    return word(a + n - 8) == word(b + n - 8);
  }
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// Works out the layout of a planet row once per opened table, so that reading a row needs only
// fixed offsets and masks. The order X, Y, Size, Resources must match the order in which TakePlace
// lists the record's members.
PlaceCells PlaceCellsOf(DbfField* const* f) {
  PlaceCells cells;
  cells.fields[0] = f[PlanetColumn("X")];
  cells.fields[1] = f[PlanetColumn("Y")];
  cells.fields[2] = f[PlanetColumn("Size")];
  cells.fields[3] = f[PlanetColumn("Resources")];
  cells.keyed = true;
  for (size_t i = 0; i < PlaceMemo::kCells; ++i) {
    const DbfField* field = cells.fields[i];
    const auto offset = static_cast<size_t>(field->Offset);
    const auto width = static_cast<size_t>(field->Width);
    // One cell that is empty or wider than eight bytes rules out the key for the whole table,
    // since each cell gets one 64-bit word.
    cells.keyed = cells.keyed && width >= 1 && width <= 8;
    cells.end = std::max(cells.end, offset + width);
    cells.offsets[i] = offset;
    // Keeps the low `width` bytes of a loaded word, the cell's own bytes in little-endian order: a
    // width of 5 gives 40 one bits. Width 8 is apart because shifting a 64-bit value by 64 is
    // undefined.
    cells.masks[i] =
        width >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * width)) - 1;
    // An eight-byte load may run past a narrow cell, so this bound can lie beyond `end`: a 5-byte
    // cell needs 5 bytes to exist but 8 to be loaded.
    cells.load_end = std::max(cells.load_end, offset + 8);
  }
  const DbfField* others[PlaceCells::kOthers] = {
      f[PlanetColumn("Name")], f[PlanetColumn("Population")],
      f[PlanetColumn("Industry")], f[PlanetColumn("Owner")]};
  size_t bytes = 0;
  for (size_t i = 0; i < PlaceCells::kOthers; ++i) {
    cells.other_offsets[i] = static_cast<size_t>(others[i]->Offset);
    cells.other_widths[i] = static_cast<size_t>(others[i]->Width);
    bytes += cells.other_widths[i];
    // `end` takes in these cells too, so a row that PlaceKey accepts has them in full and they can
    // be compared without further bounds checks.
    cells.end =
        std::max(cells.end, cells.other_offsets[i] + cells.other_widths[i]);
  }
  // Zero switches off the comparison of these cells, while places may still be keyed. With the
  // schema's widths the sum is 20 + 7 + 7 + 20 = 54 bytes.
  cells.others = cells.keyed && bytes <= PlaceCells::kMaxOtherBytes ? bytes : 0;
  return cells;
}

// The cells of one row, read from the record's bytes taken once: the same
// texts and values as the fields' GetText, GetInteger and GetReal (whose
// type checks FindFields has made), without their record check per cell.
class Row {
 public:
  // Holds a view, not a copy: the read methods take all they need from a Row before they call Next
  // on its table.
  explicit Row(DbfTable& table) : bytes_(table.RecordBytes()) {}

  std::string_view Cell(const DbfField* field) const {
    const auto from = static_cast<size_t>(field->Offset);
    // A record that ends early gives an empty cell here, or a shortened one below, instead of a
    // read past its end.
    if (from >= bytes_.size()) return {};
    return bytes_.substr(from,
                         std::min<size_t>(field->Width, bytes_.size() - from));
  }
  std::string_view Text(const DbfField* field) const {
    std::string_view cell = Cell(field);
    size_t from = 0;
    while (from < cell.size() && cell[from] == ' ') ++from;
    // The blanks after a name eight at a time: the highest byte that is no
    // blank of the last eight is the end.
    constexpr uint64_t kBlanks = 0x2020202020202020u;
    size_t to = cell.size();
    // Needs eight bytes between `from` and `to`, so the load stays inside the cell. A blank cell
    // has from == to by now and comes out empty.
    while (to >= from + 8) {
      uint64_t word;
      std::memcpy(&word, cell.data() + to - 8, 8);
      if (word != kBlanks) {
        // Counts the whole blank bytes at the top of the word. For "AB" and six blanks, the XOR
        // leaves bytes 0 and 1 set, 'B' gives 0x62, countl_zero is 48 + 1 = 49, and 49 / 8 = 6
        // blanks are dropped. The last byte of the text is the highest one only in little-endian
        // order.
        to -= static_cast<size_t>(std::countl_zero(word ^ kBlanks)) / 8;
        return cell.substr(from, to - from);
      }
      to -= 8;
    }
    while (to > from && cell[to - 1] == ' ') --to;
    return cell.substr(from, to - from);
  }
  int16_t Integer(const DbfField* field) const {
    return Low16(ParseCellInteger(Cell(field)));
  }
  // The same for the "Turn" of a row, from `memo` when the cell has the
  // bytes of the turn read last: the rows of a turn come together.
  int16_t Turn(const DbfField* field, TurnMemo& memo) const {
    const std::string_view cell = Cell(field);
    // A cell that was cut short, or does not fit one word, is parsed directly and leaves the memo
    // alone.
    if (cell.empty() || cell.size() > 8 || cell.size() != field->Width) {
      return Integer(field);
    }
    const uint64_t word = CellWord(cell);
    // `set` keeps an unused memo from matching a cell by chance.
    if (!memo.set || memo.word != word) {
      memo.turn = Integer(field);
      memo.word = word;
      memo.set = true;
    }
    return memo.turn;
  }
  ExtendedReal Real(const DbfField* field) const {
    // The decimals are those of the field in the opened table, which may differ from the schema's.
    return ParseCellReal(Cell(field), field->Decimals);
  }
  // The four cells of a place in one key; false where they are not all
  // there or the key cannot hold them.
  bool PlaceKey(const PlaceCells& cells, PlaceMemo::Key* key) const {
    // This one check covers the place cells and the other cells alike; OthersAre and CopyOthers
    // rely on it.
    if (!cells.keyed || bytes_.size() < cells.end) return false;
    // With room for the widest load, each cell is one load and one mask.
    if (bytes_.size() >= cells.load_end) {
      for (size_t i = 0; i < PlaceMemo::kCells; ++i) {
        uint64_t word;
        std::memcpy(&word, bytes_.data() + cells.offsets[i], 8);
        key->cells[i] = word & cells.masks[i];
      }
      return true;
    }
    for (size_t i = 0; i < PlaceMemo::kCells; ++i) {
      // Taken when a load would pass the record's end. CellWord has to give the same word as the
      // masked load above, or one place would get two keys.
      key->cells[i] = CellWord(
          bytes_.substr(cells.fields[i]->Offset, cells.fields[i]->Width));
    }
    return true;
  }
  // Whether the other cells of a place (PlaceCells) hold `others`, their
  // bytes one after the other; and those bytes into `others`. Only for a
  // row that PlaceKey keyed and with PlaceCells::others not 0.
  bool OthersAre(const PlaceCells& cells, const char* others) const {
    for (size_t i = 0; i < PlaceCells::kOthers; ++i) {
      const size_t width = cells.other_widths[i];
      // The offset is not checked again: PlaceKey has made sure that the record reaches past the
      // last of these cells.
      if (!SameBytes(bytes_.data() + cells.other_offsets[i], others, width)) {
        return false;
      }
      others += width;
    }
    return true;
  }
  // Writes the runs in the order and widths that OthersAre walks; `others` needs room for
  // cells.others bytes.
  void CopyOthers(const PlaceCells& cells, char* others) const {
    for (size_t i = 0; i < PlaceCells::kOthers; ++i) {
      const size_t width = cells.other_widths[i];
      std::memcpy(others, bytes_.data() + cells.other_offsets[i], width);
      others += width;
    }
  }

 private:
  std::string_view bytes_;
};

// Logical cells of other programs hold T/F, Y/N, ? or a 0/1 number.
bool FullFlag(std::string_view text) {
  if (text.empty()) return false;
  // Only a text of one character can mean false, so "No" or "00" reads as true.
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
  // The length is given because `letter` is a lone character with no terminator behind it.
  field.SetString(std::string_view(&letter, 1));
}

}  // namespace

HistoryTables::HistoryTables() = default;

std::string HistoryTables::TablePath(std::string_view path,
                                     std::string_view name) {
  // Any file name in `path` is dropped: "t/old.dbf" with "races.dbf" gives "t/races.dbf".
  return SplitPath(path).directory + std::string(name);
}

std::optional<FoundEntry> HistoryTables::FindShipTypeTable(
    std::string_view path) {
  return FindEntryForReading(SplitPath(path).directory, kShipTypeTableNames);
}

std::string HistoryTables::CodePageFileName(std::string_view table_name) {
  PathParts parts = SplitPath(table_name);
  return parts.directory + parts.name + ".cpg";
}

void HistoryTables::ReadCodePageMarks(std::string_view path,
                                      CodePageRequest& request) {
  request.language_byte = ReadLanguageByte(TablePath(path, kRaceTableName));
  // Both file names in the request are bare, without the directory, and page_file is set even when
  // no text was read.
  request.language_file = kRaceTableName;
  request.page_file_text = ReadCodePageFile(path, kRaceTableName);
  request.page_file = CodePageFileName(kRaceTableName);
}

std::string HistoryTables::ReadCodePageFile(std::string_view path,
                                            std::string_view name) {
  const std::string file = CodePageFileName(TablePath(path, name));
  // O_NONBLOCK lets the open of a pipe without a writer return at once instead of hanging.
  int fd = ::open(HostPathForReading(file).c_str(),
                  O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return "";
  char bytes[64];
  ssize_t n = ::read(fd, bytes, sizeof bytes);
  ::close(fd);
  // An empty file and a failed read both count as no code page.
  if (n <= 0) return "";
  std::string_view text(bytes, static_cast<size_t>(n));
  const std::string_view blanks = " \t\r\n";
  size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return "";
  size_t last = text.find_last_not_of(blanks);
  // `last` is the index of the last character kept, hence the + 1: "KOI8-R" with a line end has
  // first 0 and last 5, so 6 characters.
  return std::string(text.substr(first, last - first + 1));
}

HistoryTables::~HistoryTables() = default;

const PlaceCells& HistoryTables::PlanetPlaceCells() {
  // Built at the first use after ForgetFields. The planet fields must have been found by then, as
  // their offsets and widths are read here.
  if (place_cells_.fields[0] == nullptr) {
    place_cells_ = PlaceCellsOf(planet_fields_);
  }
  return place_cells_;
}

// The cached pointers belong to the tables' present fields, so this must run before a table is
// opened or created again; a pointer kept longer would name a field of the former table.
void HistoryTables::ForgetFields() {
  std::fill(std::begin(race_fields_), std::end(race_fields_), nullptr);
  std::fill(std::begin(planet_fields_), std::end(planet_fields_), nullptr);
  std::fill(std::begin(ship_type_fields_), std::end(ship_type_fields_),
            nullptr);
  // Place numbers index others_ and others_known_, so the memo and those two vectors must be
  // emptied together, or a new place would be compared with an old place's bytes.
  place_memo_.Clear();
  place_cells_ = {};
  // Keeps Reread from moving a newly opened table to a row number of the former one.
  last_read_table_ = nullptr;
  planet_row_ = {};
  race_turn_ = {};
  planet_turn_ = {};
  others_ = {};
  others_known_ = {};
}

void HistoryTables::OpenRead(std::string_view path) {
  // Close looks at this flag to tell tables that are merely closed from tables to be put in place.
  created_ = false;
  ForgetFields();
  RaceTable.Open(TablePath(path, kRaceTableName));
  PlanetTable.Open(TablePath(path, kPlanetTableName));
  // Index 0 is the usual name and needs no special spelling. A later index uses the name as found;
  // when nothing is found the usual name is tried, so the failure is reported under it.
  std::optional<FoundEntry> ship_types = FindShipTypeTable(path);
  ShipTypeTable.Open(TablePath(path, ship_types && ship_types->index > 0
                                         ? std::string_view(ship_types->entry)
                                         : kShipTypeTableName));
}

void HistoryTables::Create(std::string_view path) {
  // A table that cannot be created is not reported here: the caller checks IsOpen, or Close
  // returns its error.
  created_ = true;
  ForgetFields();
  RaceTable.Create(TablePath(path, kRaceTableName), NewFields(kRaceColumns));
  PlanetTable.Create(TablePath(path, kPlanetTableName),
                     NewFields(kPlanetColumns));
  ShipTypeTable.Create(TablePath(path, kShipTypeTableName),
                       NewFields(kShipTypeColumns));
}

void HistoryTables::Create(std::string_view path, const CodePage& page) {
  Create(path);
  // The index into this list is also the index into code_page_files_, so the order must stay the
  // same as in Close.
  DbfTable* tables[] = {&PlanetTable, &RaceTable, &ShipTypeTable};
  for (DbfTable* table : tables) {
    // All three are checked before the first mark, so no .cpg file is begun for an incomplete set.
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
  // Cleared first, so that a name from an earlier Close does not outlive a successful one.
  failed_table_.clear();
  if (!created_) {
    for (DbfTable* table : tables) table->Close();
    return 0;
  }
  // Every table is written out before any replaces its old file.
  for (DbfTable* table : tables) {
    // An unopened table gives its own error, with "access denied" as the fallback; one that fails
    // to finish falls back to a write error.
    int code = 0;
    if (!table->IsOpen()) {
      code = table->ErrorOr(kErrAccessDenied);
    } else if (!table->Finish()) {
      code = table->ErrorOr(kErrWrite);
    }
    if (code != 0) {
      failed_table_ = table->Name();
      // Leaves before the commit below, so a failure in any table keeps all the old files in
      // place.
      return code;
    }
  }
  // All three replace their old files, or none does.
  FileSet set;
  for (DbfTable* table : tables) set.Add(table->Version(), table->Name());
  for (OutFile& file : code_page_files_) {
    // Open only when Create was given a page and all three tables could be created.
    if (file.IsOpen()) set.Add(file);
  }
  std::string failed;
  int code = set.TryCommit(&failed);
  for (DbfTable* table : tables) {
    // The table that the commit names is abandoned with the error code; the other two are closed
    // whether or not the commit succeeded.
    if (code != 0 && table->Name() == failed) {
      table->Abandon(code);
    } else {
      table->Close();
    }
  }
  // The set holds only tables and .cpg files, so a failed name that matches no table must be a
  // .cpg file. By now the tables have been closed, and the run can end.
  if (code != 0 && !failed.empty() && tables[0]->Name() != failed &&
      tables[1]->Name() != failed && tables[2]->Name() != failed) {
    RunError(FaultSide::kTarget, code, failed);  // a .cpg file
  }
  if (code != 0) failed_table_ = failed;
  return code;
}

void RequireOpenTable(const DbfTable& table, FaultSide side) {
  if (table.IsOpen()) return;
  // The table's own error is used where it has one, otherwise a read error.
  RunError(side, table.ErrorOr(kErrRead), table.Name());
}

void OpenSourceTables(HistoryTables& tables, std::string_view path) {
  tables.OpenRead(path);
  // Races are checked before planets, so when both are missing the message names the race table.
  RequireOpenTable(tables.RaceTable);
  RequireOpenTable(tables.PlanetTable);
}

void CreateTargetTables(HistoryTables& tables, std::string_view path,
                        const CodePage* page) {
  if (page != nullptr) {
    tables.Create(path, *page);
  } else {
    tables.Create(path);
  }
  // Checked only after all three were tried; the first failure in this order is the one reported.
  RequireOpenTable(tables.RaceTable, FaultSide::kTarget);
  RequireOpenTable(tables.PlanetTable, FaultSide::kTarget);
  RequireOpenTable(tables.ShipTypeTable, FaultSide::kTarget);
}

void CloseTables(HistoryTables& tables) {
  if (int code = tables.Close())
    RunError(FaultSide::kTarget, code, tables.FailedTable());
}

int16_t HistoryTables::ReadRace(RaceRecord& race, RaceCells cells) {
  FindFields(RaceTable, race_fields_, kRaceColumns);
  DbfField** f = race_fields_;
  // Must come before Next, as it stores the number of the row that is current now.
  MarkRead(RaceTable);
  const Row row(RaceTable);
  Turn = row.Turn(f[RaceColumn("Turn")], race_turn_);
  // The cells asked for build on each other: the name is read for kName and kAll, the rest for
  // kAll only.
  if (cells != RaceCells::kTurn) {
    race.Name.Assign(row.Text(f[RaceColumn("Name")]));
  }
  if (cells == RaceCells::kAll) {
    race.Drive = row.Real(f[RaceColumn("Drive")]);
    race.Weapons = row.Real(f[RaceColumn("Weapons")]);
    race.Shields = row.Real(f[RaceColumn("Shields")]);
    race.Cargo = row.Real(f[RaceColumn("Cargo")]);
    race.Population = row.Real(f[RaceColumn("Population")]);
    race.Industry = row.Real(f[RaceColumn("Industry")]);
    race.Planets = row.Integer(f[RaceColumn("Planets")]);
    race.Relations = RelationCode(row.Text(f[RaceColumn("Relations")]));
    race.Votes = row.Real(f[RaceColumn("Votes")]);
    race.Full = FullFlag(row.Text(f[RaceColumn("Full")]));
  }
  // Comes last, once every cell has been turned into a value, because `row` views the current
  // record.
  RaceTable.Next();
  return Turn;
}

const PlanetRow& HistoryTables::ReadPlanetTurn() {
  FindFields(PlanetTable, planet_fields_, kPlanetColumns);
  MarkRead(PlanetTable);
  PlanetRow& read = planet_row_;
  // Puts `place` back to -1 and both flags to false, so nothing of the previous planet read shows
  // through.
  read = {};
  // The place is neither looked up nor kept, so a row passed over this way does not make its place
  // one read before.
  read.turn = Turn =
      Row(PlanetTable).Turn(planet_fields_[PlanetColumn("Turn")], planet_turn_);
  PlanetTable.Next();
  return read;
}

void HistoryTables::Reread() {
  // Only the latest read of all tables can be undone: after a race read and then a planet read,
  // just the planet row comes back.
  if (last_read_table_ == nullptr) return;
  last_read_table_->SetRecNo(last_read_row_);
  last_read_table_ = nullptr;
}

namespace {

// A row's place as the memo knows it: the key of its cells' bytes (where
// they make one) and the values kept for it, or null.
struct FoundPlace {
  PlaceMemo::Key key;
  bool keyed = false;
  // Points into the memo; TakePlace copies from it and returns before anything more is kept there.
  const PlaceMemo::Values* values = nullptr;
};

inline FoundPlace FindPlace(const Row& row, const PlaceCells& cells,
                            PlaceMemo& memo) {
  FoundPlace place;
  place.keyed = row.PlaceKey(cells, &place.key);
  // After a hit, memo.Last() is taken as the number of this place, so no other place may be looked
  // up or kept before that number is read.
  if (place.keyed) place.values = memo.Find(place.key);
  return place;
}

// X, Y, Size and Resources of the row into `planet`: copied from the memo
// when a row before had the same bytes in those cells, else parsed and, with
// `keep`, kept. Returns the place's number in the memo, or -1 where it is
// not there.
int32_t TakePlace(const Row& row, const PlaceCells& cells, PlaceMemo& memo,
                  const FoundPlace& place, bool keep, PlanetRecord& planet) {
  // Same order as PlaceCells::fields, which pairs each parsed cell with its member.
  ExtendedReal* values[PlaceMemo::kCells] = {&planet.X, &planet.Y, &planet.Size,
                                             &planet.Resources};
  if (place.values != nullptr) {
    // As bytes: copying through the floating-point registers is slower.
    for (size_t i = 0; i < PlaceMemo::kCells; ++i) {
      std::memcpy(values[i], &(*place.values)[i], sizeof(ExtendedReal));
    }
    return memo.Last();
  }
  PlaceMemo::Values read;
  for (size_t i = 0; i < PlaceMemo::kCells; ++i) {
    read[i] = row.Real(cells.fields[i]);
    *values[i] = read[i];
  }
  // Tested from left to right, so Keep is not called for a row without a key or with `keep` false.
  // A place that the memo does not accept also gives -1.
  return place.keyed && keep && memo.Keep(place.key, read) ? memo.Last() : -1;
}

}  // namespace

const PlanetRow& HistoryTables::ReadPlanetRow(PlanetRecord& planet,
                                              PlanetCells cells) {
  FindFields(PlanetTable, planet_fields_, kPlanetColumns);
  DbfField** f = planet_fields_;
  MarkRead(PlanetTable);
  const Row row(PlanetTable);
  PlanetRow& read = planet_row_;
  const int16_t turn = row.Turn(f[PlanetColumn("Turn")], planet_turn_);
  Turn = turn;
  read.turn = turn;
  read.as_before = false;
  const PlaceCells& places = PlanetPlaceCells();
  // Rows of a negative turn may use a place already known, but they add no place and leave the
  // stored bytes as they are.
  const bool keep = turn >= 0;
  const FoundPlace place = FindPlace(row, places, place_memo_);
  // Must be settled before TakePlace, which may add this very place to the memo.
  read.place_read_before = place.values != nullptr;
  // Leaves others_ untouched, so a later comparison is still with the last row whose other cells
  // were read.
  if (cells == PlanetCells::kPlace) {
    read.place = TakePlace(row, places, place_memo_, place, keep, planet);
    PlanetTable.Next();
    return read;
  }
  // Where the other cells were read last with this place.
  char* others = nullptr;
  if (read.place_read_before && keep && places.others > 0) {
    const auto at = static_cast<size_t>(place_memo_.Last());
    // The vector can be shorter than the number of places, or hold false here, when a place has so
    // far been read only with kPlace.
    if (at < others_known_.size() && others_known_[at]) {
      // Runs lie end to end by place number: with 54 bytes each, place 2 starts at byte 108.
      others = others_.data() + at * places.others;
      // On a match nothing is written to `planet`, not even the place, and the stored bytes need
      // no update because they are equal. ID, Producing, Capital, Materials and Colonists are not
      // compared, so they may differ.
      if (cells == PlanetCells::kUnlessAsBefore &&
          row.OthersAre(places, others)) {
        read.as_before = true;
        read.place = place_memo_.Last();
        PlanetTable.Next();
        return read;
      }
    }
  }
  read.place = TakePlace(row, places, place_memo_, place, keep, planet);
  if (others == nullptr && keep && read.place >= 0 && places.others > 0) {
    const auto at = static_cast<size_t>(read.place);
    // Grows both vectors to reach this place. If place 3 comes when one flag exists, there are
    // then four flags and four runs, with 1 and 2 still marked unknown.
    if (at >= others_known_.size()) {
      others_known_.resize(at + 1, false);
      others_.resize((at + 1) * places.others);
    }
    others_known_[at] = true;
    // Taken only after the resize, which may move the buffer.
    others = others_.data() + at * places.others;
  }
  // Also replaces the run of a known place, so the next row is compared with this one and not with
  // the first.
  if (others != nullptr) row.CopyOthers(places, others);
  planet.Name.Assign(row.Text(f[PlanetColumn("Name")]));
  planet.Population = row.Real(f[PlanetColumn("Population")]);
  planet.Industry = row.Real(f[PlanetColumn("Industry")]);
  planet.Owner.Assign(row.Text(f[PlanetColumn("Owner")]));
  if (cells == PlanetCells::kAll) {
    planet.ID = row.Integer(f[PlanetColumn("ID")]);
    planet.Producing.Assign(row.Text(f[PlanetColumn("Producing")]));
    planet.Capital = row.Real(f[PlanetColumn("Capital")]);
    planet.Materials = row.Real(f[PlanetColumn("Materials")]);
    planet.Colonists = row.Real(f[PlanetColumn("Colonists")]);
  }
  PlanetTable.Next();
  return read;
}

void HistoryTables::ReadShipType(ShipTypeRecord& ship_type) {
  // Ship types have no "Turn" column, so this read leaves Turn as the last race or planet read set
  // it.
  FindFields(ShipTypeTable, ship_type_fields_, kShipTypeColumns);
  MarkRead(ShipTypeTable);
  DbfField** f = ship_type_fields_;
  ship_type.Owner.Assign(f[ShipTypeColumn("Owner")]->GetText());
  ship_type.Name.Assign(f[ShipTypeColumn("Name")]->GetText());
  ship_type.Drive = f[ShipTypeColumn("Drive")]->GetReal();
  // Cut to 16 bits here, as Row::Integer does for the other two tables.
  ship_type.Attacks = Low16(f[ShipTypeColumn("Attacks")]->GetInteger());
  ship_type.Weapons = f[ShipTypeColumn("Weapons")]->GetReal();
  ship_type.Shields = f[ShipTypeColumn("Shields")]->GetReal();
  ship_type.Cargo = f[ShipTypeColumn("Cargo")]->GetReal();
  ShipTypeTable.Next();
}

void HistoryTables::WriteRace(const RaceRecord& race) {
  // The new row must exist before any field is set, since the setters below write into the current
  // row.
  RaceTable.Append();
  FindFields(RaceTable, race_fields_, kRaceColumns);
  DbfField** f = race_fields_;
  // The turn comes from the member Turn, not from the record, so the caller sets it before the
  // write.
  f[RaceColumn("Turn")]->SetInteger(Turn);
  f[RaceColumn("Name")]->SetString(race.Name);
  f[RaceColumn("Drive")]->SetReal(race.Drive);
  f[RaceColumn("Weapons")]->SetReal(race.Weapons);
  f[RaceColumn("Shields")]->SetReal(race.Shields);
  f[RaceColumn("Cargo")]->SetReal(race.Cargo);
  f[RaceColumn("Population")]->SetReal(race.Population);
  f[RaceColumn("Industry")]->SetReal(race.Industry);
  f[RaceColumn("Planets")]->SetInteger(race.Planets);
  SetRelation(*f[RaceColumn("Relations")], race.Relations);
  f[RaceColumn("Votes")]->SetReal(race.Votes);
  // Nothing is written for false: the cell keeps the blank of the appended row, which FullFlag
  // reads back as false.
  if (race.Full) f[RaceColumn("Full")]->SetString("*");
}

void HistoryTables::WritePlanet(const PlanetRecord& planet) {
  PlanetTable.Append();
  // The lookup does its work at the first row only; later rows return at once with the cached
  // fields.
  FindFields(PlanetTable, planet_fields_, kPlanetColumns);
  DbfField** f = planet_fields_;
  // Fields are reached by name, so the order of these lines is free and need not follow the
  // schema.
  f[PlanetColumn("Turn")]->SetInteger(Turn);
  f[PlanetColumn("ID")]->SetInteger(planet.ID);
  f[PlanetColumn("X")]->SetReal(planet.X);
  f[PlanetColumn("Y")]->SetReal(planet.Y);
  f[PlanetColumn("Name")]->SetString(planet.Name);
  f[PlanetColumn("Size")]->SetReal(planet.Size);
  f[PlanetColumn("Population")]->SetReal(planet.Population);
  f[PlanetColumn("Industry")]->SetReal(planet.Industry);
  f[PlanetColumn("Resources")]->SetReal(planet.Resources);
  f[PlanetColumn("Producing")]->SetString(planet.Producing);
  f[PlanetColumn("Capital")]->SetReal(planet.Capital);
  f[PlanetColumn("Materials")]->SetReal(planet.Materials);
  f[PlanetColumn("Colonists")]->SetReal(planet.Colonists);
  f[PlanetColumn("Owner")]->SetString(planet.Owner);
}

void HistoryTables::WriteShipType(const ShipTypeRecord& ship_type) {
  // No turn is stored with a ship type, so the value of Turn does not matter here.
  ShipTypeTable.Append();
  FindFields(ShipTypeTable, ship_type_fields_, kShipTypeColumns);
  DbfField** f = ship_type_fields_;
  f[ShipTypeColumn("Owner")]->SetString(ship_type.Owner);
  f[ShipTypeColumn("Name")]->SetString(ship_type.Name);
  f[ShipTypeColumn("Drive")]->SetReal(ship_type.Drive);
  f[ShipTypeColumn("Attacks")]->SetInteger(ship_type.Attacks);
  f[ShipTypeColumn("Weapons")]->SetReal(ship_type.Weapons);
  f[ShipTypeColumn("Shields")]->SetReal(ship_type.Shields);
  f[ShipTypeColumn("Cargo")]->SetReal(ship_type.Cargo);
}

}  // namespace annals
