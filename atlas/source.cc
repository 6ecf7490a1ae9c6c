#include "atlas/source.h"

#include <string_view>

#include "history/detect_form.h"

namespace annals {
namespace {

// "races.dbf, planets.dbf" for "tables/races.dbf, planets.dbf": the folder
// is named once, before the first file.
std::string FilesWithoutFolder(std::string_view files) {
  size_t list = files.find(", ");
  size_t slash = files.substr(0, list).find_last_of("/\\:");
  return std::string(slash == std::string_view::npos ? files
                                                     : files.substr(slash + 1));
}

}  // namespace

AtlasRefusal OpenAtlasSource(const AtlasRequest& request, AtlasSource& found,
                             std::string& why) {
  HistorySourcePath source;
  if (!request.form.empty()) {
    HistoryForm form;
    if (!ParseHistoryForm(request.form, &form)) {
      why = "unknown form \"" + request.form + "\" (gch, gvh or dbf)";
      return AtlasRefusal::kUsage;
    }
    source = SourceOfForm(form, request.source);
    if (!FitsForcedForm(request.source, source, &why)) {
      return AtlasRefusal::kInput;
    }
  } else if (!DetectHistoryForm(request.source, &source, &why)) {
    why = request.source + ": " + why;
    return AtlasRefusal::kInput;
  }
  found.form = source.form;
  found.path = source.path;
  found.files = FilesWithoutFolder(source.files);
  found.named = source.files;
  // A map needs planets, in a layout the game's clients agree on.
  const FormFacts& facts = Facts(found.form);
  if (!facts.planets || !facts.planets_agreed) {
    why = request.source + ": " + std::string(facts.name) +
          (facts.planets ? ", whose planets are not taken"
                         : ", which hold no planets") +
          "; give a Communicator file, a GalaxyView file or a folder of "
          "tables";
    return AtlasRefusal::kInput;
  }
  std::optional<NameDecoder> decoder =
      NameDecoder::Choose(NameRequest(source, request.codepage), why);
  if (!decoder) return AtlasRefusal::kUsage;
  found.names = *decoder;
  return AtlasRefusal::kNone;
}

void ReadAtlasSource(AtlasSource& source, HistorySink& sink) {
  // A page of a damaged history would pass for the whole of it.
  ReadHistory(source.form, source.path, ReadPlan{}, sink, CutRecords::kRefused);
}

}  // namespace annals
