// Writes the small Communicator files the browser tests of the atlas page
// read, into the folder given:
//   owners.his   four turns (1, 2, 4, 5; turn 3 missing) of three races
//                and three planets with known owner changes, races
//                appearing and vanishing and a tech level passing 2
//   hostile.his  the same game with names that are markup and script
//   gaps.his     turns 1, 2 and 30000: one long run of missing turns
//   edges.his    turns 1 to 3: a planet whose population equals its
//                industry, values of 1.5e300 and 2.5e12, and a turn (3)
//                without planets
//   empty.his    a game of no turns
// The events each file must show are listed in atlas.test.mjs.

#include <cstdio>
#include <string>

#include "testing/gch_bytes.h"
#include "testing/test_util.h"

namespace {

using annals::test::Gch;
using annals::test::WriteFile;

struct Names {
  const char* game;
  const char* alpha;  // the player's race
  const char* beta;
  const char* gamma;  // appears in turn 4, vanishes in turn 5
  const char* planet;
};

void Planet(Gch& g, int id, double x, double y, const char* name,
            long double population, const char* owner, long double industry) {
  g.Int(id)
      .Real(x)
      .Real(y)
      .Str(name)
      .Real(100)
      .Real(population)
      .Real(industry)
      .Real(1.5)
      .Str("Capital")
      .Real(0.25)
      .Real(3)
      .Real(0.5)
      .Str(owner);
}

void Planet(Gch& g, int id, double x, double y, const char* name,
            double population, const char* owner) {
  Planet(g, id, x, y, name, population, owner, population / 2);
}

void Race(Gch& g, const char* name, double drive, int planets,
          long double population = 1000, long double industry = 500.5) {
  g.Str(name)
      .Real(drive)
      .Real(1)
      .Real(1.25)
      .Real(1)
      .Real(population)
      .Real(industry)
      .Int(planets)
      .Int(0)
      .Real(10)
      .Bool(false);
}

std::string Game(const Names& n) {
  Gch g;
  g.Str(n.game).Str(n.alpha).Int(4);
  // turn 1: A Alpha, B uninhabited, C Beta
  g.Int(1).Int(3);
  Planet(g, 1, 10, 10, n.planet, 100, n.alpha);
  Planet(g, 2, 20, 15, "Bravo", 0, "Uninhabited");
  Planet(g, 3, 30, 5, "Charlie", 300, n.beta);
  g.Int(2);
  Race(g, n.alpha, 1.5, 1);
  Race(g, n.beta, 1, 1);
  // turn 2: B taken by Beta; Alpha's drive passes 2
  g.Int(2).Int(3);
  Planet(g, 1, 10, 10, n.planet, 110, n.alpha);
  Planet(g, 2, 20, 15, "Bravo", 10, n.beta);
  Planet(g, 3, 30, 5, "Charlie", 310, n.beta);
  g.Int(2);
  Race(g, n.alpha, 2.1, 1);
  Race(g, n.beta, 1.2, 2);
  // turn 4 (3 is missing): A taken by Beta; Gamma appears
  g.Int(4).Int(3);
  Planet(g, 1, 10, 10, n.planet, 50, n.beta);
  Planet(g, 2, 20, 15, "Bravo", 20, n.beta);
  Planet(g, 3, 30, 5, "Charlie", 320, n.beta);
  g.Int(3);
  Race(g, n.alpha, 2.2, 0);
  Race(g, n.beta, 1.3, 3);
  Race(g, n.gamma, 1, 0);
  // turn 5: C taken by Alpha; Gamma vanishes
  g.Int(5).Int(3);
  Planet(g, 1, 10, 10, n.planet, 60, n.beta);
  Planet(g, 2, 20, 15, "Bravo", 30, n.beta);
  Planet(g, 3, 30, 5, "Charlie", 100, n.alpha);
  g.Int(2);
  Race(g, n.alpha, 2.3, 1);
  Race(g, n.beta, 1.4, 2);
  g.Int(1).Str("Scout").Str(n.alpha).Real(1).Int(0).Real(0).Real(0).Real(0);
  return g.Data();
}

// Turns 1, 2 and 30000 of one planet and one race.
std::string Gaps() {
  Gch g;
  g.Str("Gaps").Str("Alpha").Int(3);
  for (int turn : {1, 2, 30000}) {
    g.Int(turn).Int(1);
    Planet(g, 1, 10, 10, "Home", 100, "Alpha");
    g.Int(1);
    Race(g, "Alpha", 1, 1);
  }
  g.Int(0);
  return g.Data();
}

// Turns 1 and 2 hold a planet of equal population and industry and one of
// values too long to show whole, which the race has too; turn 3 holds the
// race and no planet.
std::string Edges() {
  Gch g;
  g.Str("Edges").Str("Alpha").Int(3);
  for (int turn : {1, 2}) {
    g.Int(turn).Int(2);
    Planet(g, 1, 10, 10, "Twin", 40 + turn * 10, "Alpha", 40 + turn * 10);
    Planet(g, 2, 30, 20, "Huge", 1.5e300L, "Alpha", 2.5e12L);
    g.Int(1);
    Race(g, "Alpha", 1, 2, 1.5e300L, 2.5e12L);
  }
  g.Int(3).Int(0).Int(1);
  Race(g, "Alpha", 1, 0);
  g.Int(0);
  return g.Data();
}

std::string Empty() {
  Gch g;
  g.Str("Empty").Str("Alpha").Int(0).Int(0);
  return g.Data();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: atlas_fixtures DIR\n");
    return 2;
  }
  std::string dir = argv[1];
  WriteFile(dir + "/owners.his",
            Game({"Fixture", "Alpha", "Beta", "Gamma", "Alfa"}));
  WriteFile(dir + "/hostile.his",
            Game({"</script><b>x</b>", "<img src=x onerror=alert(1)>",
                  "</script><b>x</b>", "\"'&amp;<script>alert(2)</script>",
                  "<svg onload=alert(3)>"}));
  WriteFile(dir + "/gaps.his", Gaps());
  WriteFile(dir + "/edges.his", Edges());
  WriteFile(dir + "/empty.his", Empty());
  return 0;
}
