#include "atlas/atlas_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "common/race_colour.h"

namespace annals {
namespace {

// The palette as the data gives it, from the suite's race colours.
std::string Palette() {
  std::string out = "\"palette\":[";
  for (size_t i = 0; i < kRaceColourCount; ++i) {
    if (i > 0) out += ',';
    out += '"' + RaceColour(i) + '"';
  }
  return out + "],\n";
}

TEST(AtlasJson, RealsAreWholeHundredthsOrTheirText) {
  struct Case {
    long double value;
    const char* json;
  } cases[] = {
      {12.5L, "1250"},
      {0, "0"},
      {0.05L, "5"},
      {-3.2L, "-320"},
      {1000.005L, "100001"},  // rounded as the tables round
      {-0.001L, "\"-0.00\""},
      {123456789012345.0L, "\"123456789012345.00\""},  // beyond 15 digits
      {1234567890123.0L, "123456789012300"},
      {std::numeric_limits<long double>::infinity(), "\"Inf\""},
      {-std::numeric_limits<long double>::infinity(), "\"-Inf\""},
      {std::numeric_limits<long double>::quiet_NaN(), "\"NaN\""},
      {1e300L, nullptr},  // a string of the whole text
  };
  for (const Case& c : cases) {
    std::string out;
    AppendJsonReal(out, c.value);
    if (c.json != nullptr) {
      EXPECT_EQ(out, c.json) << static_cast<double>(c.value);
    } else {
      EXPECT_EQ(out.front(), '"');
      EXPECT_EQ(out.substr(out.size() - 4), ".00\"");
      EXPECT_GT(out.size(), 300u);
    }
  }
}

TEST(AtlasJson, StringsCanStandInAScriptElement) {
  std::string out;
  AppendPageString(out, "</script><b>\"x\\\"</b>\n\x01");
  EXPECT_EQ(out,
            "\"\\u003c/script>\\u003cb>\\\"x\\\\\\\"\\u003c/b>\\n"
            "\\u0001\"");
  EXPECT_EQ(out.find('<'), std::string::npos);
}

PlanetRecord MakePlanet(int id, double x, const char* name, double pop,
                        const char* owner) {
  PlanetRecord p;
  p.ID = static_cast<int16_t>(id);
  p.X = x;
  p.Y = 2;
  p.Name = name;
  p.Size = 100;
  p.Population = pop;
  p.Producing = "Drive";
  p.Owner = owner;
  return p;
}

// The document of what `feed` gives, read with its summary as annatlas
// reads a history.
std::string Document(void (*feed)(HistorySink&),
                     HistoryForm form = HistoryForm::kGch) {
  StringOutStream out;
  NameDecoder names;
  HistorySummary summary;
  AtlasData data(out, "My title", {form, "", "game.his"}, names, summary);
  TeeSink both(summary, data);
  feed(both);
  return out.Text();
}

// The names of the fields of a place, a planet row, a race row and a ship
// type, as the document's head gives them.
constexpr const char* kFields =
    "\"place_fields\":[\"id\",\"x\",\"y\"],"
    "\"planet_fields\":[\"name\",\"size\",\"population\",\"industry\","
    "\"resources\",\"producing\",\"capital\",\"materials\",\"colonists\","
    "\"owner\"],"
    "\"race_fields\":[\"name\",\"drive\",\"weapons\",\"shields\",\"cargo\","
    "\"population\",\"industry\",\"planets\",\"relation\",\"votes\","
    "\"full\"],"
    "\"ship_fields\":[\"owner\",\"name\",\"drive\",\"attacks\",\"weapons\","
    "\"shields\",\"cargo\"],\n";

// The document up to what the summary and the form add at its end.
std::string Records(const std::string& doc) {
  return doc.substr(0, doc.find(",\n\"summary\":"));
}

TEST(AtlasData, WritesTheHistoryAsItComes) {
  std::string doc = Document([](HistorySink& d) {
    d.Names("Game<1>", "Terrans");
    d.Turn(3);
    d.Planet(MakePlanet(1, 1.5, "Home", 10, "Terrans"));
    d.Planet(MakePlanet(2, 4, "Rock", 0, ""));
    RaceRecord r;
    r.Name = "Zorgons";
    r.Drive = 1.25L;
    r.Planets = 1;
    r.Relations = 1;
    r.Full = true;
    d.Race(r);
    d.Turn(4);
    // the same planet, only its population and owner changed
    d.Planet(MakePlanet(1, 1.5, "Home", 12.5, "Zorgons"));
    // unchanged
    d.Planet(MakePlanet(2, 4, "Rock", 0, ""));
    ShipTypeRecord s;
    s.Owner = "Terrans";
    s.Name = "Scout";
    s.Drive = 1;
    s.Attacks = 2;
    d.ShipType(s);
    d.End();
  });
  EXPECT_EQ(
      Records(doc),
      "{\"format\":1,\"title\":\"My title\",\"game\":\"Game\\u003c1>\","
      "\"player\":\"Terrans\",\"form\":\"gch\",\n" +
          std::string(kFields) +
          "\"blocks\":["
          "[3,[0,1023,1,10000,1000,0,0,2,0,0,0,0,"
          "1,1023,3,10000,0,0,0,2,0,0,0,-1],"
          "[1,125,0,0,0,0,0,1,1,0,1]],\n"
          "[4,[0,516,1250,1,1,0],[]]],\n"
          "\"ships\":[[0,5,100,2,0,0,0]],\n"
          "\"names\":[\"Terrans\",\"Home\",\"Drive\",\"Rock\",\"Zorgons\","
          "\"Scout\"],\n"
          "\"races\":[[0,\"#1f77b4\"],[4,\"#e16900\"]],\n" +
          Palette() +
          "\"places\":[[1,150,200],[2,400,200]],\n"
          "\"counts\":[2,4,1,1]");
}

TEST(AtlasData, PlanetsAreTheirNumberAndPlace) {
  // Out of order, repeated, in another order: each planet keeps its place
  // number, and a field is written again only where its text changes.
  std::string doc = Document([](HistorySink& d) {
    d.Turn(2);
    d.Planet(MakePlanet(1, 1, "A", 1, ""));
    d.Planet(MakePlanet(2, 1, "B", 1, ""));
    d.Turn(1);
    d.Planet(MakePlanet(2, 1, "B", 1.001, ""));  // the same two decimals
    d.Planet(MakePlanet(1, 1, "A2", 1, ""));
    d.Planet(MakePlanet(1, 9, "C", 1, ""));  // another place
    d.End();
  });
  // B unchanged, A renamed, C new
  EXPECT_NE(doc.find("[1,[1,0,0,1,3,2,1023,4,"), std::string::npos) << doc;
  EXPECT_NE(doc.find("\"places\":[[1,100,200],[2,100,200],[1,900,200]]"),
            std::string::npos)
      << doc;
}

TEST(AtlasData, AnEmptyHistoryIsAWholeDocument) {
  std::string doc = Document([](HistorySink& d) { d.End(); });
  EXPECT_EQ(Records(doc),
            "{\"format\":1,\"title\":\"My title\",\"game\":\"\",\"player\":"
            "\"\",\"form\":\"gch\",\n" +
                std::string(kFields) +
                "\"blocks\":[],\n\"ships\":[],\n"
                "\"names\":[],\n\"races\":[],\n" +
                Palette() +
                "\"places\":[],\n"
                "\"counts\":[0,0,0,0]");
  EXPECT_EQ(doc.back(), '}');
}

TEST(AtlasData, EndsWithTheSummaryAndWhatTheFormLacks) {
  auto feed = [](HistorySink& d) {
    d.Names("<Game>", "");
    d.Turn(1);
    RaceRecord r;
    r.Name = "</script>";
    d.Race(r);
    d.Turn(3);
    d.Race(r);
    d.End();
  };
  std::string gvh = Document(feed, HistoryForm::kGvh);
  std::string tail = gvh.substr(Records(gvh).size());
  // anninfo's facts, every "<" escaped
  EXPECT_NE(tail.find("\"files\":\"game.his\",\"game\":\"\\u003cGame>\""),
            std::string::npos)
      << tail;
  EXPECT_NE(tail.find("\"missing\":[[2,2]]"), std::string::npos) << tail;
  EXPECT_NE(tail.find("{\"name\":\"\\u003c/script>\",\"first\":1,\"last\":3,"
                      "\"turns\":2}"),
            std::string::npos)
      << tail;
  EXPECT_EQ(gvh.find('<'), std::string::npos);
  EXPECT_EQ(tail.substr(tail.find(",\n\"lacking\":")),
            ",\n\"lacking\":{\"races\":[\"relation\",\"full\"],"
            "\"planets\":[\"id\",\"producing\",\"capital\",\"materials\","
            "\"colonists\"],\"shiptypes\":[]}}");
  std::string gch = Document(feed, HistoryForm::kGch);
  EXPECT_EQ(gch.substr(gch.find(",\n\"lacking\":")),
            ",\n\"lacking\":{\"races\":[],\"planets\":[],\"shiptypes\":[]}}");
}

}  // namespace
}  // namespace annals
