/*
 * Checks HistoryTables, which keeps races, planets and ship types as three dBASE files in one
 * directory. A writer calls Create, sets the shared Turn, writes rows and calls Close, which puts
 * the new files in the place of the old ones; without a Close the old ones stay. A reader calls
 * OpenRead and then reads row by row until AtEnd, with Turn set by race and planet reads and left
 * alone by ship type reads. The tests compare files byte for byte with hand-built images, feed in
 * tables with other layouts or faults, and follow the planet memo that recognises a place or a row
 * met before. The last ones stop a replacement part way, by an error or a signal in a forked
 * child, and look at what is left in the directory.
 */
#include "dbase/history_tables.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "common/new_file.h"
#include "gtest/gtest.h"
#include "testing/dbf_bytes.h"
#include "testing/test_util.h"

namespace annals {
namespace {

using test::CatchFatal;
using test::Column;
using test::ReadFile;
using test::ScratchDir;
using test::TableBytes;
using test::TableImage;
using test::WriteFile;

using test::kPlanetColumns;
using test::kRaceColumns;
using test::kShipTypeColumns;

// Today's date as the header holds it.
std::string Today() {
  std::time_t now = std::time(nullptr);
  std::tm d{};
  ::localtime_r(&now, &d);
  // The header has one byte for each part: years since 1900, the month from 1 and the day. tm_mon
  // counts from 0, hence the + 1. For 2 January 2024 the bytes are 124, 1 and 2.
  return {static_cast<char>(d.tm_year), static_cast<char>(d.tm_mon + 1),
          static_cast<char>(d.tm_mday)};
}

TEST(HistoryTablesCreate, EmptyTablesAreExact) {
  ScratchDir dir;
  // The date is taken before and after the tables are written, as midnight may pass between the
  // two; the header must hold one of them.
  std::string before = Today();
  {
    HistoryTables tables;
    // What follows the last slash of the path is dropped: the tables appear in the directory
    // itself under their fixed names, as the listing at the end confirms. The other tests
    // therefore pass a path that ends in a slash.
    tables.Create(dir.Path() + "/ignored.name");
    EXPECT_EQ(tables.Close(), 0);
  }
  std::string after = Today();
  // An empty table is a 32-byte header, 32 bytes for each column, one byte that ends the column
  // list and one end mark. For the 12 columns of races that is 32 + 384 + 1 + 1 = 418; planets has
  // 14 columns and ship types 7.
  struct {
    const char* name;
    const std::vector<Column>& columns;
    size_t size;
  } cases[] = {{"races.dbf", kRaceColumns, 418},
               {"planets.dbf", kPlanetColumns, 482},
               {"shiptypes.dbf", kShipTypeColumns, 258}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string f = ReadFile(dir.File(c.name));
    ASSERT_EQ(f.size(), c.size);
    std::string date = f.substr(1, 3);
    EXPECT_TRUE(date == before || date == after);
    // The image takes its date from the file, which was checked just above, so the comparison of
    // the whole file does not depend on the clock.
    TableImage image{
        .columns = c.columns, .year = f[1], .month = f[2], .day = f[3]};
    EXPECT_EQ(f, TableBytes(image));
  }
  EXPECT_EQ(
      test::ListDir(dir.Path()),
      (std::vector<std::string>{"planets.dbf", "races.dbf", "shiptypes.dbf"}));
}

// The record bytes after the header of a table file.
std::string Records(const std::string& file, size_t header_length) {
  // The offset is the header's full length, 417 bytes for races, so the result starts with the
  // first row's deletion flag and ends with the end mark. A file shorter than the header makes
  // substr throw.
  return file.substr(header_length);
}

// Numbers too large for their column are written as the nearest value that fits, not cut or
// starred out: Turn 1000 becomes 999, Drive -100 becomes -99.99 and Population 10000000 becomes
// 9999999.99. Others are rounded to two decimals, as Cargo 1.237 to 1.24, and the name is cut to
// 20 characters.
TEST(HistoryTablesWrite, RaceRowsAreExact) {
  ScratchDir dir;
  {
    HistoryTables tables;
    tables.Create(dir.Path() + "/");
    RaceRecord race;
    race.Name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    race.Drive = -100;
    race.Weapons = 1000;
    race.Shields = -500;
    race.Cargo = 1.237L;
    race.Population = 10000000;
    race.Industry = 567.891L;
    race.Planets = 12;
    race.Relations = 255;
    race.Votes = 3.5;
    race.Full = true;
    // The turn is not part of the record. The row takes it from the tables object, so it must be
    // set before the write.
    tables.Turn = 1000;
    tables.WriteRace(race);
    race.Name = "Zog";
    race.Relations = 2;
    race.Full = false;
    race.Planets = -1;
    // The largest value the Population column holds, which must come out unchanged, where the
    // first row reached the same text by being limited.
    race.Population = 9999999.99L;
    tables.Turn = 5;
    tables.WriteRace(race);
    EXPECT_EQ(tables.Close(), 0);
  }
  std::string f = ReadFile(dir.File("races.dbf"));
  // Each row opens with a blank deletion flag, so " 999" is the flag and a turn three wide.
  // Relations 255 is written as ? and 2 as -, and a true Full as *. The single 0x1A after the last
  // row is the end mark.
  EXPECT_EQ(Records(f, 417),
            " 999ABCDEFGHIJKLMNOPQRST-99.99999.99-99.99  1.249999999.99"
            "    567.89  12?   3.50*"
            "   5Zog                 -99.99999.99-99.99  1.249999999.99"
            "    567.89  -1-   3.50 "
            "\x1A");
  // The row count is four bytes at offset 4, lowest byte first. The explicit length 4 is needed
  // because the literal would otherwise end at its first zero byte.
  EXPECT_EQ(f.substr(4, 4), std::string("\x02\0\0\0", 4));
}

TEST(HistoryTablesWrite, PlanetAndShipTypeRowsAreExact) {
  ScratchDir dir;
  {
    HistoryTables tables;
    tables.Create(dir.Path() + "/");
    PlanetRecord planet;
    // A negative ID is an ordinary value here and is written right-aligned with its sign.
    planet.ID = -1;
    planet.X = 12.3L;
    planet.Y = -5;
    planet.Name = "Earth";
    planet.Size = 1000;
    planet.Population = 99999;
    planet.Industry = 0;
    planet.Resources = 10;
    // Longer than its column, so the row keeps the first 30 characters, up to the "o" of "of".
    planet.Producing = "Capital and then a long text of 40";
    planet.Capital = 1.5;
    planet.Materials = 12345.678L;
    // Rounds down to 0.00 at two decimals, so a small amount is lost on writing.
    planet.Colonists = 0.004L;
    tables.Turn = 7;
    tables.WritePlanet(planet);
    ShipTypeRecord ship;
    ship.Owner = "Zog";
    ship.Name = "Drone";
    ship.Drive = 1;
    ship.Attacks = 1000;
    ship.Weapons = 0;
    ship.Shields = 2.25L;
    ship.Cargo = 0;
    tables.WriteShipType(ship);
    EXPECT_EQ(tables.Close(), 0);
  }
  // Population 99999 is limited to 9999.99, while Materials 12345.678 has a wider column and is
  // just rounded to 12345.68. The blanks before the end mark are the Owner, which the record left
  // empty.
  EXPECT_EQ(Records(ReadFile(dir.File("planets.dbf")), 481),
            "   7  -1  12.30  -5.00Earth               1000.009999.99"
            "   0.0010.00Capital and then a long text o   1.5012345.68"
            "  0.00                    \x1A");
  // A ship type row has no turn: its flag is followed at once by the owner. Attacks is a whole
  // number three wide, so 1000 becomes 999.
  EXPECT_EQ(Records(ReadFile(dir.File("shiptypes.dbf")), 257),
            " Zog                 Drone                 1.00999  0.00  2.25"
            "  0.00\x1A");
}

TEST(HistoryTablesRead, RoundTrip) {
  ScratchDir dir;
  // The four relation codes that have a letter or sign of their own in the file, so that each one
  // makes the trip there and back.
  const uint8_t codes[] = {0, 1, 2, 255};
  {
    HistoryTables tables;
    tables.Create(dir.Path() + "/");
    for (int i = 0; i < 4; ++i) {
      RaceRecord race;
      // The leading blanks do not survive the trip: the read below expects "Race0" and so on.
      race.Name = "  Race" + std::to_string(i);
      race.Drive = 1.237L + i;
      race.Relations = codes[i];
      race.Full = i % 2 == 1;
      race.Planets = static_cast<int16_t>(i * 100);
      tables.Turn = static_cast<int16_t>(i + 1);
      tables.WriteRace(race);
    }
    PlanetRecord planet;
    planet.ID = -1;
    planet.Name = "Mars";
    tables.Turn = 42;
    tables.WritePlanet(planet);
    ShipTypeRecord ship;
    ship.Owner = "Race1";
    ship.Name = "Scout";
    ship.Attacks = 3;
    tables.WriteShipType(ship);
    ASSERT_EQ(tables.Close(), 0);
  }
  HistoryTables tables;
  tables.OpenRead(dir.Path() + "/");
  ASSERT_EQ(tables.RaceTable.RecCount(), 4);
  RaceRecord race;
  for (int i = 0; !tables.RaceTable.AtEnd(); ++i) {
    tables.ReadRace(race);
    EXPECT_EQ(tables.Turn, i + 1);
    EXPECT_EQ(race.Name, "Race" + std::to_string(i));
    // The expected value goes through the same text as the file, since 1.24 has no exact binary
    // form. For i = 1 the 2.237 written is stored as 2.24, and the read must give the number that
    // text parses to.
    EXPECT_EQ(race.Drive, ParseReal(FormatFixed(1.24L + i, 2)));
    EXPECT_EQ(race.Relations, codes[i]);
    EXPECT_EQ(race.Full, i % 2 == 1);
    EXPECT_EQ(race.Planets, i * 100);
  }
  PlanetRecord planet;
  tables.ReadPlanet(planet);
  EXPECT_EQ(tables.Turn, 42);
  EXPECT_EQ(planet.ID, -1);
  EXPECT_EQ(planet.Name, "Mars");
  EXPECT_TRUE(planet.Owner.empty());
  EXPECT_TRUE(tables.PlanetTable.AtEnd());
  ShipTypeRecord ship;
  tables.ReadShipType(ship);
  EXPECT_EQ(tables.Turn, 42);  // ship types carry no turn
  EXPECT_EQ(ship.Owner, "Race1");
  EXPECT_EQ(ship.Name, "Scout");
  EXPECT_EQ(ship.Attacks, 3);
  EXPECT_EQ(tables.Close(), 0);
}

// A races row of the schema's widths from its first cells; the rest blank.
std::string RaceRow(char flag, const std::vector<std::string>& cells) {
  // The flag byte comes first, as in the file. Cells shorter than their column are padded with
  // blanks and longer ones cut, so the row has the length the schema implies whatever is passed
  // in.
  std::string row(1, flag);
  for (size_t i = 0; i < kRaceColumns.size(); ++i) {
    std::string cell = i < cells.size() ? cells[i] : "";
    cell.resize(static_cast<size_t>(kRaceColumns[i].width), ' ');
    row += cell;
  }
  return row;
}

// Reading is more lenient than writing. P, W and - give relation codes 0, 1 and 2, and anything
// else, a small p included, gives 255. T, 1 and Y count as true for Full, while F, 0, n, ? and a
// blank count as false.
TEST(HistoryTablesRead, RowsOtherProgramsWrote) {
  struct {
    std::string relation;
    std::string full;
    uint8_t code;
    bool flag;
  } cells[] = {{"P", "T", 0, true},    {"W", "F", 1, false},
               {"-", "0", 2, false},   {"p", "1", 255, true},
               {" ", "?", 255, false}, {"x", " ", 255, false},
               {"W", "Y", 1, true},    {"P", "n", 0, false}};
  std::vector<Column> columns = kRaceColumns;
  columns[2].type = 'F';  // Drive as a float column
  // The count of 1000 is not believed: RecCount must give the 8 rows that are really there. The
  // header is 32 bytes longer than the columns need, so the rows must be found by the stated
  // header length and not by counting columns.
  TableImage image{.columns = columns,
                   .record_count = 1000,  // more than the file holds
                   .header_length = 417 + 32,
                   .end_mark = false,
                   .byte29 = 0x03,
                   .offsets = false};
  for (size_t i = 0; i < std::size(cells); ++i) {
    // The second row carries the * that dBASE uses for a deleted row; it is still counted and read
    // like the others. Among the cells, an empty one and "abc" read as 0, "1e3" as 1000, and
    // blanks around a value are ignored.
    image.rows.push_back(RaceRow(
        i == 1 ? '*' : ' ',
        {" " + std::to_string(i + 1), "  Name " + std::to_string(i) + "  ",
         " 1.5 ", " 2", "", "abc", "  1e3", "12.5", "  7 ", cells[i].relation,
         "  -0.5", cells[i].full}));
  }
  ScratchDir dir;
  WriteFile(dir.File("races.dbf"), TableBytes(image));
  HistoryTables tables;
  tables.OpenRead(dir.Path() + "/");
  EXPECT_EQ(tables.RaceTable.RecCount(),
            static_cast<int32_t>(std::size(cells)));
  RaceRecord race;
  for (size_t i = 0; i < std::size(cells); ++i) {
    SCOPED_TRACE(i);
    ASSERT_FALSE(tables.RaceTable.AtEnd());
    tables.ReadRace(race);
    EXPECT_EQ(tables.Turn, static_cast<int16_t>(i + 1));
    EXPECT_EQ(race.Name, "Name " + std::to_string(i));
    EXPECT_EQ(race.Drive, 1.5);
    EXPECT_EQ(race.Weapons, 2);
    EXPECT_EQ(race.Shields, 0);
    EXPECT_EQ(race.Cargo, 0);
    EXPECT_EQ(race.Population, 1000);
    EXPECT_EQ(race.Industry, 12.5);
    EXPECT_EQ(race.Planets, 7);
    EXPECT_EQ(race.Relations, cells[i].code);
    EXPECT_EQ(race.Votes, -0.5);
    EXPECT_EQ(race.Full, cells[i].flag);
  }
  EXPECT_TRUE(tables.RaceTable.AtEnd());
  // The directory holds just races.dbf; the planet table that is not there counts as empty and
  // does not make Close fail.
  EXPECT_EQ(tables.PlanetTable.RecCount(), 0);
  EXPECT_EQ(tables.Close(), 0);
}

// A wrong column does not stop OpenRead, which still reports one row; the first read ends fatally
// instead. A renamed column counts as missing and gives code 255, while one of an unfit type gives
// 252. A float type for Drive is accepted, as the test above shows, so it is not among the faults.
TEST(HistoryTablesRead, SchemaFaultsEndAtTheFirstRow) {
  struct {
    const char* what;
    int column;  // changed column of the races schema
    std::string name;
    char type;
    int code;
  } cases[] = {
      {"missing Votes", 10, "BALLOTS", 'N', 255},
      {"Planets as text", 8, "PLANETS", 'C', 252},
      {"Turn logical", 0, "TURN", 'L', 252},
      {"Drive as text", 2, "DRIVE", 'C', 252},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Column> columns = kRaceColumns;
    columns[static_cast<size_t>(c.column)].name = c.name;
    columns[static_cast<size_t>(c.column)].type = c.type;
    ScratchDir dir;
    // One row is needed, because the fault comes to light when a row is read.
    WriteFile(
        dir.File("races.dbf"),
        TableBytes({.columns = columns, .rows = {RaceRow(' ', {"1", "A"})}}));
    // Each way of reading gets a fresh object, so that its failure comes from its own first read
    // and not from what an earlier fatal end left behind.
    HistoryTables tables;
    tables.OpenRead(dir.Path() + "/");
    EXPECT_EQ(tables.RaceTable.RecCount(), 1);
    RaceRecord race;
    EXPECT_EQ(CatchFatal([&] { tables.ReadRace(race); }).Code(), c.code);
    // The reads of a first pass, which take fewer fields, fail alike.
    HistoryTables again;
    again.OpenRead(dir.Path() + "/");
    EXPECT_EQ(
        CatchFatal([&] { again.ReadRace(race, RaceCells::kTurn); }).Code(),
        c.code);
    HistoryTables third;
    third.OpenRead(dir.Path() + "/");
    // The faulty column need not be among those asked for: a read of the name fails over a missing
    // Votes too, so a first pass cannot get through a table that the full reads would reject.
    EXPECT_EQ(
        CatchFatal([&] { third.ReadRace(race, RaceCells::kName); }).Code(),
        c.code);
  }
}

// The reads of a first pass give the turn and their fields as the full
// reads do, leave the record's other fields alone, and move to the next row.
TEST(HistoryTablesRead, FirstPassReadsTakeTheirFieldsOnly) {
  ScratchDir dir;
  {
    HistoryTables tables;
    tables.Create(dir.Path() + "/");
    for (int i = 0; i < 3; ++i) {
      RaceRecord race;
      race.Name = "Race" + std::to_string(i);
      race.Drive = 2;
      // Turns fall in races and rise in planets, and differ from the row numbers, so a turn taken
      // from a row counter or from the other table would show.
      tables.Turn = static_cast<int16_t>(10 - i);
      tables.WriteRace(race);
      PlanetRecord planet;
      planet.ID = static_cast<int16_t>(i);
      planet.X = 1.5L + i;
      planet.Y = 2.25L;
      planet.Size = 100 + i;
      planet.Resources = 0.5L;
      planet.Population = 7;
      planet.Name = "P";
      tables.Turn = static_cast<int16_t>(20 + i);
      tables.WritePlanet(planet);
    }
    ASSERT_EQ(tables.Close(), 0);
  }
  HistoryTables tables;
  tables.OpenRead(dir.Path() + "/");
  RaceRecord race;
  // The rows hold a Drive of 2, so 99 can survive the loop only if these reads leave the field
  // alone. Population below is marked in the same way.
  race.Drive = 99;
  for (int i = 0; i < 3; ++i) {
    ASSERT_FALSE(tables.RaceTable.AtEnd());
    // The middle row is read for its turn alone. The row after it then shows that even the
    // shortest read moves on by one whole row.
    if (i == 1) {
      tables.ReadRace(race, RaceCells::kTurn);
    } else {
      tables.ReadRace(race, RaceCells::kName);
      EXPECT_EQ(race.Name, "Race" + std::to_string(i));
    }
    EXPECT_EQ(tables.Turn, 10 - i);
  }
  EXPECT_TRUE(tables.RaceTable.AtEnd());
  EXPECT_EQ(race.Drive, 99);
  PlanetRecord planet;
  planet.Population = 99;
  for (int i = 0; i < 3; ++i) {
    ASSERT_FALSE(tables.PlanetTable.AtEnd());
    if (i == 1) {
      tables.ReadPlanet(planet, PlanetCells::kTurn);
    } else {
      // X is 1.5, 2.5 and 3.5 in turn, so no place comes up twice and the flag must stay false.
      EXPECT_FALSE(
          tables.ReadPlanet(planet, PlanetCells::kPlace).place_read_before);
      EXPECT_EQ(planet.X, 1.5L + i);
      EXPECT_EQ(planet.Y, 2.25L);
      EXPECT_EQ(planet.Size, 100 + i);
      EXPECT_EQ(planet.Resources, 0.5L);
    }
    EXPECT_EQ(tables.Turn, 20 + i);
  }
  EXPECT_TRUE(tables.PlanetTable.AtEnd());
  EXPECT_EQ(planet.Population, 99);
  EXPECT_TRUE(planet.Name.empty());
}

// A planet read takes the cells it is asked for and leaves the record's
// other fields as they were.
TEST(HistoryTablesRead, APlanetReadTakesTheCellsWanted) {
  struct Case {
    PlanetCells cells;
    bool place;    // X, Y, Size, Resources
    bool others;   // Name, Population, Industry, Owner
    bool details;  // ID, Producing, Capital, Materials, Colonists
  };
  const Case cases[] = {
      {PlanetCells::kTurn, false, false, false},
      {PlanetCells::kPlace, true, false, false},
      {PlanetCells::kWithoutDetails, true, true, false},
      {PlanetCells::kUnlessAsBefore, true, true, false},
      {PlanetCells::kAll, true, true, true},
  };
  ScratchDir dir;
  // The values are distinct within the row, apart from the turn and Population, which are both 4,
  // so a field filled from a neighbouring cell would stand out.
  WriteFile(dir.File("planets.dbf"),
            test::DbfBytes(
                kPlanetColumns,
                {{"4", "12", "1.00", "2.00", "Name", "3.00", "4.00", "5.00",
                  "6.00", "Drive", "7.00", "8.00", "9.00", "Owner"}}));
  WriteFile(dir.File("races.dbf"), test::DbfBytes(kRaceColumns, {}));
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.cells));
    HistoryTables tables;
    tables.OpenRead(dir.Path() + "/");
    PlanetRecord p;
    // Every field starts at -1 or "old", which the row does not contain; a field that still holds
    // its mark was not touched by the read.
    p.ID = -1;
    p.X = p.Y = p.Size = p.Resources = -1;
    p.Population = p.Industry = p.Capital = p.Materials = p.Colonists = -1;
    p.Name = p.Owner = p.Producing = "old";
    const PlanetRow& read = tables.ReadPlanet(p, c.cells);
    EXPECT_EQ(read.turn, 4);
    EXPECT_EQ(tables.Turn, 4);
    EXPECT_FALSE(read.place_read_before);
    EXPECT_FALSE(read.as_before);
    // Places are numbered from 0 in the order they are first met. A read that does not take the
    // place cells reports -1 instead.
    EXPECT_EQ(read.place, c.place ? 0 : -1);
    EXPECT_TRUE(tables.PlanetTable.AtEnd());
    auto value = [](bool taken, long double v) { return taken ? v : -1; };
    EXPECT_EQ(p.X, value(c.place, 1));
    EXPECT_EQ(p.Y, value(c.place, 2));
    EXPECT_EQ(p.Size, value(c.place, 3));
    EXPECT_EQ(p.Resources, value(c.place, 6));
    EXPECT_EQ(p.Name, c.others ? "Name" : "old");
    EXPECT_EQ(p.Population, value(c.others, 4));
    EXPECT_EQ(p.Industry, value(c.others, 5));
    EXPECT_EQ(p.Owner, c.others ? "Owner" : "old");
    EXPECT_EQ(p.ID, c.details ? 12 : -1);
    EXPECT_EQ(p.Producing, c.details ? "Drive" : "old");
    EXPECT_EQ(p.Capital, value(c.details, 7));
    EXPECT_EQ(p.Materials, value(c.details, 8));
    EXPECT_EQ(p.Colonists, value(c.details, 9));
  }
}

