#ifndef ATLAS_ATLAS_DATA_H_
#define ATLAS_ATLAS_DATA_H_

// The data of an atlas page: a whole history written as one JSON document
// while it is read, for the page's script to decode. The writer is a
// HistorySink and holds only one turn block's races and, per planet and
// per name, what the next record is told apart from; everything else goes
// out as it comes.
//
//   {"format":1,"title":T,"game":G,"player":R,"form":F,
//    "place_fields":[column,...],"planet_fields":[column,...],
//    "race_fields":[column,...],"ship_fields":[column,...],
//    "blocks":[[turn,[planet row...],[race row...]],...],
//    "ships":[[ship field...],...],
//    "names":[text,...],            every text, referred to by number
//    "races":[[name,colour],...],   every race in colour order
//    "palette":[colour,...],        the colours races are given
//    "places":[[place field...],...],  every planet's number and position
//    "counts":[blocks,planet rows,race rows,ship types],
//    "summary":{...},               what anninfo --json tells of it
//    "lacking":{"races":[column,...],"planets":[...],"shiptypes":[...]}}
//
// The four field lists name, in their order, the values of a place, of a
// planet row, of a race row and of a ship type, each by its column in the
// tables of history/columns.h: a place holds the planet columns that tell
// one planet from another, a planet row the rest but the turn, a race row
// every race column but the turn, a ship type every column of its table.
// A reader finds a field by its name, never by its position.
//
// "lacking" names the columns that the form does not hold: their values in
// the rows are the records' defaults, never to be shown.
//
// Blocks come in the order of the source (a turn may come twice or out of
// order; the page sorts and merges them). A planet row is its place's
// number, a mask of the fields that differ from that planet's previous
// row (in the order of the source; all fields in its first row; bit i for
// the i-th name of "planet_fields"), then the values of those fields, in
// the order of the list. A race row is the values of "race_fields".
// Texts are numbers into "names", race names (a race's, an owner's)
// numbers into "races" (-1 for an uninhabited planet's owner), in the
// order of history/race_order.h (the player's race first). A relation is its
// code (0 P, 1 W, 2 -, 255 ?), a yes or no 1 or 0, a whole number itself. Reals
// are the two-decimal texts of the tables as whole hundredths
// ("12.50" is 1250), or where that is no exact JSON number (beyond 15
// digits, infinite, not a number, "-0.00") the text itself as a string.
// Every "<" in a string is written \u003c, so the document can stand in a
// <script> element.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/codepage.h"
#include "common/out_stream.h"
#include "history/detect_form.h"
#include "history/history_summary.h"
#include "history/race_order.h"
#include "records/history_sink.h"

namespace annals {

class AtlasData : public HistorySink {
 public:
  // Writes to `out`; the title, the form and the files of `source` go
  // into the document, every name as `names` decodes it, and at its end
  // the facts of `summary`, a summary fed the same history before this
  // sink (TeeSink).
  AtlasData(OutStream& out, std::string_view title,
            const HistorySourcePath& source, NameDecoder& names,
            const HistorySummary& summary);
  ~AtlasData();

  void Names(std::string_view game_name, std::string_view race_name) override;
  void Turn(int16_t turn) override;
  void Planet(const PlanetRecord& planet) override;
  void Race(const RaceRecord& race) override;
  void ShipType(const ShipTypeRecord& ship_type) override;
  // Writes the tables and ends the document.
  void End() override;

  // The number of the race named `text` (UTF-8, as decoded) in the
  // document's "races", which gives its colour (RaceColour); -1 when no
  // race of that name was written.
  int RaceIndex(std::string_view text) const;

 private:
  // A planet's place and previous row: the values as read (a value read
  // again bit for bit is not formatted again) and as written.
  struct PlanetState;
  int PlaceNumber(const PlanetRecord& planet, bool& added);
  void Begin();
  void CloseBlock();
  void OpenShips();
  int NameNumber(std::string_view bytes);
  int RaceNumber(std::string_view bytes);
  // Appends the fields of `row` (a list of the fields of a row, in
  // atlas_data.cc) of `record`, with a comma between two.
  template <typename Row, typename Record>
  void AppendRow(std::string& out, const Row& row, const Record& record);
  template <typename Field, typename Record>
  void AppendField(std::string& out, const Field& field, const Record& record);

  OutStream& out_;
  NameDecoder& decoder_;
  std::string title_;
  HistorySourcePath source_;
  const HistorySummary& summary_;
  std::string game_;
  std::string player_;
  bool begun_ = false;
  bool block_open_ = false;
  bool ships_open_ = false;
  uint64_t blocks_ = 0;
  uint64_t planet_rows_ = 0;
  uint64_t race_rows_ = 0;
  uint64_t ship_types_ = 0;
  bool first_planet_in_block_ = true;
  std::string block_races_;  // the races of the open block
  std::string row_;
  std::string field_;
  std::string values_;
  std::unordered_map<std::string, int> name_numbers_;
  std::vector<std::string> names_;  // UTF-8, in number order
  RaceOrder race_order_;
  std::vector<int> races_;  // race -> name number
  std::unordered_map<std::string, int> place_numbers_;
  std::vector<std::string> places_;  // "[id,x,y]"
  std::vector<PlanetState> planets_;
  // The places of the previous block and of this one in their order: a
  // block mostly lists the planets as the one before did.
  std::vector<int> previous_order_;
  std::vector<int> block_order_;
};

// Appends `text` as a JSON string: quotes, `"` `\` and control characters
// escaped, "<" as \u003c.
void AppendPageString(std::string& out, std::string_view text);

// Appends a real as the document writes it (see above).
void AppendJsonReal(std::string& out, const ExtendedReal& x);

}  // namespace annals

#endif  // ATLAS_ATLAS_DATA_H_
