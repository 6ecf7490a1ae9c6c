#ifndef ATLAS_ANNATLAS_H_
#define ATLAS_ANNATLAS_H_

// The main routine of annatlas:
//
//   annatlas [--form F] [--codepage NAME] [--title TEXT] [-o FILE]
//            [--quiet] SOURCE
//
// writes one self-contained HTML page replaying the history at SOURCE (a
// Communicator file, a GalaxyView file or a folder of tables) turn by turn:
// the map of the planets, the races' standings and charts, the planets'
// table, the events, the ship types. The page goes to FILE (replaced only
// after a complete run) or, without -o or with "-", to standard output.
// Messages go to standard error; exit code 0 after a complete page, 1 for
// a source that cannot be read or holds no planets, 2 for a usage error.

#include <span>
#include <string>

#include "common/out_stream.h"
#include "common/program.h"

namespace annals {

// `out` is standard output (the help text, the version, a page without
// -o); `err` takes the messages.
int AnnatlasMain(std::span<const std::string> args, OutStream& out,
                 OutStream& err);
// The program as its frame runs it (RunTool, ToolMain).
extern const Tool kAnnatlas;

}  // namespace annals

#endif  // ATLAS_ANNATLAS_H_