// Reread steps back over the last read, of whichever table, once: the
// next read of that table reads the same row again (a planet's place is
// then one read before), and the other table stays where it was.
TEST(HistoryTablesRead, RereadStepsBackOverOneRead) {
  ScratchDir dir;
  std::vector<test::Row> races;
  for (const char* turn : {"1", "2", "3"}) {
    races.push_back({turn, std::string("R") + turn, "1.00", "1.00", "1.00",
                     "1.00", "1.00", "1.00", "1", "P", "0.00", ""});
  }
  std::vector<test::Row> planets;
  for (const char* turn : {"5", "6"}) {
    planets.push_back({turn, "1", turn, "2.00", "P", "3.00", "4.00", "5.00",
                       "6.00", "", "0.00", "0.00", "0.00", ""});
  }
  WriteFile(dir.File("races.dbf"), test::DbfBytes(kRaceColumns, races));
  WriteFile(dir.File("planets.dbf"), test::DbfBytes(kPlanetColumns, planets));
  HistoryTables tables;
  tables.OpenRead(dir.Path() + "/");
  RaceRecord race;
  tables.Reread();  // nothing read: nothing to step back over
  // RecNo counts from 1 and names the row to be read next, so it is 1 after opening and 3 once two
  // rows have been read.
  EXPECT_EQ(tables.RaceTable.RecNo(), 1);
  EXPECT_EQ(tables.PlanetTable.RecNo(), 1);
  EXPECT_EQ(tables.ReadRace(race), 1);
  tables.Reread();
  EXPECT_EQ(tables.ReadRace(race), 1);
  EXPECT_EQ(race.Name, "R1");
  EXPECT_EQ(tables.ReadRace(race), 2);
  tables.Reread();
  tables.Reread();  // a second step back without a read between: none
  // Had the second Reread stepped back as well, this would return turn 1. The row can be read
  // again with fewer cells than the first time.
  EXPECT_EQ(tables.ReadRace(race, RaceCells::kTurn), 2);
  EXPECT_EQ(tables.RaceTable.RecNo(), 3);

  PlanetRecord planet;
  const PlanetRow first = tables.ReadPlanet(planet);
  EXPECT_EQ(first.turn, 5);
  EXPECT_FALSE(first.place_read_before);
  tables.Reread();
  // The last read was of a planet, so just the planet table moves back; the race table stays
  // before its third row.
  EXPECT_EQ(tables.RaceTable.RecNo(), 3);
  EXPECT_EQ(tables.PlanetTable.RecNo(), 1);
  // Cleared so that the X checked below must come from the second read. The X cell holds the same
  // text as the turn, hence 5.
  planet = {};
  const PlanetRow again = tables.ReadPlanet(planet, PlanetCells::kPlace);
  EXPECT_EQ(again.turn, 5);
  EXPECT_TRUE(again.place_read_before);
  EXPECT_EQ(again.place, first.place);
  EXPECT_EQ(planet.X, 5);
  EXPECT_EQ(tables.ReadPlanet(planet, PlanetCells::kTurn).turn, 6);
  EXPECT_TRUE(tables.PlanetTable.AtEnd());
  EXPECT_EQ(tables.ReadRace(race), 3);
}

