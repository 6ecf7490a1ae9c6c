/*
 * Builds one listing line from a race record and writes it in a single call.
 */
#include "annals/listing.h"

#include "common/numbers.h"

namespace annals {

void WriteRaceLine(OutStream& out, int16_t turn, const RaceRecord& race) {
  std::string line;
  line.reserve(96);
  AppendInteger(line, turn);
  // The order of this list is the column order D W S C P I; turn 7 with drive 1.5 begins "7 1.50".
  for (ExtendedReal v : {race.Drive, race.Weapons, race.Shields, race.Cargo,
                         race.Population, race.Industry}) {
    line += ' ';
    AppendFixed(line, v, 2);
  }
  line += ' ';
  AppendInteger(line, race.Planets);
  line += ' ';
  line += RelationLetter(race.Relations);
  line += ' ';
  AppendFixed(line, race.Votes, 2);
  out.Line(line);
}

}  // namespace annals
