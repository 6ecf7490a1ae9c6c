// Drives the table module for bench/dbase_bench.sh:
//   dbf_bench write DIR ROWS      planets.dbf of ROWS rows (and the others)
//   dbf_bench read DIR            reads every planet row back
//   dbf_bench sort DIR            sorts planets.dbf by Turn, descending
//   dbf_bench disksort DIR        the same with the sort that keeps only
//                                 the keys in memory
// Prints what it did, so that the work cannot be optimised away.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/fatal.h"
#include "dbase/history_tables.h"

namespace {

using annals::HistoryTables;

int Write(const std::string& dir, long rows) {
  HistoryTables tables;
  tables.Create(dir);
  annals::PlanetRecord planet;
  planet.Producing = "Drive";
  planet.Owner = "Race 7";
  for (long i = 0; i < rows; ++i) {
    tables.Turn = static_cast<int16_t>(i / 1000);
    planet.ID = static_cast<int16_t>(i % 1000);
    planet.X = static_cast<long double>(i % 800) + 0.25L;
    planet.Y = static_cast<long double>(i % 613) / 3;
    planet.Name = "Planet " + std::to_string(i % 1000);
    planet.Size = 1000;
    planet.Population = static_cast<long double>(i % 5000) / 7;
    planet.Industry = planet.Population / 2;
    planet.Resources = 1.5L;
    planet.Capital = 10;
    planet.Materials = 1234.5L;
    planet.Colonists = 2.75L;
    tables.WritePlanet(planet);
  }
  int code = tables.Close();
  std::printf("wrote %ld planet rows, close %d\n", rows, code);
  return code;
}

int Read(const std::string& dir) {
  HistoryTables tables;
  tables.OpenRead(dir);
  annals::PlanetRecord planet;
  long rows = 0;
  long double sum = 0;
  long turns = 0;
  for (tables.PlanetTable.First(); !tables.PlanetTable.AtEnd(); ++rows) {
    tables.ReadPlanet(planet);
    sum += planet.Population;
    turns += tables.Turn;
  }
  std::printf("read %ld planet rows, turn sum %ld, population sum %.2Lf\n",
              rows, turns, sum);
  return tables.Close();
}

int Sort(const std::string& dir, bool on_disk) {
  HistoryTables tables;
  tables.OpenRead(dir);
  annals::DbfTable& t = tables.PlanetTable;
  if (on_disk) t.SetSortMethod(annals::DbfTable::SortMethod::kOnDisk);
  t.Sort(t.FieldByName("Turn"), false);
  t.First();
  std::string first = t.FieldByName("Turn")->GetString();
  t.SetRecNo(t.RecCount());
  std::string last = t.FieldByName("Turn")->GetString();
  std::printf("sorted %d rows, status %d, turns %s .. %s\n", t.RecCount(),
              t.Status(), first.c_str(), last.c_str());
  return t.Status();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: dbf_bench write|read|sort|disksort DIR [ROWS]\n");
    return 2;
  }
  std::string mode = argv[1];
  std::string dir = std::string(argv[2]) + "/";
  try {
    if (mode == "write" && argc == 4) return Write(dir, std::atol(argv[3]));
    if (mode == "read") return Read(dir);
    if (mode == "sort") return Sort(dir, false);
    if (mode == "disksort") return Sort(dir, true);
  } catch (const annals::FatalError& e) {
    std::printf("%s\n", e.Line().c_str());
    return e.Code();
  }
  std::fprintf(stderr,
               "usage: dbf_bench write|read|sort|disksort DIR [ROWS]\n");
  return 2;
}
