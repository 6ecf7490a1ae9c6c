#ifndef INFO_ANNINFO_H_
#define INFO_ANNINFO_H_

// The main routine of anninfo:
//
//   anninfo [--form F] [--json] [-o FILE] [--codepage NAME] SOURCE
//
// prints what the history SOURCE holds (history/history_summary.h): as
// lines for people, or with --json as one JSON object, on standard output
// or into FILE (put in place only after a complete run). The whole source is
// read before anything is printed, so a damaged source prints no facts, only
// its message on standard error (exit code 1). With --games, each SOURCE is
// a game: one line a game (history/game_facts.h), or a JSON array of their
// facts.

#include <span>
#include <string>

#include "common/out_stream.h"
#include "common/program.h"

namespace annals {

// A routine of the frame of our own programs (ToolRoutine).
int AnninfoMain(std::span<const std::string> args, OutStream& out,
                OutStream& err);
// The program as its frame runs it (RunTool, ToolMain).
extern const Tool kAnninfo;

}  // namespace annals

#endif  // INFO_ANNINFO_H_
