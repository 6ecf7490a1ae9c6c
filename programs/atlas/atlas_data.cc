/*
 * Writes a history as one JSON document while its records arrive. Names has to come first, since
 * Begin puts the game and player into the head; Turn then opens a block, planet rows go out at
 * once, and race rows wait in block_races_ until CloseBlock. Tuples of Field drive both the field
 * lists and the rows, so the two cannot disagree. Formatting a text hands out its number in names_
 * or races_, which is why End writes those tables after the last row. The first ship type, or else
 * End, closes the blocks for good.
 */
#include "atlas/atlas_data.h"

#include <array>
#include <cstring>
#include <optional>
#include <tuple>
#include <type_traits>

#include "common/json_text.h"
#include "common/numbers.h"
#include "common/race_colour.h"
#include "history/columns.h"
#include "history/summary_text.h"

namespace annals {
namespace {

// Safe JSON integers: at most 15 digits.
constexpr size_t kMaxDigits = 15;

void AppendNumber(std::string& out, int64_t n) { AppendInteger(out, n); }

// A value of a record as kept to be compared with the next record's: a
// text in a string of its length, anything else as it is.
template <typename Value>
struct Kept {
  using Type = Value;
};
template <>
struct Kept<ShortString> {
  using Type = std::string;
};

// Whether `value` is `kept` to the bit (the ten bytes of the 80-bit real;
// the rest is padding).
bool SameBits(const ExtendedReal& kept, const ExtendedReal& value) {
  static_assert(sizeof(ExtendedReal) >= 10);
  // Comparing bytes rather than values lets a not-a-number match itself and tells 0 from -0, which
  // are written differently.
  return std::memcmp(&kept, &value, 10) == 0;
}
bool SameBits(const std::string& kept, const ShortString& value) {
  return kept == value.View();
}
// Whole numbers and yes-or-no values come here; reals and texts take the overloads above.
template <typename Value>
bool SameBits(const Value& kept, const Value& value) {
  return kept == value;
}
void Keep(std::string& kept, const ShortString& value) {
  kept.assign(value.View());
}
template <typename Value>
void Keep(Value& kept, const Value& value) {
  kept = value;
}

// How a text field is written: its number in "names", its number in
// "races", or that with -1 for none (an uninhabited planet's owner).
enum class TextAs { kName, kRace, kOwner };

// The table of a record's columns.
template <typename Record>
struct TableOf;
template <>
struct TableOf<RaceRecord> {
  static constexpr RecordTable kTable = RecordTable::kRaces;
};
template <>
struct TableOf<PlanetRecord> {
  static constexpr RecordTable kTable = RecordTable::kPlanets;
};
template <>
struct TableOf<ShipTypeRecord> {
  static constexpr RecordTable kTable = RecordTable::kShipTypes;
};

// A field of a row: a column of the record's table, found by its name
// when compiling, and the member of the record that holds it.
template <typename Record, typename Value>
struct Field {
  using Kept = typename Kept<Value>::Type;
  static constexpr RecordTable kTable = TableOf<Record>::kTable;
  consteval Field(std::string_view name, Value Record::*value,
                  TextAs text = TextAs::kName)
      : column(ColumnIndex(kTable, name)), member(value), as(text) {}
  size_t column;
  Value Record::*member;
  TextAs as;
};

// The rows of the document, each a list of fields in the order the
// document writes them (and names them in its field lists).
using PR = PlanetRecord;
// Together these values are the key of place_numbers_, so the same id at other coordinates becomes
// a new place with its own previous row.
constexpr std::tuple kPlaceFields{
    Field{"id", &PR::ID},
    Field{"x", &PR::X},
    Field{"y", &PR::Y},
};
// The position in this list is the bit in a planet row's mask: name is bit 0 (1), population bit 2
// (4), owner bit 9 (512). Reordering moves the bits and the written "planet_fields" together.
constexpr std::tuple kPlanetFields{
    Field{"name", &PR::Name},
    Field{"size", &PR::Size},
    Field{"population", &PR::Population},
    Field{"industry", &PR::Industry},
    Field{"resources", &PR::Resources},
    Field{"producing", &PR::Producing},
    Field{"capital", &PR::Capital},
    Field{"materials", &PR::Materials},
    Field{"colonists", &PR::Colonists},
    Field{"owner", &PR::Owner, TextAs::kOwner},
};
using RR = RaceRecord;
constexpr std::tuple kRaceFields{
    Field{"name", &RR::Name, TextAs::kRace},
    Field{"drive", &RR::Drive},
    Field{"weapons", &RR::Weapons},
    Field{"shields", &RR::Shields},
    Field{"cargo", &RR::Cargo},
    Field{"population", &RR::Population},
    Field{"industry", &RR::Industry},
    Field{"planets", &RR::Planets},
    Field{"relation", &RR::Relations},
    Field{"votes", &RR::Votes},
    Field{"full", &RR::Full},
};
using SR = ShipTypeRecord;
constexpr std::tuple kShipFields{
    Field{"owner", &SR::Owner, TextAs::kRace},
    Field{"name", &SR::Name},
    Field{"drive", &SR::Drive},
    Field{"attacks", &SR::Attacks},
    Field{"weapons", &SR::Weapons},
    Field{"shields", &SR::Shields},
    Field{"cargo", &SR::Cargo},
};
constexpr size_t kPlanetFieldCount = std::tuple_size_v<decltype(kPlanetFields)>;

// The values of a row as kept.
template <typename Row>
struct KeptRow;
template <typename... Fields>
struct KeptRow<std::tuple<Fields...>> {
  using Type = std::tuple<typename Fields::Kept...>;
};
template <typename Row>
using KeptValues = typename KeptRow<std::remove_const_t<Row>>::Type;
// With 31 fields the highest bit is 1 << 30, so the shift in Planet stays clear of the sign bit.
static_assert(kPlanetFieldCount <= 31, "the mask of a planet row is an int");

// Calls `f(i, field)` for the i-th field of `row`, in order.
template <typename Row, typename F>
constexpr void ForEachField(const Row& row, F&& f) {
  // The index goes to `f` as an integral_constant, so that a generic lambda can use it as a
  // template argument, as in std::get<i>. The comma fold keeps the calls in tuple order.
  [&]<size_t... I>(std::index_sequence<I...>) {
    (f(std::integral_constant<size_t, I>{}, std::get<I>(row)), ...);
  }
  (std::make_index_sequence<std::tuple_size_v<Row>>{});
}

// Whether the rows, and the turn where `turn`, hold every column of
// `table` once.
template <typename... Rows>
consteval bool EveryColumnOnce(RecordTable table, bool turn,
                               const Rows&... rows) {
  size_t columns = ColumnsOf(table).size();
  if ((std::tuple_size_v<Rows> + ... + (turn ? 1 : 0)) != columns) {
    return false;
  }
  for (size_t c = 0; c < columns; ++c) {
    int times = turn && ColumnsOf(table)[c].name == "turn" ? 1 : 0;
    (ForEachField(rows,
                  [&](auto, const auto& field) {
                    if (field.column == c) ++times;
                  }),
     ...);
    if (times != 1) return false;
  }
  return true;
}
// A column added to a table but not to a row here stops the build instead of being dropped
// silently from the page. The turn is counted apart because it stands at the head of a block, not
// in the rows.
static_assert(EveryColumnOnce(RecordTable::kPlanets, true, kPlaceFields,
                              kPlanetFields));
static_assert(EveryColumnOnce(RecordTable::kRaces, true, kRaceFields));
static_assert(EveryColumnOnce(RecordTable::kShipTypes, false, kShipFields));

// Appends `"key":[column,...]` of `row`.
template <typename Row>
void AppendFieldNames(std::string& out, std::string_view key, const Row& row) {
  AppendPageString(out, key);
  out += ":[";
  ForEachField(row, [&](auto i, const auto& field) {
    if (i > 0) out += ',';
    using F = std::decay_t<decltype(field)>;
    AppendPageString(out, ColumnsOf(F::kTable)[field.column].name);
  });
  out += ']';
}

}  // namespace

void AppendPageString(std::string& out, std::string_view text) {
  // Only the string appended here is made script-safe; what `out` held before stays untouched.
  size_t from = out.size();
  AppendJsonString(out, text);
  MakeJsonScriptSafe(out, from);
}

// Formats with two decimals, then drops the point: "12.50" becomes 1250, "-0.05" becomes -5. Text
// that does not fit this pattern goes out as a string instead.
void AppendJsonReal(std::string& out, const ExtendedReal& x) {
  char buffer[kFixedBufferSize];
  size_t n = FormatFixedFast(buffer, x, 2);
  std::string_view text(buffer, n);
  std::string slow;
  // A length of 0 means the fast formatter gave no text, so the general one fills `slow`, which
  // must live as long as `text` views it.
  if (n == 0) {
    AppendFixed(slow, x, 2);
    text = slow;
  }
  // Whole hundredths: the digits without the point and leading zeros.
  bool negative = !text.empty() && text[0] == '-';
  std::string_view digits = negative ? text.substr(1) : text;
  size_t point = digits.find('.');
  // Exactly two decimals and at most 15 digits, the point not counted: 13 digits before the point
  // still make a number, while 14 make 16 in all and go out as a string.
  bool plain = point != std::string_view::npos && point > 0 &&
               digits.size() == point + 3 && digits.size() - 1 <= kMaxDigits;
  for (char c : digits) {
    if (c != '.' && (c < '0' || c > '9')) plain = false;
  }
  // As a number "-0.00" would lose its sign, so it stays a string.
  if (!plain || (negative && digits == "0.00")) {
    AppendPageString(out, text);
    return;
  }
  size_t mark = out.size();
  if (negative) out += '-';
  size_t first = out.size();
  for (char c : digits) {
    if (c == '.') continue;
    // JSON forbids leading zeros. Nothing has been written since `first` only while the zeros
    // lead, so "0.05" gives 5 but "100.00" keeps its zeros and gives 10000.
    if (c == '0' && out.size() == first) continue;  // a leading zero
    out += c;
  }
  if (out.size() == first) {  // zero
    out.resize(mark);
    out += '0';
  }
}

// `place` and `read` hold raw values for the quick comparison; `written` holds the text of each
// field as last sent, which decides whether a mask bit is set.
struct AtlasData::PlanetState {
  KeptValues<decltype(kPlaceFields)> place;
  KeptValues<decltype(kPlanetFields)> read;
  std::string written[kPlanetFieldCount];
};

// `out`, `names` and `summary` are kept by reference and must outlive this object. The summary is
// read only in End, by when it has to be complete.
AtlasData::AtlasData(OutStream& out, std::string_view title,
                     const HistorySourcePath& source, NameDecoder& names,
                     const HistorySummary& summary)
    : out_(out),
      decoder_(names),
      title_(title),
      source_(source),
      summary_(summary) {}

// Defined here because destroying planets_ needs the complete PlanetState, which the header only
// declares.
AtlasData::~AtlasData() = default;

// Numbers follow first use and are keyed by the decoded text, so different bytes that decode alike
// share one number.
int AtlasData::NameNumber(std::string_view bytes) {
  std::string text = decoder_.Decode(bytes);
  auto [it, added] =
      name_numbers_.emplace(std::move(text), static_cast<int>(names_.size()));
  if (added) names_.push_back(it->first);
  return it->second;
}

int AtlasData::RaceNumber(std::string_view bytes) {
  int name = NameNumber(bytes);
  size_t race = race_order_.Number(names_[name]);
  // Relies on race_order_ giving a new name the next free number, so that races_ grows in step and
  // its index is the race number.
  if (race == races_.size()) races_.push_back(name);
  return static_cast<int>(race);
}

// Only looks up and never adds a race, so the answer depends on what has been read: a race not yet
// met gives -1.
int AtlasData::RaceIndex(std::string_view text) const {
  std::optional<size_t> race = race_order_.Find(text);
  return race ? static_cast<int>(*race) : -1;
}

// Picks the written form by the member's type at compile time. For a text this is more than
// formatting: a new name is entered in names_, and a new race in races_ as well.
template <typename Field, typename Record>
void AtlasData::AppendField(std::string& out, const Field& field,
                            const Record& record) {
  const auto& value = record.*field.member;
  using Value = std::decay_t<decltype(value)>;
  if constexpr (std::is_same_v<Value, ExtendedReal>) {
    AppendJsonReal(out, value);
  } else if constexpr (std::is_same_v<Value, ShortString>) {
    switch (field.as) {
      case TextAs::kName:
        AppendNumber(out, NameNumber(value));
        break;
      case TextAs::kRace:
        AppendNumber(out, RaceNumber(value));
        break;
      case TextAs::kOwner:
        AppendNumber(out, value.empty() ? -1 : RaceNumber(value));
        break;
    }
  } else if constexpr (std::is_same_v<Value, bool>) {
    out += value ? '1' : '0';
  } else {
    static_assert(std::is_integral_v<Value>);
    AppendNumber(out, value);
  }
}

template <typename Row, typename Record>
void AtlasData::AppendRow(std::string& out, const Row& row,
                          const Record& record) {
  ForEachField(row, [&](auto i, const auto& field) {
    if (i > 0) out += ',';
    AppendField(out, field, record);
  });
}

void AtlasData::Names(std::string_view game_name, std::string_view race_name) {
  if (!race_order_.TitleCounts()) return;  // the first title's names count
  game_ = decoder_.Decode(game_name);
  player_ = decoder_.Decode(race_name);
  // The player's race is race 0: the first colour, wherever it appears.
  if (!race_name.empty()) RaceNumber(race_name);
}

// Writes the head once, on the first turn or on OpenShips. It takes game_ and player_ as they
// stand then; a later change would not reach the head.
void AtlasData::Begin() {
  if (begun_) return;
  begun_ = true;
  race_order_.Turn();
  std::string head = "{\"format\":1,\"title\":";
  AppendPageString(head, title_);
  head += ",\"game\":";
  AppendPageString(head, game_);
  head += ",\"player\":";
  AppendPageString(head, player_);
  head += ",\"form\":";
  AppendPageString(head, HistoryFormWord(source_.form));
  head += ",\n";
  AppendFieldNames(head, "place_fields", kPlaceFields);
  head += ',';
  AppendFieldNames(head, "planet_fields", kPlanetFields);
  head += ',';
  AppendFieldNames(head, "race_fields", kRaceFields);
  head += ',';
  AppendFieldNames(head, "ship_fields", kShipFields);
  head += ",\n\"blocks\":[";
  out_.Write(head);
}

// Ends the planet array, writes the races held back for it, then closes the race array and the
// block. With no block open it does nothing, so Turn and OpenShips can call it unconditionally.
void AtlasData::CloseBlock() {
  if (!block_open_) return;
  out_.Write("],[");
  out_.Write(block_races_);
  out_.Write("]]");
  block_races_.clear();
  block_open_ = false;
}

void AtlasData::Turn(int16_t turn) {
  if (ships_open_) return;  // no turn follows the ship types
  Begin();
  CloseBlock();
  row_.clear();
  if (blocks_ > 0) row_ += ",\n";
  row_ += '[';
  AppendNumber(row_, turn);
  row_ += ",[";
  out_.Write(row_);
  block_open_ = true;
  first_planet_in_block_ = true;
  // A block without planets leaves the older order in place as the guess for the next one. After
  // the swap block_order_ holds outdated numbers, hence the clear.
  if (!block_order_.empty()) previous_order_.swap(block_order_);
  block_order_.clear();
  ++blocks_;
}

// Finds the planet's place number, or gives it the next one and sets `added`. Either way the
// number joins block_order_, once per planet row, which keeps positions comparable between blocks.
int AtlasData::PlaceNumber(const PlanetRecord& planet, bool& added) {
  added = false;
  auto same_place = [&](const PlanetState& state) {
    bool same = true;
    ForEachField(kPlaceFields, [&](auto i, const auto& field) {
      same = same && SameBits(std::get<i>(state.place), planet.*field.member);
    });
    return same;
  };
  size_t at = block_order_.size();
  // Tries the place that stood at this position in the previous block. If that block listed 4, 7,
  // 9, the second planet now is compared with place 7 first, and a match saves formatting and
  // hashing.
  if (at < previous_order_.size()) {
    int guess = previous_order_[at];
    if (same_place(planets_[guess])) {
      block_order_.push_back(guess);
      return guess;
    }
  }
  row_.clear();
  AppendRow(row_, kPlaceFields, planet);
  // The key is the formatted text, so coordinates that differ only beyond the second decimal still
  // find the same place.
  auto [it, is_new] =
      place_numbers_.emplace(row_, static_cast<int>(places_.size()));
  if (is_new) {
    places_.push_back(row_);
    planets_.emplace_back();
    added = true;
  }
  // Taken only after emplace_back, which may move the elements of planets_.
  PlanetState& state = planets_[it->second];
  // A known place can be reached with slightly different bits; keeping the latest ones lets the
  // guess match in the next block.
  ForEachField(kPlaceFields, [&](auto i, const auto& field) {
    Keep(std::get<i>(state.place), planet.*field.member);
  });
  block_order_.push_back(it->second);
  return it->second;
}

void AtlasData::Planet(const PlanetRecord& planet) {
  if (ships_open_) return;
  // A planet that comes before any turn gets a block with turn 0.
  if (!block_open_) Turn(0);
  bool added = false;
  int number = PlaceNumber(planet, added);
  PlanetState& state = planets_[number];

  // The fields as written, each compared with the planet's previous row.
  int mask = 0;
  values_.clear();
  ForEachField(kPlanetFields, [&](auto i, const auto& field) {
    auto& kept = std::get<i>(state.read);
    const auto& value = planet.*field.member;
    // In a new place nothing has been kept yet, so `added` forces every field out and the first
    // row has mask 1023, all ten bits.
    if (!added && SameBits(kept, value)) return;  // as written before
    Keep(kept, value);
    field_.clear();
    AppendField(field_, field, planet);
    std::string& written = state.written[i];
    // Bits may differ while the text does not, as with two reals that round to the same
    // hundredths; the field then stays out of the mask.
    if (added || field_ != written) {
      mask |= 1 << i;
      values_ += ',';
      values_ += field_;
      written = field_;
    }
  });
  // PlaceNumber used row_ as scratch, so it is cleared first. Rows stand without brackets, and a
  // reader finds their ends by the mask: place 7 passing to race 3 with nothing else changed is
  // 7,512,3.
  row_.clear();
  if (!first_planet_in_block_) row_ += ',';
  first_planet_in_block_ = false;
  AppendNumber(row_, number);
  row_ += ',';
  AppendNumber(row_, mask);
  row_ += values_;
  out_.Write(row_);
  ++planet_rows_;
}

void AtlasData::Race(const RaceRecord& race) {
  if (ships_open_) return;
  if (!block_open_) Turn(0);
  // Race rows are joined flat too, eleven values each, so two races make one run of 22 values.
  if (!block_races_.empty()) block_races_ += ',';
  AppendRow(block_races_, kRaceFields, race);
  ++race_rows_;
}

// Ends "blocks" and starts "ships". From here on Turn, Planet and Race ignore their records,
// because the array they write to is closed.
void AtlasData::OpenShips() {
  if (ships_open_) return;
  Begin();
  CloseBlock();
  out_.Write("],\n\"ships\":[");
  ships_open_ = true;
}

void AtlasData::ShipType(const ShipTypeRecord& ship_type) {
  OpenShips();
  row_.clear();
  if (ship_types_ > 0) row_ += ",\n";
  row_ += '[';
  AppendRow(row_, kShipFields, ship_type);
  row_ += ']';
  out_.Write(row_);
  ++ship_types_;
}

void AtlasData::End() {
  // Without ship types this still writes an empty "ships", and without any turn the head too, so
  // an empty history gives a complete document.
  OpenShips();
  std::string text = "],\n\"names\":[";
  for (size_t i = 0; i < names_.size(); ++i) {
    if (i > 0) text += ',';
    AppendPageString(text, names_[i]);
    // Long tables go out in pieces of about 64 KiB. The comma is written before an item, not after
    // it, so clearing here loses none.
    if (text.size() >= 64 * 1024) {
      out_.Write(text);
      text.clear();
    }
  }
  text += "],\n\"races\":[";
  for (size_t i = 0; i < races_.size(); ++i) {
    if (i > 0) text += ',';
    text += '[';
    AppendNumber(text, races_[i]);
    text += ",\"";
    // The index is the race number, so the colour follows from the order in which races were
    // numbered.
    text += RaceColour(i);
    text += "\"]";
  }
  text += "],\n\"palette\":[";
  for (size_t i = 0; i < kRaceColourCount; ++i) {
    if (i > 0) text += ',';
    text += '"';
    text += RaceColour(i);
    text += '"';
  }
  text += "],\n\"places\":[";
  for (size_t i = 0; i < places_.size(); ++i) {
    if (i > 0) text += ',';
    text += '[';
    text += places_[i];
    text += ']';
    if (text.size() >= 64 * 1024) {
      out_.Write(text);
      text.clear();
    }
  }
  text += "],\n\"counts\":[";
  AppendNumber(text, static_cast<int64_t>(blocks_));
  text += ',';
  AppendNumber(text, static_cast<int64_t>(planet_rows_));
  text += ',';
  AppendNumber(text, static_cast<int64_t>(race_rows_));
  text += ',';
  AppendNumber(text, static_cast<int64_t>(ship_types_));
  text += "],\n\"summary\":";
  // Marks where the summary starts, so that trimming and escaping leave the text before it alone.
  // It arrives as finished JSON and has not passed through AppendPageString.
  size_t from = text.size();
  text += SummaryJson(summary_, source_, decoder_);
  while (text.size() > from && text.back() == '\n') text.pop_back();
  MakeJsonScriptSafe(text, from);
  text += ",\n\"lacking\":{";
  for (RecordTable table : kRecordTables) {
    if (table != kRecordTables[0]) text += ',';
    AppendPageString(text, TableName(table));
    text += ":[";
    bool first = true;
    for (const RecordColumn& column : ColumnsOf(table)) {
      // Lists a column only if its `lacking` bits include the source's form; a table that lacks
      // nothing gets an empty list.
      if ((column.lacking & FormBit(source_.form)) == 0) continue;
      if (!first) text += ',';
      first = false;
      AppendPageString(text, column.name);
    }
    text += ']';
  }
  text += "}}";
  out_.Write(text);
}

}  // namespace annals
