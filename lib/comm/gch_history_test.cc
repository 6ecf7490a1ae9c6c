/*
 * Tests GchHistory through files in scratch directories: writers are compared byte for byte with
 * hand-built images, and readers with the values or the exact error line they must give. The two
 * ways of reading a record have to accept, yield and fail alike, and the last tests hold them
 * against each other by using filler strings to move records across the edge of the read buffer.
 * Errors arrive as FatalError, so a failing read can be caught and its code and text checked.
 */
#include "comm/gch_history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "common/fatal.h"
#include "testing/gch_bytes.h"
#include "testing/test_util.h"

namespace annals {
namespace {

using test::Bytes;
using test::CatchFatal;
using test::ReadFile;
using test::ScratchDir;
using test::WriteFile;

// The header alone, as the tests' builder lays it out.
const std::string kHeader = test::Gch().Data();

// The numbers all differ, so that two swapped fields show up. 0.1L has no finite binary form and
// fills the whole significand, so it comes back equal only if no bits are lost.
PlanetRecord SamplePlanet() {
  PlanetRecord p;
  p.ID = 17;
  p.X = 12.5L;
  p.Y = -3.25L;
  p.Name = "Castor";
  p.Size = 1000;
  p.Population = 999.75L;
  p.Industry = 0.1L;
  p.Resources = 10;
  p.Producing = "Drive";
  p.Capital = 1.5L;
  p.Materials = 2.5L;
  p.Colonists = 3.5L;
  p.Owner = "Red Giants";
  return p;
}

// The seven reals all differ, as do Planets and Relations. With this name the record takes 12 + 77
// + 6 + 1 = 96 bytes, under the 341 that ReadRaceFast asks for, so a file holding one such race is
// read value by value.
RaceRecord SampleRace() {
  RaceRecord r;
  r.Name = "Red Giants";
  r.Drive = 3.5L;
  r.Weapons = 2;
  r.Shields = 1.25L;
  r.Cargo = 1;
  r.Population = 1234.5L;
  r.Industry = 987.75L;
  r.Planets = 7;
  r.Relations = 1;
  r.Votes = 12.5L;
  r.Full = true;
  return r;
}

// Reals are compared for exact equality, as the format stores all their bits. EXPECT rather than
// ASSERT lets one run report each field that differs.
void ExpectSamePlanet(const PlanetRecord& a, const PlanetRecord& b) {
  EXPECT_EQ(a.ID, b.ID);
  EXPECT_EQ(a.X, b.X);
  EXPECT_EQ(a.Y, b.Y);
  EXPECT_EQ(a.Name, b.Name);
  EXPECT_EQ(a.Size, b.Size);
  EXPECT_EQ(a.Population, b.Population);
  EXPECT_EQ(a.Industry, b.Industry);
  EXPECT_EQ(a.Resources, b.Resources);
  EXPECT_EQ(a.Producing, b.Producing);
  EXPECT_EQ(a.Capital, b.Capital);
  EXPECT_EQ(a.Materials, b.Materials);
  EXPECT_EQ(a.Colonists, b.Colonists);
  EXPECT_EQ(a.Owner, b.Owner);
}

void ExpectSameRace(const RaceRecord& a, const RaceRecord& b) {
  EXPECT_EQ(a.Name, b.Name);
  EXPECT_EQ(a.Drive, b.Drive);
  EXPECT_EQ(a.Weapons, b.Weapons);
  EXPECT_EQ(a.Shields, b.Shields);
  EXPECT_EQ(a.Cargo, b.Cargo);
  EXPECT_EQ(a.Population, b.Population);
  EXPECT_EQ(a.Industry, b.Industry);
  EXPECT_EQ(a.Planets, b.Planets);
  EXPECT_EQ(a.Relations, b.Relations);
  EXPECT_EQ(a.Votes, b.Votes);
  EXPECT_EQ(a.Full, b.Full);
}

TEST(GchHistoryWriteTest, WritesTheSmallestWholeFile) {
  ScratchDir dir;
  GchHistory h;
  // The trailing slash leaves the base name empty, so the default name is composed in this
  // directory.
  h.Create(dir.Path() + "/");
  EXPECT_EQ(h.FileName(), dir.Path() + "/gcomm.his");
  h.WriteString("Unknown");
  h.WriteString("Unknown");
  // A game of one turn: T is 1, the turn number 5, and then P, R and S are 0.
  h.WriteInteger(1);
  h.WriteInteger(5);
  h.WriteInteger(0);
  h.WriteInteger(0);
  h.WriteInteger(0);
  h.Close();
  std::string expected =
      kHeader + Bytes()
                    .Raw({6, 7})
                    .Raw("Unknown")
                    .Raw({6, 7})
                    .Raw("Unknown")
                    .Raw({3, 1, 0, 3, 5, 0, 3, 0, 0, 3, 0, 0, 3, 0, 0})
                    .Str();
  std::string written = ReadFile(dir.File("gcomm.his"));
  // 12 for the header, 2 * 9 for the names and 5 * 3 for the integers.
  EXPECT_EQ(written.size(), 45u);
  EXPECT_EQ(written, expected);
}

TEST(GchHistoryWriteTest, ValueEncodings) {
  struct Case {
    const char* what;
    void (*write)(GchHistory&);
    std::string bytes;
  };
  const Case cases[] = {
      {"small integer still tag 3", [](GchHistory& h) { h.WriteInteger(5); },
       Bytes().Raw({3, 5, 0}).Str()},
      {"negative integer", [](GchHistory& h) { h.WriteInteger(-2); },
       Bytes().Raw({3, 0xFE, 0xFF}).Str()},
      {"real 1.0", [](GchHistory& h) { h.WriteReal(1.0L); },
       Bytes().Raw({5, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}).Str()},
      {"string", [](GchHistory& h) { h.WriteString("abc"); },
       Bytes().Raw({6, 3}).Raw("abc").Str()},
      {"empty string", [](GchHistory& h) { h.WriteString(""); },
       Bytes().Raw({6, 0}).Str()},
      {"over-long string keeps 255",
       [](GchHistory& h) { h.WriteString(std::string(300, 'x')); },
       Bytes().Raw({6, 255}).Fill(255, 'x').Str()},
      {"true", [](GchHistory& h) { h.WriteBoolean(true); },
       Bytes().Raw({9}).Str()},
      {"false", [](GchHistory& h) { h.WriteBoolean(false); },
       Bytes().Raw({8}).Str()},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    GchHistory h;
    h.Create(dir.File("v.his"));
    c.write(h);
    h.Close();
    EXPECT_EQ(ReadFile(dir.File("v.his")), kHeader + c.bytes) << c.what;
  }
}

// 255 must go out as 03 FF 00. Taken as a signed byte it would be -1 and go out as 03 FF FF.
TEST(GchHistoryWriteTest, RaceWithUnknownRelationIsWrittenAsInteger255) {
  ScratchDir dir;
  RaceRecord race = SampleRace();
  race.Relations = 255;
  race.Full = false;
  GchHistory h;
  h.Create(dir.File("r.his"));
  h.WriteRace(race);
  h.Close();
  Bytes expected;
  expected.Raw({6, 10}).Raw("Red Giants");
  for (long double v : {3.5L, 2.0L, 1.25L, 1.0L, 1234.5L, 987.75L}) {
    expected.U8(5).Ext(v);
  }
  expected.Raw({3, 7, 0, 3, 0xFF, 0x00}).U8(5).Ext(12.5L).U8(8);
  EXPECT_EQ(ReadFile(dir.File("r.his")), kHeader + expected.Str());

  GchHistory in;
  in.OpenRead(dir.File("r.his"));
  RaceRecord back;
  in.ReadRace(back);
  ExpectSameRace(back, race);
}

// The expected bytes pin the order of the two strings, which the round trip alone would not: a
// writer and a reader that both swapped them would agree. A Cargo of 0 still takes a tag and ten
// bytes.
TEST(GchHistoryWriteTest, ShipTypeNameComesBeforeOwner) {
  ScratchDir dir;
  ShipTypeRecord ship;
  ship.Owner = "Red Giants";
  ship.Name = "Drone";
  ship.Drive = 1;
  ship.Attacks = 3;
  ship.Weapons = 2;
  ship.Shields = 0.5L;
  ship.Cargo = 0;
  GchHistory h;
  h.Create(dir.File("s.his"));
  h.WriteShipType(ship);
  h.Close();
  Bytes expected;
  expected.Raw({6, 5}).Raw("Drone").Raw({6, 10}).Raw("Red Giants");
  expected.U8(5).Ext(1).Raw({3, 3, 0}).U8(5).Ext(2).U8(5).Ext(0.5L);
  expected.U8(5).Ext(0);
  EXPECT_EQ(ReadFile(dir.File("s.his")), kHeader + expected.Str());

  GchHistory in;
  in.OpenRead(dir.File("s.his"));
  ShipTypeRecord back;
  in.ReadShipType(back);
  EXPECT_EQ(back.Owner, "Red Giants");
  EXPECT_EQ(back.Name, "Drone");
  EXPECT_EQ(back.Drive, 1);
  EXPECT_EQ(back.Attacks, 3);
  EXPECT_EQ(back.Weapons, 2);
  EXPECT_EQ(back.Shields, 0.5L);
  EXPECT_EQ(back.Cargo, 0);
}

TEST(GchHistoryTest, RecordsRoundTripIncludingUninhabited) {
  ScratchDir dir;
  PlanetRecord owned = SamplePlanet();
  PlanetRecord empty = SamplePlanet();
  empty.Owner.Clear();
  empty.Producing.Clear();
  RaceRecord race = SampleRace();
  race.Relations = 2;
  GchHistory h;
  h.Create(dir.File("g.his"));
  h.WritePlanet(owned);
  h.WritePlanet(empty);
  h.WriteRace(race);
  h.Close();
  std::string bytes = ReadFile(dir.File("g.his"));
  // The empty owner is spelt out in the file.
  EXPECT_NE(bytes.find(Bytes().Raw({6, 11}).Raw("Uninhabited").Str()),
            std::string::npos);

  GchHistory in;
  in.OpenRead(dir.File("g.his"));
  PlanetRecord p;
  in.ReadPlanet(p);
  ExpectSamePlanet(p, owned);
  // The same p is read into again, so the second planet's empty strings must replace the first
  // one's "Drive" and "Red Giants".
  in.ReadPlanet(p);
  ExpectSamePlanet(p, empty);
  EXPECT_TRUE(p.Owner.empty());
  RaceRecord r;
  in.ReadRace(r);
  ExpectSameRace(r, race);
  in.Close();
}

// A planet record whose owner string is `owner`, as bytes.
std::string PlanetBytes(std::string_view owner) {
  // All but the owner's text is fixed and takes 109 bytes: 3 for the ID, 99 for nine reals, 3 for
  // "A", 2 for the empty producing string, and 2 for the owner's tag and length. With "Red Giants"
  // the record is 119 bytes.
  Bytes b;
  b.Raw({3, 1, 0}).U8(5).Ext(1).U8(5).Ext(2).Raw({6, 1}).Raw("A");
  for (int i = 0; i < 4; ++i) b.U8(5).Ext(i);
  b.Raw({6, 0});
  for (int i = 0; i < 3; ++i) b.U8(5).Ext(i);
  b.U8(6).U8(static_cast<int>(owner.size())).Raw(owner);
  return b.Str();
}

// SkipPlanet passes over exactly what ReadPlanet reads and fails where and
// as it fails: on every cut of a planet record, on a wrong tag in the place
// of each value, and on a whole record (with the ID in either integer tag).
TEST(GchHistoryReadTest, SkipPlanetEndsAndFailsAsReadPlanet) {
  // Runs one reader over the bytes and turns the result into text. On success the integer that
  // follows is read too, so a reader that stopped a byte early or late is noticed. The scratch
  // path can differ between runs and is replaced by FILE in the error line.
  auto outcome = [](const std::string& bytes, bool skip) {
    ScratchDir dir;
    std::string path = dir.File("p.his");
    WriteFile(path, kHeader + bytes);
    GchHistory in;
    in.OpenRead(path);
    try {
      PlanetRecord planet;
      if (skip) {
        in.SkipPlanet();
      } else {
        in.ReadPlanet(planet);
      }
      return "next " + std::to_string(in.ReadInteger());
    } catch (const FatalError& e) {
      std::string line = e.Line();
      size_t at = line.find(path);
      if (at != std::string::npos) line.replace(at, path.size(), "FILE");
      return line;
    }
  };
  const std::string planet = PlanetBytes("Red Giants");
  // The second input has its 3-byte ID replaced by tag 2 and one byte, so its record is a byte
  // shorter, and the integer after it uses tag 2 as well.
  std::vector<std::string> inputs = {
      planet + Bytes().Raw({3, 42, 0}).Str(),
      Bytes().Raw({2, 7}).Str() + planet.substr(3) + Bytes().Raw({2, 9}).Str()};
  for (size_t n = 0; n < planet.size(); ++n)
    inputs.push_back(planet.substr(0, n));
  // A wrong tag at the start of each value: walk the values by their tags.
  for (size_t at = 0; at < planet.size();) {
    std::string bad = planet;
    uint8_t tag = static_cast<uint8_t>(bad[at]);
    // A real gets the string tag and any other value the real tag, so the tag exists in the format
    // but is wrong in its place.
    bad[at] = tag == 5 ? 6 : 5;
    inputs.push_back(bad);
    // The step is worked out from the undamaged record: 3 for an integer, 11 for a real, and tag,
    // length byte and text for a string.
    at += tag == 3   ? 3
          : tag == 5 ? 11
                     : 2 + static_cast<uint8_t>(planet[at + 1]);
  }
  // The two whole records are checked against fixed text first, since the loop below would also
  // pass if both readers failed alike.
  EXPECT_EQ(outcome(inputs[0], true), "next 42");
  EXPECT_EQ(outcome(inputs[1], true), "next 9");
  for (const std::string& input : inputs) {
    EXPECT_EQ(outcome(input, true), outcome(input, false)) << input.size();
  }
}

// A change of case or a trailing space makes the word an ordinary owner name, kept as it is.
TEST(GchHistoryReadTest, OwnerUninhabitedOnlyWhenSpeltExactly) {
  const struct {
    std::string_view in_file;
    std::string_view owner;
  } cases[] = {
      {"Uninhabited", ""},
      {"uninhabited", "uninhabited"},
      {"UNINHABITED", "UNINHABITED"},
      {"Uninhabited ", "Uninhabited "},
      {"Red Giants", "Red Giants"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    WriteFile(dir.File("p.his"), kHeader + PlanetBytes(c.in_file));
    GchHistory in;
    in.OpenRead(dir.File("p.his"));
    PlanetRecord p;
    in.ReadPlanet(p);
    EXPECT_EQ(p.Owner, c.owner) << c.in_file;
  }
}

// Only tag 3 carries a sign: 02 FF is 255 while 03 FF FF is -1. The low byte comes first, so 39 30
// is 3039 hex, or 12345, and 00 80 is 8000 hex, or -32768.
TEST(GchHistoryReadTest, IntegersWithEitherTag) {
  ScratchDir dir;
  std::string values = Bytes()
                           .Raw({2, 5})
                           .Raw({2, 0xFF})
                           .Raw({2, 0})
                           .Raw({3, 0xFF, 0xFF})
                           .Raw({3, 0x00, 0x80})
                           .Raw({3, 0x39, 0x30})
                           .Str();
  WriteFile(dir.File("i.his"), kHeader + values);
  GchHistory in;
  in.OpenRead(dir.File("i.his"));
  EXPECT_EQ(in.ReadInteger(), 5);
  EXPECT_EQ(in.ReadInteger(), 255);  // tag 2 is unsigned
  EXPECT_EQ(in.ReadInteger(), 0);
  EXPECT_EQ(in.ReadInteger(), -1);
  EXPECT_EQ(in.ReadInteger(), -32768);
  EXPECT_EQ(in.ReadInteger(), 12345);
}

TEST(GchHistoryReadTest, RelationsKeepLowEightBits) {
  const struct {
    std::string bytes;
    int relations;
  } cases[] = {
      {Bytes().Raw({2, 0xFF}).Str(), 255},
      {Bytes().Raw({3, 0xFF, 0x00}).Str(), 255},
      {Bytes().Raw({3, 0x01, 0x01}).Str(), 1},    // 257
      {Bytes().Raw({3, 0xFE, 0xFF}).Str(), 254},  // -2
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    Bytes race;
    race.Raw({6, 3}).Raw("Foo");
    for (int i = 0; i < 6; ++i) race.U8(5).Ext(i);
    // Planets is 4, then comes the case's integer, then Votes of 9; the last 9 is the tag for
    // true.
    race.Raw({3, 4, 0}).Raw(c.bytes).U8(5).Ext(9).U8(9);
    WriteFile(dir.File("r.his"), kHeader + race.Str());
    GchHistory in;
    in.OpenRead(dir.File("r.his"));
    RaceRecord r;
    in.ReadRace(r);
    EXPECT_EQ(r.Relations, c.relations);
    EXPECT_EQ(r.Planets, 4);
    // Votes and Full follow the case's integer, so they come out right only if exactly its 2 or 3
    // bytes were consumed.
    EXPECT_EQ(r.Votes, 9);
    EXPECT_TRUE(r.Full);
  }
}

// Each header here is exactly 12 bytes long, so the string after it is found only if the open took
// no more and no less.
TEST(GchHistoryReadTest, AnyHeaderIsAccepted) {
  for (const std::string& header :
       {std::string(12, '\0'), std::string(12, '\xFF'),
        std::string("not a header")}) {
    ScratchDir dir;
    WriteFile(dir.File("h.his"), header + Bytes().Raw({6, 2}).Raw("Hi").Str());
    GchHistory in;
    in.OpenRead(dir.File("h.his"));
    ShortString s;
    in.ReadString(s);
    EXPECT_EQ(s, "Hi");
  }
}

// The tag is checked before any of the value's data is read, so even the one-byte input with tag 0
// gives this error and not the one for a file cut short.
TEST(GchHistoryReadTest, WrongTagIsErrorInInputFile) {
  const struct {
    const char* what;
    std::string bytes;
    void (*read)(GchHistory&);
  } cases[] = {
      {"real for an integer", Bytes().U8(5).Ext(1).Str(),
       [](GchHistory& h) { h.ReadInteger(); }},
      {"string for an integer", Bytes().Raw({6, 0}).Str(),
       [](GchHistory& h) { h.ReadInteger(); }},
      {"integer for a real", Bytes().Raw({3, 1, 0}).Str(),
       [](GchHistory& h) { h.ReadReal(); }},
      {"integer for a string", Bytes().Raw({3, 1, 0}).Str(),
       [](GchHistory& h) {
         ShortString s;
         h.ReadString(s);
       }},
      {"string for a boolean", Bytes().Raw({6, 0}).Str(),
       [](GchHistory& h) { h.ReadBoolean(); }},
      {"undefined tag 4", Bytes().Raw({4, 0, 0}).Str(),
       [](GchHistory& h) { h.ReadInteger(); }},
      {"undefined tag 0", Bytes().Raw({0}).Str(),
       [](GchHistory& h) { h.ReadBoolean(); }},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    WriteFile(dir.File("bad.his"), kHeader + c.bytes);
    GchHistory in;
    in.OpenRead(dir.File("bad.his"));
    FatalError e = CatchFatal([&] { c.read(in); });
    EXPECT_EQ(e.Code(), 1) << c.what;
    EXPECT_EQ(e.Line(), "Error in input file") << c.what;
  }
}

// The offset is the file's length and not the start of the value: 03 01 after the header ends at
// 12 + 2 = 14, although the integer began at 12. With nothing after the header, reading the tag
// itself fails at 12.
TEST(GchHistoryReadTest, FileCutShortIsRunTimeError100WithOffset) {
  // Each file ends inside the header or inside a value; the error names the
  // file as given and the offset where the data ran out.
  const struct {
    const char* what;
    std::string bytes;
    void (*read)(GchHistory&);
  } cases[] = {
      {"before a tag", "", [](GchHistory& h) { h.ReadInteger(); }},
      {"inside an integer", Bytes().Raw({3, 1}).Str(),
       [](GchHistory& h) { h.ReadInteger(); }},
      {"after tag 2", Bytes().Raw({2}).Str(),
       [](GchHistory& h) { h.ReadInteger(); }},
      {"inside a real", Bytes().Raw({5, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF}).Str(),
       [](GchHistory& h) { h.ReadReal(); }},
      {"inside a string", Bytes().Raw({6, 5}).Raw("abc").Str(),
       [](GchHistory& h) {
         ShortString s;
         h.ReadString(s);
       }},
      {"before a boolean", "", [](GchHistory& h) { h.ReadBoolean(); }},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    std::string path = dir.File("cut.his");
    WriteFile(path, kHeader + c.bytes);
    GchHistory in;
    in.OpenRead(path);
    FatalError e = CatchFatal([&] { c.read(in); });
    EXPECT_EQ(e.Code(), 100) << c.what;
    EXPECT_EQ(e.Line(), "Runtime error 100 at " + path + ", offset " +
                            std::to_string(12 + c.bytes.size()) + ".")
        << c.what;
  }
}

// With 7 of the header's 12 bytes, OpenRead itself fails, before any value is asked for. A missing
// file gives code 2, shown with three digits and no offset.
TEST(GchHistoryReadTest, HeaderCutShortAndMissingFile) {
  ScratchDir dir;
  WriteFile(dir.File("short.his"), kHeader.substr(0, 7));
  FatalError cut = CatchFatal([&] {
    GchHistory in;
    in.OpenRead(dir.File("short.his"));
  });
  EXPECT_EQ(cut.Code(), 100);
  EXPECT_EQ(cut.Line(),
            "Runtime error 100 at " + dir.File("short.his") + ", offset 7.");

  FatalError missing = CatchFatal([&] {
    GchHistory in;
    in.OpenRead(dir.Path() + "/");
  });
  EXPECT_EQ(missing.Code(), 2);
  EXPECT_EQ(missing.Line(),
            "Runtime error 002 at " + dir.File("gcomm.his") + ".");
}

// Each name is put behind a directory x that does not exist, so the open must fail and only the
// composed name counts. An empty name, one ending in a backslash and one that is just an extension
// get the base gcomm; an extension that is given is kept.
TEST(GchHistoryTest, ComposesTheFileName) {
  const struct {
    std::string name;
    std::string file;
  } cases[] = {
      {"", "gcomm.his"},
      {"old", "old.his"},
      {".dat", "gcomm.dat"},
      {"old.his", "old.his"},
      {"turnhistory.his", "turnhistory.his"},
      {"c:\\games\\", "c:\\games\\gcomm.his"},
      {"C:\\GAME", "C:\\GAME.his"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    WriteFile(dir.File("probe"), kHeader);
    GchHistory h;
    // A missing file still has its name composed before the open fails.
    FatalError e = CatchFatal([&] { h.OpenRead(dir.Path() + "/x/" + c.name); });
    EXPECT_EQ(h.FileName(), dir.Path() + "/x/" + c.file) << c.name;
    EXPECT_NE(e.Code(), 0);
  }
}

TEST(GchHistoryWriteTest, OldFileStaysUntilClose) {
  ScratchDir dir;
  std::string path = dir.File("gcomm.his");
  WriteFile(path, "old contents");
  {
    GchHistory h;
    h.Create(path);
    h.WriteString("Unknown");
    EXPECT_EQ(ReadFile(path), "old contents");
  }  // destroyed without Close: the new file is dropped
  EXPECT_EQ(ReadFile(path), "old contents");
  // The temporary file must be gone too, so the directory lists only the old file.
  EXPECT_EQ(test::ListDir(dir.Path()), std::vector<std::string>{"gcomm.his"});

  GchHistory h;
  h.Create(path);
  h.WriteString("New");
  h.Close();
  EXPECT_EQ(ReadFile(path), kHeader + Bytes().Raw({6, 3}).Raw("New").Str());
}

// Counts and turn numbers are written by hand, as the record calls do not deal with them. The file
// is 678 bytes; with all of it buffered, the first turn's races have 515 and 419 bytes ahead and
// can take ReadRaceFast, which asks for 341. The second turn's races, with 190 and 94, and both
// planets are read value by value.
TEST(GchHistoryReadTest, WholeFileReadsInOrder) {
  // A file as a converter writes it: names, turns with planets and races,
  // then ship types; read back value by value in the same order.
  ScratchDir dir;
  {
    GchHistory out;
    out.Create(dir.File("game.his"));
    out.WriteString("Game");
    out.WriteString("Me");
    out.WriteInteger(2);
    for (int16_t turn : {int16_t{3}, int16_t{4}}) {
      out.WriteInteger(turn);
      out.WriteInteger(1);
      out.WritePlanet(SamplePlanet());
      out.WriteInteger(2);
      RaceRecord r = SampleRace();
      // Planets carries the turn number, so that a race read from the wrong turn is noticed.
      r.Planets = turn;
      out.WriteRace(r);
      r.Name = "Other";
      out.WriteRace(r);
    }
    out.WriteInteger(0);
    // The writer has to be closed before game.his is opened for reading, as only then is the new
    // file in place.
    out.Close();
  }
  GchHistory in;
  in.OpenRead(dir.File("game.his"));
  ShortString s;
  in.ReadString(s);
  EXPECT_EQ(s, "Game");
  in.ReadString(s);
  EXPECT_EQ(s, "Me");
  ASSERT_EQ(in.ReadInteger(), 2);
  for (int16_t turn : {int16_t{3}, int16_t{4}}) {
    EXPECT_EQ(in.ReadInteger(), turn);
    ASSERT_EQ(in.ReadInteger(), 1);
    PlanetRecord p;
    in.ReadPlanet(p);
    ExpectSamePlanet(p, SamplePlanet());
    ASSERT_EQ(in.ReadInteger(), 2);
    RaceRecord r;
    in.ReadRace(r);
    EXPECT_EQ(r.Planets, turn);
    EXPECT_EQ(r.Name, "Red Giants");
    in.ReadRace(r);
    EXPECT_EQ(r.Name, "Other");
  }
  EXPECT_EQ(in.ReadInteger(), 0);
  in.Close();
}

// The records as text, every real in hexadecimal so that each bit counts.
std::string Describe(const PlanetRecord& p) {
  char text[1024];
  // Comparing text tells -0 from 0 and lets a NaN match a NaN, where == on the values would do
  // neither.
  std::snprintf(text, sizeof text,
                "planet %d %La %La [%s] %La %La %La %La [%s] %La %La %La [%s]",
                p.ID, p.X, p.Y, std::string(p.Name.View()).c_str(), p.Size,
                p.Population, p.Industry, p.Resources,
                std::string(p.Producing.View()).c_str(), p.Capital, p.Materials,
                p.Colonists, std::string(p.Owner.View()).c_str());
  return text;
}

std::string Describe(const RaceRecord& r) {
  char text[1024];
  std::snprintf(text, sizeof text,
                "race [%s] %La %La %La %La %La %La %d %d %La %d",
                std::string(r.Name.View()).c_str(), r.Drive, r.Weapons,
                r.Shields, r.Cargo, r.Population, r.Industry, r.Planets,
                r.Relations, r.Votes, r.Full ? 1 : 0);
  return text;
}

// Strings that take exactly `size` bytes of the file (at least 2), for
// putting what follows at a chosen offset; their count.
int AppendFiller(Bytes& b, size_t size) {
  int count = 0;
  while (size > 0) {
    // 257 bytes is the longest string value. If that would leave a single byte, which no string
    // can fill, a shorter one is used: 258 becomes 200 and 58.
    size_t n = std::min<size_t>(size, 257);
    if (size - n == 1) n = 200;
    b.U8(6).U8(static_cast<int>(n - 2)).Fill(n - 2, 'f');
    size -= n;
    ++count;
  }
  return count;
}

// Reads `fillers` strings, then planets and races as `kinds` says ('p',
// 'r'), then one integer; what was read, or the error line with the offset
// counted from `origin`.
std::string ReadBack(const std::string& path, int fillers,
                     std::string_view kinds, uint64_t origin) {
  GchHistory in;
  in.OpenRead(path);
  std::string out;
  try {
    ShortString s;
    for (int i = 0; i < fillers; ++i) in.ReadString(s);
    for (char kind : kinds) {
      if (kind == 'p') {
        PlanetRecord planet;
        in.ReadPlanet(planet);
        out += Describe(planet) + "\n";
      } else {
        RaceRecord race;
        in.ReadRace(race);
        out += Describe(race) + "\n";
      }
    }
    // This integer shows that the last record ended in the right place. If something else follows,
    // its error line joins the result instead.
    out += "next " + std::to_string(in.ReadInteger());
  } catch (const FatalError& e) {
    std::string line = e.Line();
    size_t at = line.find(", offset ");
    if (at != std::string::npos) {
      // ", offset " is 9 characters long, so the number starts there, and stoull stops at the full
      // stop. With origin 65236, offset 65244 becomes +8, which can be compared with a run whose
      // records start elsewhere.
      uint64_t offset = std::stoull(line.substr(at + 9));
      line = line.substr(0, at) + ", offset +" +
             std::to_string(offset - origin) + ".";
    }
    out += line;
  }
  return out;
}

std::string LongName(char c) { return std::string(255, c); }

// 1e-3000 and 1e4000 lie beyond a double's range and -0.0 differs from 0 only in its sign, so a
// value passed through a narrower type, or a lost sign, shows in Describe. The ID and the reals
// take 102 bytes and each string 2 plus its text.
Bytes PlanetOf(int id, std::string_view name, std::string_view producing,
               std::string_view owner) {
  Bytes b;
  b.U8(3).I16(id).U8(5).Ext(12.5L).U8(5).Ext(-3.25L);
  b.U8(6).U8(static_cast<int>(name.size())).Raw(name);
  b.U8(5).Ext(1000).U8(5).Ext(999.75L).U8(5).Ext(0.1L).U8(5).Ext(1e-3000L);
  b.U8(6).U8(static_cast<int>(producing.size())).Raw(producing);
  b.U8(5).Ext(1.5L).U8(5).Ext(-0.0L).U8(5).Ext(1e4000L);
  b.U8(6).U8(static_cast<int>(owner.size())).Raw(owner);
  return b;
}

// relations is stored as an i16, so a caller can pass 0x1FF to show that only FF is kept. Planets
// is -7 to cover a negative integer.
Bytes RaceOf(std::string_view name, int relations, bool full) {
  Bytes b;
  b.U8(6).U8(static_cast<int>(name.size())).Raw(name);
  b.U8(5).Ext(3.5L).U8(5).Ext(2).U8(5).Ext(1.25L).U8(5).Ext(1);
  b.U8(5).Ext(1234.5L).U8(5).Ext(987.75L);
  b.U8(3).I16(-7).U8(3).I16(relations).U8(5).Ext(12.5L).U8(full ? 9 : 8);
  return b;
}

// Records read where the read buffer holds all of them and the next ones,
// and where the buffer's edge cuts them at every byte, read the same: the
// longest records there can be (names of 255 characters) and short ones.
TEST(GchHistoryReadTest, RecordsReadTheSameAtEveryBufferEdge) {
  const std::string records =
      PlanetOf(300, LongName('n'), LongName('p'), LongName('o')).Str() +
      RaceOf(LongName('r'), 0x1FF, true).Str() +
      PlanetOf(-2, "Castor", "", "Uninhabited").Str() +
      RaceOf("Red", 2, false).Str() + PlanetOf(7, "", "Drive", "Red").Str() +
      Bytes().U8(3).I16(42).Str();
  const std::string_view order = "prprp";
  ScratchDir dir;
  const std::string path = dir.File("edge.his");
  WriteFile(path, kHeader + records);
  // The short file, with the records right after the header, gives the text that each later run
  // must match.
  const std::string expected = ReadBack(path, 0, order, 0);
  // Had this run ended in an error, the comparisons below could match equal failures, so its
  // success is checked first.
  EXPECT_EQ(expected.substr(expected.size() - 7), "next 42");
  // One race is also built by hand, so that the expected text does not rest on the reader alone;
  // relations 0x1FF must come out as 0xFF.
  EXPECT_NE(expected.find(Describe([] {
    RaceRecord r;
    r.Name = LongName('r');
    r.Drive = 3.5L;
    r.Weapons = 2;
    r.Shields = 1.25L;
    r.Cargo = 1;
    r.Population = 1234.5L;
    r.Industry = 987.75L;
    r.Planets = -7;
    r.Relations = 0xFF;
    r.Votes = 12.5L;
    r.Full = true;
    return r;
  }())),
            std::string::npos);
  // The cuts are aimed at a read buffer of 64 KiB. If that size changes, change this too, or they
  // may miss the records.
  constexpr size_t kBuffer = 64 * 1024;
  const size_t first_planet = 873;  // its length, with names of 255
  // This is how many bytes of the records lie ahead of the 64 KiB mark. Up to 873 the mark moves
  // through the first planet, up to 1214 through the 341-byte race, and at 1273 it is 59 bytes
  // into the next planet.
  for (size_t before = 0; before <= first_planet + 400; ++before) {
    Bytes b;
    b.Raw(kHeader);
    const int fillers = AppendFiller(b, kBuffer - before - kHeader.size());
    b.Raw(records);
    WriteFile(path, b.Str());
    ASSERT_EQ(ReadBack(path, fillers, order, 0), expected) << before;
  }
}

// A record damaged at any byte (a tag, a length, a real's sign and exponent
// or its integer bit) reads, or fails, the same where the buffer holds it
// with room to spare as where its values are read one by one at the
// buffer's edge; offsets are counted from the start of the record.
TEST(GchHistoryReadTest, DamagedRecordsReadTheSameInAndOutOfTheBuffer) {
  constexpr size_t kBuffer = 64 * 1024;
  Bytes tail;
  // Gives the fast readers room in the short file: at the second planet 125 + 1200 bytes lie
  // ahead, over the 873 needed. It begins with a string tag, so ReadBack's closing integer fails
  // after undamaged records, in both runs alike.
  AppendFiller(tail, 1200);
  const struct {
    const char* kinds;
    std::string record;
  } cases[] = {
      {"pp", PlanetOf(5, "Castor", "Drive", "Red").Str() +
                 PlanetOf(6, "Pollux", "", "Uninhabited").Str()},
      {"rr", RaceOf("Red", 1, true).Str() + RaceOf("Blue", 0, false).Str()},
  };
  ScratchDir dir;
  const std::string path = dir.File("bad.his");
  for (const auto& c : cases) {
    for (size_t at = 0; at < c.record.size(); ++at) {
      const uint8_t was = static_cast<uint8_t>(c.record[at]);
      // These are zero, the format's tags, all ones and two single-bit flips; 0x80 toggles a
      // real's integer bit or its sign. FF as the top byte of the exponent 3FFF of 1.5 makes it
      // FFFF, which TakeReal refuses. Where the value equals the byte already there, the record
      // stays whole.
      for (int value : {0, 2, 3, 5, 6, 8, 9, 0xFF, was ^ 0x80, was ^ 0x01}) {
        std::string bad = c.record;
        bad[at] = static_cast<char>(value);
        const std::string body = bad + tail.Str();
        WriteFile(path, kHeader + body);
        // Each run passes its own origin, 12 here and 65236 below, so that failures at the same
        // byte of the record print the same offset.
        const std::string whole = ReadBack(path, 0, c.kinds, kHeader.size());
        Bytes edge;
        edge.Raw(kHeader);
        // 300 bytes before the mark are fewer than the 341 or 873 the fast readers ask for, yet
        // more than the 247 or 179 bytes of an undamaged pair, so its values are read one by one.
        const size_t start = kBuffer - 300;
        const int fillers = AppendFiller(edge, start - kHeader.size());
        edge.Raw(body);
        WriteFile(path, edge.Str());
        ASSERT_EQ(ReadBack(path, fillers, c.kinds, start), whole)
            << c.kinds << " byte " << at << " as " << value;
      }
    }
  }
}

}  // namespace
}  // namespace annals