// A place read again is found by the bytes of its four cells: the values
// are those parsed from the cells, bit for bit, whichever read comes
// first; cells that differ in a byte are another place, even where the
// values are equal or differ only in sign; a row of a negative turn leaves
// no place behind, and the memo starts afresh with other tables.
TEST(HistoryTablesRead, PlacesReadAgainAreTheValuesOfTheirCells) {
  struct Place {
    const char* turn;
    const char* x;
    const char* y;
    const char* size;
    const char* resources;
    bool read_before;
  };
  const Place places[] = {
      {"1", "10.50", "-20.25", "100.00", "2.50", false},
      {"1", "3.00", "4.00", "5.00", "0.01", false},
      {"2", "10.50", "-20.25", "100.00", "2.50", true},
      {"2", "3.00", "4.00", "5.00", "0.02", false},  // one byte apart
      {"2", "3.00", "4.00", "5.00", "0.01", true},
      {"2", "-0.00", "0.00", "0.00", "0.00", false},
      {"3", "0.00", "0.00", "0.00", "0.00", false},  // +0 is another place
      {"3", "-0.00", "0.00", "0.00", "0.00", true},
      {"3", "3.0", "4.00", "5.00", "0.01", false},  // other bytes, same value
      {"-1", "7.00", "7.00", "7.00", "7.00", false},
      {"4", "7.00", "7.00", "7.00", "7.00", false},  // not from the -1 row
      {"4", "7.00", "7.00", "7.00", "7.00", true},
      {"5", "1e3", "4.00", "5.00", "0.01", false},  // an exponent, read as such
      {"5", "1e3", "4.00", "5.00", "0.01", true},
  };
  std::vector<test::Row> rows;
  for (const Place& p : places) {
    rows.push_back({p.turn, "1", p.x, p.y, "P", p.size, "1.00", "2.00",
                    p.resources, "", "0.00", "0.00", "0.00", ""});
  }
  ScratchDir dir;
  WriteFile(dir.File("planets.dbf"), test::DbfBytes(kPlanetColumns, rows));
  WriteFile(dir.File("races.dbf"), test::DbfBytes(kRaceColumns, {}));
  // Compares bits, because == would take -0 and +0 as equal. An x87 long double has 10 bytes of
  // value and the rest is padding, whose content is not defined, so the comparison stops at 10.
  auto same = [](long double a, long double b) {
    return std::memcmp(&a, &b, 10) == 0;
  };
  // The first pass uses full reads in both rounds. The second starts with place reads and then
  // opens the tables again for full reads, so the values are checked for either kind of read
  // meeting a place first.
  for (int first_pass = 0; first_pass < 2; ++first_pass) {
    SCOPED_TRACE(first_pass ? "place reads, then full reads" : "full reads");
    HistoryTables tables;
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE("opened " + std::to_string(round + 1) + " times");
      // Opens again on the same object without a Close between. The first row is expected as new
      // in both rounds, which holds only if opening empties the memo.
      tables.OpenRead(dir.Path() + "/");
      const bool place_reads = first_pass && round == 0;
      for (const Place& p : places) {
        SCOPED_TRACE(std::string(p.turn) + " " + p.x + " " + p.resources);
        ASSERT_FALSE(tables.PlanetTable.AtEnd());
        PlanetRecord planet;
        const PlanetRow read = tables.ReadPlanet(
            planet, place_reads ? PlanetCells::kPlace : PlanetCells::kAll);
        if (!place_reads) {
          EXPECT_EQ(planet.Population, 1);
        }
        EXPECT_EQ(read.place_read_before, p.read_before);
        EXPECT_TRUE(same(planet.X, ParseReal(p.x)));
        EXPECT_TRUE(same(planet.Y, ParseReal(p.y)));
        EXPECT_TRUE(same(planet.Size, ParseReal(p.size)));
        EXPECT_TRUE(same(planet.Resources, ParseReal(p.resources)));
      }
    }
  }
}

