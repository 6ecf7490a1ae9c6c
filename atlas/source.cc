#include "atlas/source.h"

#include <sys/stat.h>

#include "comm/gch_history.h"
#include "common/path.h"

namespace annals {
namespace {

std::string Utf8OrReplaced(std::string_view bytes) {
  std::string text;
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) < 0x80) {
      text += c;
    } else {
      text += "\xEF\xBF\xBD";
    }
  }
  return text;
}

}  // namespace

bool OpenAtlasSource(std::string_view source, std::string_view form_word,
                     bool has_codepage, std::string_view codepage,
                     AtlasSource& found, std::string& why) {
  (void)has_codepage;
  (void)codepage;
  found.path = source;
  found.decode = Utf8OrReplaced;
  if (form_word.empty() || form_word == "gch") {
    found.form = HistoryForm::kGch;
    return true;
  }
  why = "usage: unknown form ";
  why += form_word;
  return false;
}

void ReadAtlasSource(const AtlasSource& source, HistorySink& sink) {
  GchHistory h;
  h.OpenRead(source.path);
  ShortString game, name;
  h.ReadString(game);
  h.ReadString(name);
  sink.Names(game, name);
  RaceRecord race;
  PlanetRecord planet;
  ShipTypeRecord ship_type;
  int turns = h.ReadInteger();
  for (int t = 0; t < turns; ++t) {
    sink.Turn(h.ReadInteger());
    int n = h.ReadInteger();
    for (int i = 0; i < n; ++i) {
      h.ReadPlanet(planet);
      sink.Planet(planet);
    }
    n = h.ReadInteger();
    for (int i = 0; i < n; ++i) {
      h.ReadRace(race);
      sink.Race(race);
    }
  }
  int n = h.ReadInteger();
  for (int i = 0; i < n; ++i) {
    h.ReadShipType(ship_type);
    sink.ShipType(ship_type);
  }
  sink.End();
  h.Close();
}

}  // namespace annals
