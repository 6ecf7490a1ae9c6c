#ifndef ATLAS_SOURCE_H_
#define ATLAS_SOURCE_H_

// What annatlas reads: the form of SOURCE (told from its content, or given
// with --form), the path to read and how its names become UTF-8.

#include <string>
#include <string_view>

#include "atlas/atlas_data.h"
#include "history/history_source.h"

namespace annals {

struct AtlasSource {
  HistoryForm form = HistoryForm::kGch;
  std::string path;
  NameDecoder decode;
};

// Finds the form and the code page. False with `why` set when SOURCE
// cannot be read as an atlas ("usage: ..." for a bad option value).
bool OpenAtlasSource(std::string_view source, std::string_view form_word,
                     bool has_codepage, std::string_view codepage,
                     AtlasSource& found, std::string& why);

// Reads the whole source into `sink`.
void ReadAtlasSource(const AtlasSource& source, HistorySink& sink);

}  // namespace annals

#endif  // ATLAS_SOURCE_H_