// A row is "as before" when its place was read before and the other cells
// a read without details takes hold the bytes of the last row of a turn of
// 0 or more with that place that a full read or one without details read:
// then nothing is read into the record.
TEST(HistoryTablesRead, ARowAsTheLastOfItsPlaceIsNotReadAgain) {
  // The values index the cells array in the loop below, so the two must keep the same order.
  enum Read { kUnless, kFull, kPlace };
  struct Case {
    const char* turn;
    const char* x;
    const char* name;
    const char* population;
    const char* owner;
    Read read;
    bool as_before;
  };
  const Case cases[] = {
      {"1", "1.00", "A", "5.00", "Zorg", kUnless, false},
      {"1", "2.00", "B", "5.00", "Zorg", kUnless, false},
      {"2", "1.00", "A", "5.00", "Zorg", kUnless, true},
      {"2", "2.00", "B", "5.00", "Zorx", kUnless, false},  // another owner
      {"3", "2.00", "B", "5.00", "Zorx", kUnless, true},
      {"3", "1.00", "A", "6.00", "Zorg", kUnless, false},  // population
      {"-1", "1.00", "A", "7.00", "Zorg", kUnless, false},
      {"4", "1.00", "A", "6.00", "Zorg", kUnless, true},  // not from -1
      {"4", "1.00", "A", "8.00", "Zorg", kFull, false},
      {"5", "1.00", "A", "8.00", "Zorg", kUnless, true},
      {"5", "1.00", "A", "9.00", "Zorg", kPlace, false},
      {"6", "1.00", "A", "9.00", "Zorg", kUnless, false},  // a place read
      {"6", "1.00", "A", "9.00", "Zorg", kUnless, true},
      {"7", "1.00", "Ab", "9.00", "Zorg", kUnless, false},  // the name
  };
  std::vector<test::Row> rows;
  for (const Case& c : cases) {
    rows.push_back({c.turn, "1", c.x, "2.00", c.name, "3.00", c.population,
                    "2.00", "1.00", "", "0.00", "0.00", "0.00", c.owner});
  }
  ScratchDir dir;
  WriteFile(dir.File("planets.dbf"), test::DbfBytes(kPlanetColumns, rows));
  WriteFile(dir.File("races.dbf"), test::DbfBytes(kRaceColumns, {}));
  HistoryTables tables;
  tables.OpenRead(dir.Path() + "/");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.turn) + " " + c.name + " " + c.population + " " +
                 c.owner);
    PlanetRecord planet;
    // No row has this population, so it shows afterwards whether the read put anything into the
    // record.
    planet.Population = -1;
    const PlanetCells cells[] = {PlanetCells::kUnlessAsBefore,
                                 PlanetCells::kAll, PlanetCells::kPlace};
    const PlanetRow read = tables.ReadPlanet(planet, cells[c.read]);
    // A place read leaves Population at -1; filling in the expected value lets the common check
    // below serve all three kinds of read.
    if (c.read == kPlace) planet.Population = ParseReal(c.population);
    EXPECT_EQ(read.as_before, c.as_before);
    EXPECT_EQ(read.turn, ParseInteger(c.turn));
    EXPECT_EQ(tables.Turn, ParseInteger(c.turn));
    // The place with X 1.00 is met first and gets number 0, the one with 2.00 gets 1, which is the
    // leading digit less one. A row of a negative turn reports 0.
    EXPECT_EQ(read.place, ParseInteger(c.turn) < 0 ? 0 : c.x[0] - '1');
    if (read.as_before) {
      EXPECT_EQ(planet.Population, -1);
    } else {
      EXPECT_EQ(planet.Population, ParseReal(c.population));
      EXPECT_EQ(planet.X, ParseReal(c.x));
    }
  }
  EXPECT_TRUE(tables.PlanetTable.AtEnd());
}

