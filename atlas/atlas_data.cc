/*
 * Turns the records of a history into one JSON object, written out as they arrive. Names has to
 * come before the first block, since the head that holds them is written once; blocks of planets
 * and races follow, then the ship types, and End closes the object. Rows refer to names, races and
 * places by number, and the tables behind these numbers are written in End, because rows go on
 * adding to them until the last ship type. Planet rows carry only what changed since the planet's
 * previous row, so the blocks have to be read in order.
 */
#include "atlas/atlas_data.h"

#include <cstring>

#include "common/json_text.h"
#include "common/numbers.h"
#include "common/race_colour.h"
#include "history/columns.h"
#include "history/summary_text.h"

namespace annals {
namespace {

// The owner's place in the field arrays of Planet, and so also its bit in the mask; it must move
// with the entry in texts.
constexpr int kOwner = 9;

// Safe JSON integers: at most 15 digits.
constexpr size_t kMaxDigits = 15;

void AppendNumber(std::string& out, int64_t n) { AppendInteger(out, n); }

// The same value to the bit (the ten bytes of the 80-bit real; the rest is
// padding).
bool SameBits(const ExtendedReal& a, const ExtendedReal& b) {
  static_assert(sizeof(ExtendedReal) >= 10);
  // Bits are compared, not values: 0 and -0 count as different, and a NaN equals its own copy.
  return std::memcmp(&a, &b, 10) == 0;
}

}  // namespace

void AppendPageString(std::string& out, std::string_view text) {
  size_t from = out.size();
  AppendJsonString(out, text);
  // Only the part appended here is treated; what the caller already had in the string stays as it
  // is.
  MakeJsonScriptSafe(out, from);
}

void AppendJsonReal(std::string& out, const ExtendedReal& x) {
  char buffer[kFixedBufferSize];
  size_t n = FormatFixedFast(buffer, x, 2);
  std::string_view text(buffer, n);
  std::string slow;
  // A length of 0 means the fast routine gave no text. The slow result is kept in a string
  // declared outside this block because text goes on pointing into it.
  if (n == 0) {
    AppendFixed(slow, x, 2);
    text = slow;
  }
  // Whole hundredths: the digits without the point and leading zeros.
  bool negative = !text.empty() && text[0] == '-';
  std::string_view digits = negative ? text.substr(1) : text;
  size_t point = digits.find('.');
  // Demands a digit before the point and exactly two after it: in "12.34" the point is at 2 and
  // the size is 5.
  bool plain = point != std::string_view::npos && point > 0 &&
               digits.size() == point + 3 && digits.size() - 1 <= kMaxDigits;
  for (char c : digits) {
    if (c != '.' && (c < '0' || c > '9')) plain = false;
  }
  if (!plain || (negative && digits == "0.00")) {
    AppendPageString(out, text);
    return;
  }
  size_t mark = out.size();
  if (negative) out += '-';
  size_t first = out.size();
  for (char c : digits) {
    if (c == '.') continue;
    // JSON allows no leading zeros. Zeros after the first kept digit stay, so 10.05 gives 1005.
    if (c == '0' && out.size() == first) continue;  // a leading zero
    out += c;
  }
  if (out.size() == first) {  // zero
    out.resize(mark);
    out += '0';
  }
}

AtlasData::AtlasData(OutStream& out, std::string_view title,
                     const HistorySourcePath& source, NameDecoder& names,
                     const HistorySummary& summary)
    : out_(out),
      decoder_(names),
      title_(title),
      source_(source),
      summary_(summary) {}

// Numbers are given by the decoded text, so different bytes that decode alike share one. A new
// name gets the current size of names_, which is the index it is then stored at.
int AtlasData::NameNumber(std::string_view bytes) {
  std::string text = decoder_.Decode(bytes);
  auto [it, added] =
      name_numbers_.emplace(std::move(text), static_cast<int>(names_.size()));
  if (added) names_.push_back(it->first);
  return it->second;
}

int AtlasData::RaceNumber(std::string_view bytes) {
  int name = NameNumber(bytes);
  auto [it, added] =
      race_numbers_.emplace(name, static_cast<int>(races_.size()));
  // The race table holds name numbers, not texts: a race number leads to an entry here, and that
  // entry to the name.
  if (added) races_.push_back(name);
  return it->second;
}

void AtlasData::Names(std::string_view game_name, std::string_view race_name) {
  if (begun_) return;  // the names of the first title count
  game_ = decoder_.Decode(game_name);
  player_ = decoder_.Decode(race_name);
  // The player's race is race 0: the first colour, wherever it appears.
  if (!race_name.empty()) RaceNumber(race_name);
}

// Called by Turn and OpenShips rather than at construction, so that Names can still set the game
// and player, and a history without turns gets its head too.
void AtlasData::Begin() {
  if (begun_) return;
  begun_ = true;
  std::string head = "{\"format\":1,\"title\":";
  AppendPageString(head, title_);
  head += ",\"game\":";
  AppendPageString(head, game_);
  head += ",\"player\":";
  AppendPageString(head, player_);
  head += ",\"form\":";
  AppendPageString(head, HistoryFormWord(source_.form));
  head += ",\n\"blocks\":[";
  out_.Write(head);
}

// Completes the shape [turn,[planets],[races]]. Planet rows have already gone out, while race rows
// were gathered in block_races_, so the two kinds may arrive mixed.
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
  // A block without planets does not replace the remembered order, so the next block can still be
  // guessed from the last one that had some.
  if (!block_order_.empty()) previous_order_.swap(block_order_);
  block_order_.clear();
  ++blocks_;
}

