#ifndef ANYCONVERT_ANNCONVERT_H_
#define ANYCONVERT_ANNCONVERT_H_

// The main routine of annconvert:
//
//   annconvert [-t gch|gvh|dbf|txt] [-o TARGET] [--game NAME]
//              [--player NAME] [--form F] [--codepage NAME] [--verbose]
//              [--quiet] SOURCE...
//
// writes the history of its sources in the form asked (-t), or in the form
// of the target (anyconvert/target.h): a Communicator file, a GalaxyView
// file, the history tables or text turn reports, with the writers of the
// converters, so that from one source the target's bytes are those the
// converter of that pair writes. The game's and the player's names, where
// the sources have none, are --game and --player, else "Unknown".
//
// Every target is written beside itself and put in place only after the
// whole history was read and written (the tables all together), so a
// target may be one of the sources: a failed run leaves it as it was.
// Messages go to standard error; exit code 0 after a complete run, 1 for a
// source that cannot be read or a target that cannot be written, 2 for a
// usage error.

#include <span>
#include <string>

#include "common/out_stream.h"
#include "common/program.h"

namespace annals {

int AnnconvertMain(std::span<const std::string> args, OutStream& out,
                   OutStream& err);
// The program as its frame runs it (RunTool, ToolMain).
extern const Tool kAnnconvert;

}  // namespace annals

#endif  // ANYCONVERT_ANNCONVERT_H_