// Even a missing directory is no fatal error. Each table reads as having no rows, and the cause
// stays in its Error while Status and Close look normal, so a caller who must tell a missing table
// from an empty one has to ask Error.
TEST(HistoryTablesRead, MissingTablesReadAsEmpty) {
  ScratchDir dir;
  HistoryTables tables;
  tables.OpenRead(dir.Path() + "/none/");
  for (DbfTable* t :
       {&tables.RaceTable, &tables.PlanetTable, &tables.ShipTypeTable}) {
    EXPECT_TRUE(t->AtEnd());
    EXPECT_EQ(t->RecCount(), 0);
    EXPECT_EQ(t->Status(), kStatusOpen);
    EXPECT_EQ(t->Error(), 3);
  }
  EXPECT_EQ(tables.Close(), 0);
}

TEST(HistoryTablesRead,
     TheShipTableIsReadUnderItsDosNameWhereTheOtherIsMissing) {
  struct Case {
    std::vector<std::string> files;  // each a ship table of one row
    std::string name;                // the table read
    std::string owner;               // its row's owner: the file's name
  } cases[] = {
      {{"shiptypes.dbf", "shiptype.dbf"}, "shiptypes.dbf", "shiptypes.dbf"},
      {{"SHIPTYPE.DBF"}, "SHIPTYPE.DBF", "SHIPTYPE.DBF"},
      // The table of the suite in another case keeps its name in messages.
      {{"SHIPTYPES.DBF", "SHIPTYPE.DBF"}, "shiptypes.dbf", "SHIPTYPES.DBF"},
      {{"SHIPTYPES.DBF", "shiptype.dbf"}, "shiptype.dbf", "shiptype.dbf"},
      {{}, "shiptypes.dbf", ""},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    ::mkdir(dir.File("t").c_str(), 0777);
    for (const std::string& file : c.files) {
      // The owner cell holds the file's own name, so the row that is read tells which file was
      // opened.
      WriteFile(dir.File("t/" + file),
                test::DbfBytes(kShipTypeColumns,
                               {{file, "Drone", "1", "0", "0", "0", "0"}}));
    }
    HistoryTables tables;
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    // The directory is changed so that a relative path can be tested: the table's name must keep
    // the short "t/" as it was given. It is changed back before any check that could leave the
    // test, since later tests share the working directory. The row is still readable then, because
    // OpenRead has already opened the file.
    ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
    tables.OpenRead("t/");
    ASSERT_EQ(::chdir(cwd), 0);
    EXPECT_EQ(tables.ShipTypeTable.Name(), "t/" + c.name);
    if (c.owner.empty()) {
      EXPECT_EQ(tables.ShipTypeTable.Error(), kErrFileNotFound);
    } else {
      ASSERT_FALSE(tables.ShipTypeTable.AtEnd()) << c.name;
      ShipTypeRecord ship_type;
      tables.ReadShipType(ship_type);
      EXPECT_EQ(ship_type.Owner, c.owner);
    }
    EXPECT_EQ(tables.Close(), 0);
  }
}

