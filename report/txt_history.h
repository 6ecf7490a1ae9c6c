#ifndef REPORT_TXT_HISTORY_H_
#define REPORT_TXT_HISTORY_H_

// Plain-text turn reports: the writing side prints titles, the players'
// table, planet and ship type sections; the reading side (used by the
// lister only) reads a text line by line and turns a race line into a
// RaceRecord. (Interface agreed by the team; WordList is declared in
// report/word_list.h by its implementer.)

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/host_file.h"
#include "common/out_stream.h"
#include "records/records.h"
#include "report/word_list.h"

namespace annals {

// Field texts of report lines.
std::string IntegerText(int16_t value);  // "-" for a negative value
std::string RealText(ExtendedReal value);  // "-" below 0, else 2 decimals, shortened
std::string QuoteName(std::string_view name);

class TxtHistory {
 public:
  int16_t Turn = 0;

  TxtHistory();
  virtual ~TxtHistory();
  TxtHistory(const TxtHistory&) = delete;
  TxtHistory& operator=(const TxtHistory&) = delete;

  // Writing. An empty path writes to `console` (the program's standard
  // output); any other path is created as given and written as it goes.
  void Create(std::string_view path, OutStream& console);
  void WriteTitle(std::string_view race_name, std::string_view game_name,
                  int16_t turn);
  void WritePlayersHeading();
  void WriteRace(const RaceRecord& race);
  void ResetSection();
  void WritePlanet(const PlanetRecord& planet);
  void WriteShipType(const ShipTypeRecord& ship_type);
  // Flushes and closes the text (run-time error 101 on failure).
  void Close();

  // Reading. An empty path reads standard input.
  void OpenRead(std::string_view path);
  // The next line (CR, LF or CR LF ends it; at most 255 characters kept);
  // false at the end of the text (its physical end or a byte 26).
  bool ReadLine(std::string& line);
  // Fills `race` from the words of `words`.
  static void ReadRace(const WordList& words, RaceRecord& race);
};

}  // namespace annals

#endif  // REPORT_TXT_HISTORY_H_
