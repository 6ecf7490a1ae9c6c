/*
 * Turns the records of a history into rows for a RowWriter, one call per column. A record whose
 * table is not in wanted_ is dropped before BeginRow, so Rows() does not count it. BeginRow puts
 * the game's number first when one is set, then the fields follow in column order up to EndRow.
 * Turn has to arrive before the races and planets it belongs to, since their rows take the number
 * from turn_.
 */
#include "export/export_tables.h"

namespace annals {
ExportSink::ExportSink(HistoryForm form, NameDecoder& names, RowWriter& writer,
                       unsigned wanted)
    : form_(form), names_(names), writer_(writer), wanted_(wanted) {}

void ExportSink::Name(std::string_view bytes) {
  // The writer gets a view of the scratch name_, which the next name overwrites: one that keeps
  // the text past the call must copy it.
  name_.clear();
  names_.Decode(bytes, name_);
  writer_.Text(name_);
}

void ExportSink::BeginRow(RecordTable table) {
  ++rows_;
  writer_.BeginRow(table);
  if (game_) writer_.Integer(*game_);
}

void ExportSink::RealOrNull(RecordTable table, size_t column,
                            const ExtendedReal& value) {
  if (Held(table, column)) {
    Real(value);
  } else {
    writer_.Null();
  }
}

void ExportSink::Real(const ExtendedReal& value) {
  // Every format holds what a double holds: a finite 80-bit value beyond
  // its range is no more a number there than infinity is.
  if (IsFiniteAt(value, RealPrecision::kDouble)) {
    writer_.Real(value);
  } else {
    writer_.Null();
  }
}

void ExportSink::Race(const RaceRecord& race) {
  constexpr RecordTable t = RecordTable::kRaces;
  if ((wanted_ & TableBit(t)) == 0) return;
  BeginRow(t);
  writer_.Integer(turn_);
  Name(race.Name);
  Real(race.Drive);
  Real(race.Weapons);
  Real(race.Shields);
  Real(race.Cargo);
  Real(race.Population);
  Real(race.Industry);
  writer_.Integer(race.Planets);
  // A column the form lacks still gets its call: a writer places values by counting calls, so a
  // skipped one would shift every later field.
  if (Held(t, ColumnIndex(t, "relation"))) {
    char letter = RelationLetter(race.Relations);
    writer_.Text(std::string_view(&letter, 1));
  } else {
    writer_.Null();
  }
  Real(race.Votes);
  if (Held(t, ColumnIndex(t, "full"))) {
    writer_.Boolean(race.Full);
  } else {
    writer_.Null();
  }
  writer_.EndRow();
}

void ExportSink::Planet(const PlanetRecord& planet) {
  constexpr RecordTable t = RecordTable::kPlanets;
  if ((wanted_ & TableBit(t)) == 0) return;
  BeginRow(t);
  writer_.Integer(turn_);
  if (Held(t, ColumnIndex(t, "id"))) {
    writer_.Integer(planet.ID);
  } else {
    writer_.Null();
  }
  Real(planet.X);
  Real(planet.Y);
  Name(planet.Name);
  Real(planet.Size);
  Real(planet.Population);
  Real(planet.Industry);
  Real(planet.Resources);
  if (Held(t, ColumnIndex(t, "producing"))) {
    Name(planet.Producing);
  } else {
    writer_.Null();
  }
  RealOrNull(t, ColumnIndex(t, "capital"), planet.Capital);
  RealOrNull(t, ColumnIndex(t, "materials"), planet.Materials);
  RealOrNull(t, ColumnIndex(t, "colonists"), planet.Colonists);
  if (planet.Owner.empty()) {
    writer_.Null();
  } else {
    Name(planet.Owner);
  }
  writer_.EndRow();
}

void ExportSink::ShipType(const ShipTypeRecord& ship_type) {
  constexpr RecordTable t = RecordTable::kShipTypes;
  if ((wanted_ & TableBit(t)) == 0) return;
  // No turn is written for a ship type: its row starts with the owner.
  BeginRow(t);
  Name(ship_type.Owner);
  Name(ship_type.Name);
  Real(ship_type.Drive);
  writer_.Integer(ship_type.Attacks);
  Real(ship_type.Weapons);
  Real(ship_type.Shields);
  Real(ship_type.Cargo);
  writer_.EndRow();
}

}  // namespace annals