TEST(HistoryTablesRead, RowBeyondTheEndReadsAsEmpty) {
  ScratchDir dir;
  WriteFile(dir.File("races.dbf"),
            TableBytes({.columns = kRaceColumns,
                        .rows = {RaceRow(' ', {"  4", "Zog", "  1.00"})}}));
  HistoryTables tables;
  tables.OpenRead(dir.Path() + "/");
  RaceRecord race;
  tables.ReadRace(race);
  EXPECT_EQ(race.Drive, 1);
  tables.ReadRace(race);  // past the end
  // A read past the end is not fatal. It sets the status and empties the record, so the 1 in Drive
  // from the row before must be gone. The empty value of Relations is 255, the code for unknown
  // cells, and not 0.
  EXPECT_EQ(tables.RaceTable.Status(), kStatusRead);
  EXPECT_EQ(tables.Turn, 0);
  EXPECT_TRUE(race.Name.empty());
  EXPECT_EQ(race.Drive, 0);
  EXPECT_EQ(race.Relations, 255);
  EXPECT_FALSE(race.Full);
}

TEST(HistoryTablesCreate, TableThatCannotBeCreated) {
  ScratchDir dir;
  {
    HistoryTables tables;
    // Create does not report the failure itself; it leaves the table closed with its error. A
    // write to such a table is fatal, so a caller has to look at IsOpen first.
    tables.Create(dir.Path() + "/none/");
    EXPECT_FALSE(tables.RaceTable.IsOpen());
    EXPECT_EQ(tables.RaceTable.Error(), 3);
    RaceRecord race;
    EXPECT_EQ(CatchFatal([&] { tables.WriteRace(race); }).Code(), 255);
  }
  // A new object, so that Close reports what went wrong in Create and not the fatal write above.
  // All three tables fail here, and planets.dbf is named because it is the first in the order of
  // replacement.
  HistoryTables tables;
  tables.Create(dir.Path() + "/none/");
  EXPECT_EQ(tables.Close(), 3);
  EXPECT_EQ(tables.FailedTable(), dir.Path() + "/none/planets.dbf");
}

