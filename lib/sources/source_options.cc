/*
 * Compares the one argument at hand with the options of the source side and stores what it finds
 * in the caller's SourceOptions; an option given again overwrites the earlier value.
 */
#include "sources/source_options.h"

#include "common/program.h"

namespace annals {

bool TakeSourceOption(ToolArgs& arg, SourceOptions& options) {
  std::string value;
  if (arg.Is(0, "verbose")) {
    if (arg.FlagHasValue()) UsageError("--verbose takes no value");
    options.verbose = true;
  } else if (arg.Is(0, "form")) {
    if (!arg.Value(&options.form)) UsageError("--form needs a form");
  } else if (arg.Is(0, "codepage") || arg.Is(0, "encoding")) {
    if (!arg.Value(&value)) UsageError(arg.Option() + " needs a name");
    options.codepage = value;
  } else if (arg.Is(0, "deleted")) {
    if (arg.FlagHasValue()) UsageError("--deleted takes no value");
    options.deleted_rows = true;
  } else if (arg.Is(0, "player")) {
    // An empty name is refused like a missing one, so a player that is set has text.
    if (!arg.Value(&value) || value.empty()) {
      UsageError("--player needs the name of a race");
    }
    options.player = value;
  } else {
    return false;
  }
  return true;
}

}  // namespace annals
