#include "atlas/source.h"

#include <sys/stat.h>

#include "comm/gch_history.h"
#include "common/host_file.h"
#include "common/path.h"

namespace annals {
namespace {

bool IsFolder(std::string_view path) {
  struct stat st;
  std::string host = HostPathForReading(path);
  return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Byte 29 of the folder's race table, or 0.
uint8_t LanguageByte(const std::string& folder) {
  InFile in;
  if (in.TryOpen(folder + "races.dbf") != 0) return 0;
  unsigned char header[30];
  if (in.ReadSome(header, sizeof header) < sizeof header) return 0;
  return header[29];
}

}  // namespace

std::string_view AtlasFormWord(HistoryForm form) {
  switch (form) {
    case HistoryForm::kGch:
      return "gch";
    case HistoryForm::kGvh:
      return "gvh";
    case HistoryForm::kDbf:
      return "dbf";
    case HistoryForm::kBin:
      return "bin";
    case HistoryForm::kTxt:
      return "txt";
  }
  return "";
}

namespace {

bool ParseForm(std::string_view word, HistoryForm& form) {
  for (HistoryForm f : {HistoryForm::kGch, HistoryForm::kGvh, HistoryForm::kDbf,
                        HistoryForm::kBin, HistoryForm::kTxt}) {
    std::string_view name = AtlasFormWord(f);
    if (word.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < word.size(); ++i) {
      if ((word[i] | 0x20) != name[i]) same = false;
    }
    if (same) {
      form = f;
      return true;
    }
  }
  return false;
}

// The form told from the content.
bool Detect(std::string_view source, HistoryForm& form, std::string& why) {
  if (IsFolder(source)) {
    form = HistoryForm::kDbf;
    return true;
  }
  InFile in;
  if (int code = in.TryOpen(source); code != 0) {
    why = code == 2 || code == 3 ? "no such file or folder" : "cannot be read";
    return false;
  }
  unsigned char head[20] = {};
  size_t n = in.ReadSome(head, sizeof head);
  if (n >= 4 && head[0] == 0xDE && head[1] == 0xDA && head[2] == 0xAD &&
      head[3] == 0x1B) {
    form = HistoryForm::kGch;
    return true;
  }
  constexpr std::string_view kGvh = "[GV+ History file]";
  if (n >= 1 + kGvh.size() &&
      std::string_view(reinterpret_cast<const char*>(head) + 1, kGvh.size()) ==
          kGvh) {
    form = HistoryForm::kGvh;
    return true;
  }
  why = "not a history of any form";
  return false;
}

}  // namespace

AtlasRefusal OpenAtlasSource(const AtlasRequest& request, AtlasSource& found,
                             std::string& why) {
  found.path = request.source;
  if (!request.form.empty()) {
    if (!ParseForm(request.form, found.form)) {
      why = "unknown form \"" + request.form + "\" (gch, gvh or dbf)";
      return AtlasRefusal::kUsage;
    }
  } else if (!Detect(request.source, found.form, why)) {
    why = request.source + ": " + why;
    return AtlasRefusal::kInput;
  }
  if (found.form == HistoryForm::kBin || found.form == HistoryForm::kTxt) {
    why = request.source + ": " +
          (found.form == HistoryForm::kBin ? "a binary history"
                                           : "text turn reports") +
          " holds no planets; give a Communicator file, a GalaxyView file "
          "or a folder of tables";
    return AtlasRefusal::kInput;
  }
  if (found.form == HistoryForm::kDbf && !found.path.empty() &&
      found.path.back() != '/' && found.path.back() != '\\') {
    found.path += '/';
  }
  CodePageRequest names;
  names.option = request.codepage;
  names.variable = CodePageVariable();
  if (found.form == HistoryForm::kDbf) {
    names.language_byte = LanguageByte(found.path);
    names.language_file = "races.dbf";
  }
  std::optional<NameDecoder> decoder = NameDecoder::Choose(names, why);
  if (!decoder) return AtlasRefusal::kUsage;
  found.names = *decoder;
  return AtlasRefusal::kNone;
}

void ReadAtlasSource(AtlasSource& source, HistorySink& sink) {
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
