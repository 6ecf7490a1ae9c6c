// Writes a report of N turns (1000 races and 1000 planets each) to a file
// through TxtHistory, for timing the report writer against copying the
// same number of bytes.
//
//   txt_write_bench FILE TURNS

#include <cstdlib>
#include <string>

#include "common/out_stream.h"
#include "report/txt_history.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  using namespace annals;
  FdOutStream console(1);
  TxtHistory report;
  report.Create(argv[1], console);
  RaceRecord race;
  PlanetRecord planet;
  int turns = std::atoi(argv[2]);
  for (int t = 0; t < turns; ++t) {
    report.WriteTitle("Me", "Game", static_cast<int16_t>(t));
    report.ResetSection();
    for (int p = 0; p < 1000; ++p) {
      planet.ID = static_cast<int16_t>(p);
      planet.X = 10.5L + p;
      planet.Y = 20.25L;
      planet.Name = "P" + std::to_string(p);
      planet.Size = 1000;
      planet.Population = 500.5L;
      planet.Industry = 250;
      planet.Resources = 1.25L;
      planet.Producing = "Capital";
      planet.Owner = p < 100 ? "" : "Race" + std::to_string(p / 100);
      report.WritePlanet(planet);
    }
    report.WritePlayersHeading();
    for (int r = 0; r < 1000; ++r) {
      race.Name = "Race" + std::to_string(r);
      race.Drive = 1.5L;
      race.Weapons = 2;
      race.Shields = 3.25L;
      race.Population = 12345.5L + r;
      race.Industry = 6789;
      race.Planets = static_cast<int16_t>(r % 100);
      race.Relations = 1;
      race.Votes = 2.5L;
      report.WriteRace(race);
    }
  }
  report.Close();
  return 0;
}
