#include "atlas/atlas_data.h"

#include <cstring>

#include "common/numbers.h"
#include "common/race_colour.h"

namespace annals {
namespace {

constexpr int kName = 0;
constexpr int kProducing = 5;
constexpr int kOwner = 9;

// Safe JSON integers: at most 15 digits.
constexpr size_t kMaxDigits = 15;

void AppendNumber(std::string& out, int64_t n) { AppendInteger(out, n); }

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
  constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || c == '<') {
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  out += '"';
}

void AppendJsonReal(std::string& out, const ExtendedReal& x) {
  char buffer[kFixedBufferSize];
  size_t n = FormatFixedFast(buffer, x, 2);
  std::string_view text(buffer, n);
  std::string slow;
  if (n == 0) {
    AppendFixed(slow, x, 2);
    text = slow;
  }
  // Whole hundredths: the digits without the point and leading zeros.
  bool negative = !text.empty() && text[0] == '-';
  std::string_view digits = negative ? text.substr(1) : text;
  size_t point = digits.find('.');
  bool plain = point != std::string_view::npos && point > 0 &&
               digits.size() == point + 3 && digits.size() - 1 <= kMaxDigits;
  for (char c : digits) {
    if (c != '.' && (c < '0' || c > '9')) plain = false;
  }
  if (!plain || (negative && digits == "0.00")) {
    AppendJsonString(out, text);
    return;
  }
  size_t mark = out.size();
  if (negative) out += '-';
  size_t first = out.size();
  for (char c : digits) {
    if (c == '.') continue;
    if (c == '0' && out.size() == first) continue;  // a leading zero
    out += c;
  }
  if (out.size() == first) {  // zero
    out.resize(mark);
    out += '0';
  }
}

AtlasData::AtlasData(OutStream& out, std::string_view title,
                     std::string_view form, NameDecoder decode)
    : out_(out), decode_(decode), title_(title), form_(form) {}

int AtlasData::NameNumber(std::string_view bytes) {
  std::string text = decode_(bytes);
  auto [it, added] =
      name_numbers_.emplace(std::move(text), static_cast<int>(names_.size()));
  if (added) names_.push_back(it->first);
  return it->second;
}

int AtlasData::RaceNumber(std::string_view bytes) {
  int name = NameNumber(bytes);
  auto [it, added] =
      race_numbers_.emplace(name, static_cast<int>(races_.size()));
  if (added) races_.push_back(name);
  return it->second;
}

void AtlasData::Names(std::string_view game_name, std::string_view race_name) {
  if (begun_) return;  // the names of the first title count
  game_ = decode_(game_name);
  player_ = decode_(race_name);
  // The player's race is race 0: the first colour, wherever it appears.
  if (!race_name.empty()) RaceNumber(race_name);
}

void AtlasData::Begin() {
  if (begun_) return;
  begun_ = true;
  std::string head = "{\"format\":1,\"title\":";
  AppendJsonString(head, title_);
  head += ",\"game\":";
  AppendJsonString(head, game_);
  head += ",\"player\":";
  AppendJsonString(head, player_);
  head += ",\"form\":";
  AppendJsonString(head, form_);
  head += ",\n\"blocks\":[";
  out_.Write(head);
}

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
  ++blocks_;
}

void AtlasData::Planet(const PlanetRecord& planet) {
  if (ships_open_) return;
  if (!block_open_) Turn(0);
  row_.clear();
  AppendNumber(row_, planet.ID);
  row_ += ',';
  AppendJsonReal(row_, planet.X);
  row_ += ',';
  AppendJsonReal(row_, planet.Y);
  auto [it, added] =
      place_numbers_.emplace(row_, static_cast<int>(places_.size()));
  if (added) {
    places_.push_back(row_);
    planets_.emplace_back();
  }
  PlanetState& state = planets_[it->second];

  // The fields as written, each compared with the planet's previous row.
  std::string field;
  int mask = 0;
  std::string values;
  const ExtendedReal* reals[kPlanetFields] = {
      nullptr,           &planet.Size, &planet.Population, &planet.Industry,
      &planet.Resources, nullptr,      &planet.Capital,    &planet.Materials,
      &planet.Colonists, nullptr};
  for (int f = 0; f < kPlanetFields; ++f) {
    field.clear();
    if (f == kName) {
      AppendNumber(field, NameNumber(planet.Name));
    } else if (f == kProducing) {
      AppendNumber(field, NameNumber(planet.Producing));
    } else if (f == kOwner) {
      AppendNumber(field, planet.Owner.empty() ? -1 : RaceNumber(planet.Owner));
    } else {
      AppendJsonReal(field, *reals[f]);
    }
    if (added || field != state.fields[f]) {
      mask |= 1 << f;
      values += ',';
      values += field;
      state.fields[f] = field;
    }
  }
  row_.clear();
  if (!first_planet_in_block_) row_ += ',';
  first_planet_in_block_ = false;
  AppendNumber(row_, it->second);
  row_ += ',';
  AppendNumber(row_, mask);
  row_ += values;
  out_.Write(row_);
  ++planet_rows_;
}

void AtlasData::Race(const RaceRecord& race) {
  if (ships_open_) return;
  if (!block_open_) Turn(0);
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
    AppendJsonString(text, names_[i]);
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
  text += "]}";
  out_.Write(text);
}

}  // namespace annals
