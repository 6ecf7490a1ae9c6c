#ifndef ATLAS_SOURCE_H_
#define ATLAS_SOURCE_H_

// What annatlas reads: the form of SOURCE (told from its content, or given
// with --form), the path to read and how its names become UTF-8.

#include <optional>
#include <string>
#include <string_view>

#include "common/codepage.h"
#include "history/history_source.h"

namespace annals {

struct AtlasSource {
  HistoryForm form = HistoryForm::kGch;
  std::string path;
  // What is read, without the folders it is in ("gcomm.his", "races.dbf,
  // planets.dbf, shiptypes.dbf"): the page may be mailed to others.
  std::string files;
  // The files as messages name them, folders included.
  std::string named;
  NameDecoder names;
};

struct AtlasRequest {
  std::string source;
  std::string form;  // empty: told from the content
  std::optional<std::string> codepage;
};

enum class AtlasRefusal { kNone, kUsage, kInput };

// Finds the form and the code page of the request. On failure `why` says
// what is wrong, as a usage error (a bad option value) or as bad input.
AtlasRefusal OpenAtlasSource(const AtlasRequest& request, AtlasSource& found,
                             std::string& why);

// Reads the whole source into `sink`.
void ReadAtlasSource(AtlasSource& source, HistorySink& sink);

}  // namespace annals

#endif  // ATLAS_SOURCE_H_
