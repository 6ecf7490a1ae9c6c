#include "atlas/source.h"

#include "history/detect_form.h"

namespace annals {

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
  } else if (!DetectHistoryForm(request.source, &source, &why)) {
    why = request.source + ": " + why;
    return AtlasRefusal::kInput;
  }
  found.form = source.form;
  found.path = source.path;
  // Text reports hold no planets; the planet records of a binary history
  // follow no layout the game's clients agree on.
  if (found.form == HistoryForm::kBin || found.form == HistoryForm::kTxt) {
    why = request.source + ": " +
          (found.form == HistoryForm::kBin
               ? "a binary history, whose planets are not taken"
               : "text turn reports, which hold no planets") +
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
  ReadHistory(source.form, source.path, sink);
}

}  // namespace annals
