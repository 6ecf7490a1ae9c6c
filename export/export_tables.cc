/*
 * Describes the export tables and turns history records into rows for a RowWriter. The column
 * arrays fix the order of the columns and mark the forms that lack one; the sink's record methods
 * write their values in that same order, with null where the form lacks the column or a real is
 * not finite as a double. The wanted mask is tested before anything is written, so an unwanted
 * table adds neither rows nor to the count.
 */
#include "export/export_tables.h"

namespace annals {
namespace {

constexpr unsigned kGvh = FormBit(HistoryForm::kGvh);
constexpr unsigned kBin = FormBit(HistoryForm::kBin);

using K = ColumnKind;

// The third value is the set of forms that lack the column, 0 meaning none. Race refers to
// "relation" and "full" by their positions 9 and 11, so a column inserted before them shifts those
// numbers as well as the order of the writer calls.
constexpr ExportColumn kRaceColumns[] = {
    {"turn", K::kInteger, 0},    {"name", K::kText, 0},
    {"drive", K::kReal, 0},      {"weapons", K::kReal, 0},
    {"shields", K::kReal, 0},    {"cargo", K::kReal, 0},
    {"population", K::kReal, 0}, {"industry", K::kReal, 0},
    {"planets", K::kInteger, 0}, {"relation", K::kText, kGvh},
    {"votes", K::kReal, 0},      {"full", K::kBoolean, kGvh | kBin},
};

// Planet tests positions 1 and 9 to 12 by number; they must keep meaning "id", "producing",
// "capital", "materials" and "colonists".
constexpr ExportColumn kPlanetColumns[] = {
    {"turn", K::kInteger, 0},
    {"id", K::kInteger, kGvh},
    {"x", K::kReal, 0},
    {"y", K::kReal, 0},
    {"name", K::kText, 0},
    {"size", K::kReal, 0},
    {"population", K::kReal, 0},
    {"industry", K::kReal, 0},
    {"resources", K::kReal, 0},
    {"producing", K::kText, kGvh},
    {"capital", K::kReal, kGvh},
    {"materials", K::kReal, kGvh},
    {"colonists", K::kReal, kGvh},
    {"owner", K::kText, 0},
};

constexpr ExportColumn kShipTypeColumns[] = {
    {"owner", K::kText, 0},   {"name", K::kText, 0},
    {"drive", K::kReal, 0},   {"attacks", K::kInteger, 0},
    {"weapons", K::kReal, 0}, {"shields", K::kReal, 0},
    {"cargo", K::kReal, 0},
};

constexpr unsigned Bit(ExportTable table) {
  return 1u << static_cast<unsigned>(table);
}

}  // namespace

std::string_view TableName(ExportTable table) {
  switch (table) {
    case ExportTable::kRaces:
      return "races";
    case ExportTable::kPlanets:
      return "planets";
    case ExportTable::kShipTypes:
      return "shiptypes";
  }
  return "";
}

// Takes only the exact spelling TableName gives, case included; without a match *table keeps its
// old value.
bool ParseExportTable(std::string_view word, ExportTable* table) {
  for (ExportTable t : kExportTables) {
    if (word == TableName(t)) {
      *table = t;
      return true;
    }
  }
  return false;
}

std::span<const ExportColumn> ColumnsOf(ExportTable table) {
  switch (table) {
    case ExportTable::kRaces:
      return kRaceColumns;
    case ExportTable::kPlanets:
      return kPlanetColumns;
    case ExportTable::kShipTypes:
      return kShipTypeColumns;
  }
  return {};
}

// Covers whole tables missing from a form, which the column masks do not show: kTxt has races
// alone, and kGvh has no ship types.
bool FormHoldsTable(HistoryForm form, ExportTable table) {
  switch (table) {
    case ExportTable::kRaces:
      return true;
    case ExportTable::kPlanets:
      return form != HistoryForm::kTxt;
    case ExportTable::kShipTypes:
      return form != HistoryForm::kTxt && form != HistoryForm::kGvh;
  }
  return false;
}

RealPrecision PrecisionOf(HistoryForm form) {
  switch (form) {
    case HistoryForm::kGch:
      return RealPrecision::kExtended;
    case HistoryForm::kGvh:
      return RealPrecision::kSingle;
    case HistoryForm::kDbf:
    case HistoryForm::kBin:
    case HistoryForm::kTxt:
      return RealPrecision::kDouble;
  }
  return RealPrecision::kExtended;
}

ExportSink::ExportSink(HistoryForm form, NameDecoder& names, RowWriter& writer,
                       unsigned wanted)
    : form_(form), names_(names), writer_(writer), wanted_(wanted) {}

// Answers from the same bit that Planet tests, so a source that skips planets on false loses no
// rows.
bool ExportSink::WantsPlanets() const {
  return (wanted_ & Bit(ExportTable::kPlanets)) != 0;
}

// For kGvh, planet column 1 has the kGvh bit in its mask, so the result is false; for kDbf the two
// share no bit and it is true. The column index is not checked against the span's size.
bool ExportSink::Held(ExportTable table, size_t column) const {
  return (ColumnsOf(table)[column].lacking & FormBit(form_)) == 0;
}

// The decoded text stays in name_ only until the next call, which clears it.
void ExportSink::Name(std::string_view bytes) {
  name_.clear();
  names_.Decode(bytes, name_);
  writer_.Text(name_);
}

void ExportSink::RealOrNull(ExportTable table, size_t column,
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
  constexpr ExportTable t = ExportTable::kRaces;
  if ((wanted_ & Bit(t)) == 0) return;
  // Counted before the row is written, so a row whose writing throws is still in the count.
  ++rows_;
  writer_.BeginRow(t);
  writer_.Integer(turn_);
  Name(race.Name);
  Real(race.Drive);
  Real(race.Weapons);
  Real(race.Shields);
  Real(race.Cargo);
  Real(race.Population);
  Real(race.Industry);
  writer_.Integer(race.Planets);
  if (Held(t, 9)) {
    char letter = RelationLetter(race.Relations);
    writer_.Text(std::string_view(&letter, 1));
  } else {
    writer_.Null();
  }
  Real(race.Votes);
  if (Held(t, 11)) {
    writer_.Boolean(race.Full);
  } else {
    writer_.Null();
  }
  writer_.EndRow();
}

void ExportSink::Planet(const PlanetRecord& planet) {
  constexpr ExportTable t = ExportTable::kPlanets;
  if ((wanted_ & Bit(t)) == 0) return;
  ++rows_;
  writer_.BeginRow(t);
  writer_.Integer(turn_);
  if (Held(t, 1)) {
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
  if (Held(t, 9)) {
    // A form that has the column passes even an empty name on as text; null is left to forms
    // without it.
    Name(planet.Producing);
  } else {
    writer_.Null();
  }
  RealOrNull(t, 10, planet.Capital);
  RealOrNull(t, 11, planet.Materials);
  RealOrNull(t, 12, planet.Colonists);
  Name(planet.Owner);
  writer_.EndRow();
}

// No turn is written, as these columns have none, and no Held test is needed while their masks are
// all 0.
void ExportSink::ShipType(const ShipTypeRecord& ship_type) {
  constexpr ExportTable t = ExportTable::kShipTypes;
  if ((wanted_ & Bit(t)) == 0) return;
  ++rows_;
  writer_.BeginRow(t);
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