// A place is an ID with its coordinates in hundredths: planet 12 at 10.50, 20.00 has the key
// "12,1050,2000". Histories tend to repeat their planets in one order, so the planet at the same
// position of the remembered block is tried first, which saves building the key.
int AtlasData::PlaceNumber(const PlanetRecord& planet, bool& added) {
  added = false;
  size_t at = block_order_.size();
  if (at < previous_order_.size()) {
    int guess = previous_order_[at];
    const PlanetState& state = planets_[guess];
    if (state.id == planet.ID && SameBits(state.x, planet.X) &&
        SameBits(state.y, planet.Y)) {
      block_order_.push_back(guess);
      return guess;
    }
  }
  row_.clear();
  AppendNumber(row_, planet.ID);
  row_ += ',';
  AppendJsonReal(row_, planet.X);
  row_ += ',';
  AppendJsonReal(row_, planet.Y);
  auto [it, is_new] =
      place_numbers_.emplace(row_, static_cast<int>(places_.size()));
  if (is_new) {
    places_.push_back(row_);
    planets_.emplace_back();
    added = true;
  }
  PlanetState& state = planets_[it->second];
  // Refreshed for known places too: coordinates may differ in their bits and still give the same
  // key, and the next guess compares bits.
  state.id = planet.ID;
  state.x = planet.X;
  state.y = planet.Y;
  block_order_.push_back(it->second);
  return it->second;
}

