#ifndef SOURCES_SOURCE_OPTIONS_H_
#define SOURCES_SOURCE_OPTIONS_H_

// The options of the source side that the programs of our own share
// (anninfo, annexport, annatlas): how their SOURCE operands are read.
// Each program takes them from its command line in one place.

#include <optional>
#include <string>

#include "common/tool_args.h"

namespace annals {

struct SourceOptions {
  std::string form;                     // --form F; empty: from the content
  std::optional<std::string> codepage;  // --codepage NAME (--encoding)
  // --player NAME: the player's race, for forms that do not hold it (the
  // tables, the GalaxyView file); given, it is taken over the sources'.
  std::optional<std::string> player;
  bool verbose = false;  // --verbose
  // Rows a dBase program marked deleted are read too (--deleted), handed
  // to the reading of each part (ReadPlan::deleted_rows).
  bool deleted_rows = false;
};

// Takes the argument `arg` is at when it is an option of the source side
// (a usage error when it lacks its value, or has one it takes none):
// true then, false for any other argument.
bool TakeSourceOption(ToolArgs& arg, SourceOptions& options);

}  // namespace annals

#endif  // SOURCES_SOURCE_OPTIONS_H_