TEST(HistoryTablesCreate, FailedRunKeepsOldTables) {
  ScratchDir dir;
  for (const char* name : {"races.dbf", "planets.dbf"}) {
    WriteFile(dir.File(name), std::string("old ") + name);
  }
  RaceRecord race;
  PlanetRecord planet;
  {
    HistoryTables tables;
    tables.Create(dir.Path() + "/");
    tables.WriteRace(race);
    tables.WritePlanet(planet);
  }  // ended without Close
  EXPECT_EQ(ReadFile(dir.File("races.dbf")), "old races.dbf");
  EXPECT_EQ(ReadFile(dir.File("planets.dbf")), "old planets.dbf");
  // The listing shows that the unfinished run left neither a new shiptypes.dbf nor a temporary
  // file behind.
  EXPECT_EQ(test::ListDir(dir.Path()),
            (std::vector<std::string>{"planets.dbf", "races.dbf"}));

  // One table that cannot be created: none of the three is replaced, and
  // the one that failed is named, whichever it is.
  for (const char* name : {"shiptypes.dbf", "races.dbf", "planets.dbf"}) {
    SCOPED_TRACE(name);
    ScratchDir other;
    for (const char* old_name : {"races.dbf", "planets.dbf"}) {
      WriteFile(other.File(old_name), std::string("old ") + old_name);
    }
    ::unlink(other.File(name).c_str());
    // A directory in the place of the table cannot be replaced by a file, which makes just this
    // one table fail.
    ASSERT_EQ(::mkdir(other.File(name).c_str(), 0755), 0);
    HistoryTables tables;
    tables.Create(other.Path() + "/");
    // Writing to a table that is not open is fatal, and the table that fails differs from round to
    // round.
    if (tables.RaceTable.IsOpen()) tables.WriteRace(race);
    if (tables.PlanetTable.IsOpen()) tables.WritePlanet(planet);
    EXPECT_EQ(tables.Close(), 5);
    EXPECT_EQ(tables.FailedTable(), other.File(name));
    for (const char* old_name : {"races.dbf", "planets.dbf"}) {
      // This name is now a directory, with no old content to compare. The std::string makes it a
      // comparison of text and not of pointers.
      if (old_name == std::string(name)) continue;
      EXPECT_EQ(ReadFile(other.File(old_name)), std::string("old ") + old_name);
    }
  }
}