void AtlasData::Planet(const PlanetRecord& planet) {
  if (ships_open_) return;
  // Records that come before any turn are put in a block for turn 0.
  if (!block_open_) Turn(0);
  bool added = false;
  int number = PlaceNumber(planet, added);
  // Taken after PlaceNumber, which may have added an element to planets_.
  PlanetState& state = planets_[number];

  // The fields as written, each compared with the planet's previous row.
  const ExtendedReal* reals[kPlanetFields] = {
      nullptr,           &planet.Size, &planet.Population, &planet.Industry,
      &planet.Resources, nullptr,      &planet.Capital,    &planet.Materials,
      &planet.Colonists, nullptr};
  // The counterpart of reals: each field has a pointer in exactly one of the two arrays, and the
  // loop relies on that.
  const ShortString* texts[kPlanetFields] = {
      &planet.Name,      nullptr, nullptr, nullptr, nullptr,
      &planet.Producing, nullptr, nullptr, nullptr, &planet.Owner};
  int mask = 0;
  values_.clear();
  for (int f = 0; f < kPlanetFields; ++f) {
    if (!added) {
      if (reals[f] != nullptr ? SameBits(state.reals[f], *reals[f])
                              : state.texts[f] == texts[f]->View()) {
        continue;  // as read before: as written before
      }
    }
    field_.clear();
    if (reals[f] != nullptr) {
      state.reals[f] = *reals[f];
      AppendJsonReal(field_, *reals[f]);
    } else {
      state.texts[f] = texts[f]->View();
      if (f == kOwner) {
        AppendNumber(field_,
                     planet.Owner.empty() ? -1 : RaceNumber(planet.Owner));
      } else {
        AppendNumber(field_, NameNumber(*texts[f]));
      }
    }
    // A changed value can still read the same in hundredths, as 10.001 and 10.002 do, and is then
    // left out. A new place writes all ten fields, mask 1023.
    if (added || field_ != state.fields[f]) {
      mask |= 1 << f;
      values_ += ',';
      values_ += field_;
      state.fields[f] = field_;
    }
  }
  row_.clear();
  if (!first_planet_in_block_) row_ += ',';
  first_planet_in_block_ = false;
  // Rows lie flat in the list, without brackets. If only size (bit 1) and owner (bit 9) changed,
  // the mask is 2 + 512 = 514 and two values follow, so the mask tells where the next row begins.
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
  // Race rows are flat as well, but of fixed length: eleven values each.
  std::string& row = block_races_;
  if (!row.empty()) row += ',';
  AppendNumber(row, RaceNumber(race.Name));
  for (const ExtendedReal* x :
       {&race.Drive, &race.Weapons, &race.Shields, &race.Cargo,
        &race.Population, &race.Industry}) {
    row += ',';
    AppendJsonReal(row, *x);
  }
  row += ',';
  AppendNumber(row, race.Planets);
  row += ',';
  AppendNumber(row, race.Relations);
  row += ',';
  AppendJsonReal(row, race.Votes);
  row += race.Full ? ",1" : ",0";
  ++race_rows_;
}

// Ends the blocks for good: from here on Turn, Planet and Race ignore their records. End calls it
// too, so the list is there even without ship types.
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
  AppendNumber(row_, RaceNumber(ship_type.Owner));
  row_ += ',';
  AppendNumber(row_, NameNumber(ship_type.Name));
  row_ += ',';
  AppendJsonReal(row_, ship_type.Drive);
  row_ += ',';
  AppendNumber(row_, ship_type.Attacks);
  for (const ExtendedReal* x :
       {&ship_type.Weapons, &ship_type.Shields, &ship_type.Cargo}) {
    row_ += ',';
    AppendJsonReal(row_, *x);
  }
  row_ += ']';
  out_.Write(row_);
  ++ship_types_;
}

void AtlasData::End() {
  OpenShips();
  std::string text = "],\n\"names\":[";
  for (size_t i = 0; i < names_.size(); ++i) {
    if (i > 0) text += ',';
    AppendPageString(text, names_[i]);
    // Long tables go out in pieces. Commas depend on the index, not on the text, so emptying it
    // between entries is harmless.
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
    text += RaceColour(i);
    text += "\"]";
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
  // The summary comes as finished JSON and bypasses AppendPageString, so its part is trimmed and
  // made fit for a script element here.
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
      // Only columns marked for the source's form are named; a table with none keeps an empty
      // list.
      if ((column.lacking & FormBit(source_.form)) == 0) continue;
      if (!first) text += ',';
      first = false;
      AppendPageString(text, column.name);
    }
    text += ']';
  }
  // Closes the last member and the object that Begin opened.
  text += "}}";
  out_.Write(text);
}

}  // namespace annals