// The replacement of the three tables stopped between two of them: by a
// rename that fails (the old set comes back whole, and the table that failed
// is named), or by a signal (held until the new set is whole).
int g_fail_step = 0;
// The hook receives the number of the replacement step, counted from 1. A result of 0 lets the
// step go on, and an errno value makes it fail. The step to fail is a global because the hook is a
// plain function and cannot carry it along.
int FailStep(int step) { return step == g_fail_step ? EACCES : 0; }
int SignalAtSecondStep(int step) {
  // Raised at step 2, with planets already replaced and the other two still to come. The result 0
  // lets the step itself proceed.
  if (step == 2) ::raise(SIGINT);
  return 0;
}
int KillAtSecondStep(int step) {
  // SIGKILL cannot be caught or held, so the process ends here with one table of three replaced.
  if (step == 2) ::raise(SIGKILL);
  return 0;
}

// Writes a set of tables with one race of `name` into `dir`; returns what
// Close returns.
int WriteSet(const std::string& dir, std::string_view name) {
  // The rows depend on the name alone, so two sets written with one name on the same day are equal
  // byte for byte. The tests below rely on this when they compare a directory with a freshly
  // written set.
  HistoryTables tables;
  tables.Create(dir + "/");
  RaceRecord race;
  race.Name.Assign(name);
  tables.WriteRace(race);
  PlanetRecord planet;
  tables.WritePlanet(planet);
  return tables.Close();
}

TEST(HistoryTablesCreate, ASetIsReplacedWholeOrNotAtAll) {
  ScratchDir dir;
  ASSERT_EQ(WriteSet(dir.Path(), "Old"), 0);
  const std::vector<std::string> tables = {"planets.dbf", "races.dbf",
                                           "shiptypes.dbf"};
  auto set = [&] {
    std::vector<std::string> bytes;
    for (const std::string& t : tables) bytes.push_back(ReadFile(dir.File(t)));
    return bytes;
  };
  const std::vector<std::string> old_set = set();
  // The rounds share one directory, which works because each failure must put the old set back
  // whole before the next begins. For step 3 that means undoing two replacements.
  for (int step : {1, 2, 3}) {
    g_fail_step = step;
    SetReplaceStepHookForTesting(FailStep);
    HistoryTables failing;
    failing.Create(dir.Path() + "/");
    RaceRecord race;
    race.Name.Assign("New");
    failing.WriteRace(race);
    EXPECT_EQ(failing.Close(), 5) << step;
    // The hook belongs to the process and not to the object; left in place, it would also act on
    // the later sets.
    SetReplaceStepHookForTesting(nullptr);
    // Planets, races, ship types, in that order.
    EXPECT_EQ(failing.FailedTable(), dir.File(tables[step - 1])) << step;
    EXPECT_EQ(set(), old_set) << step;
    EXPECT_EQ(test::ListDir(dir.Path()), tables) << step;
  }

  // The signal must end a process, so a child writes the set. Handlers and hook are installed
  // there and leave the test program as it was.
  pid_t pid = ::fork();
  if (pid == 0) {
    InstallCleanupHandlers();
    SetReplaceStepHookForTesting(SignalAtSecondStep);
    WriteSet(dir.Path(), "New");
    ::_exit(0);  // not reached: the signal ends the run after the set
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // The child must die of SIGINT itself, not exit with 0: the signal is held while the set is
  // replaced but not swallowed.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  EXPECT_EQ(test::ListDir(dir.Path()), tables);
  ScratchDir expected;
  ASSERT_EQ(WriteSet(expected.Path(), "New"), 0);
  for (const std::string& t : tables) {
    EXPECT_EQ(ReadFile(dir.File(t)), ReadFile(expected.File(t))) << t;
  }
}

// What SIGKILL between two renames leaves (a mixed set, and the old table
// that was replaced under a temporary name), and the next run mends.
TEST(HistoryTablesCreate, AKilledReplacementIsMendedByTheNextRun) {
  ScratchDir dir;
  ASSERT_EQ(WriteSet(dir.Path(), "Old"), 0);
  // Separate copies of both sets, as the directory under test will hold a mixture and can no
  // longer serve for comparison.
  ScratchDir old_set;
  ASSERT_EQ(WriteSet(old_set.Path(), "Old"), 0);
  ScratchDir new_set;
  ASSERT_EQ(WriteSet(new_set.Path(), "New"), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    // Installed as in a normal run, to show that the mending does not depend on handlers, which
    // SIGKILL passes by.
    InstallCleanupHandlers();
    SetReplaceStepHookForTesting(KillAtSecondStep);
    WriteSet(dir.Path(), "New");
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  // Planets went first; races and ship types are the old ones.
  EXPECT_EQ(ReadFile(dir.File("planets.dbf")),
            ReadFile(new_set.File("planets.dbf")));
  EXPECT_EQ(ReadFile(dir.File("races.dbf")),
            ReadFile(old_set.File("races.dbf")));
  const std::vector<std::string> left = test::ListDir(dir.Path());
  // More than the three tables must be there, or the kill left nothing to mend. Names other than
  // the tables start with a dot.
  EXPECT_GT(left.size(), 3u);
  for (const std::string& name : left) {
    EXPECT_TRUE(name.ends_with(".dbf") || name.starts_with(".")) << name;
  }

  // An ordinary run with no special call to recover. Close must succeed, the leftovers must be
  // gone from the listing, and all three tables must be the new ones.
  ASSERT_EQ(WriteSet(dir.Path(), "New"), 0);
  EXPECT_EQ(
      test::ListDir(dir.Path()),
      (std::vector<std::string>{"planets.dbf", "races.dbf", "shiptypes.dbf"}));
  for (const char* t : {"planets.dbf", "races.dbf", "shiptypes.dbf"}) {
    EXPECT_EQ(ReadFile(dir.File(t)), ReadFile(new_set.File(t))) << t;
  }
}

}  // namespace
}  // namespace annals
