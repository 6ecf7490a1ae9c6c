#ifndef CHART_ANNCHART_H_
#define CHART_ANNCHART_H_

// The main routine of annchart:
//
//   annchart [-o FILE] [-t TITLE] [--codepage NAME] [--verbose] [-q]
//            [LISTING...]
//
// reads the race listings of annals from the files named (standard input
// when none is named, or for "-"; a terminal there is told on standard
// error that the listings are read until end of file), and writes their chart
// as one SVG document on standard output (also for -o -), or to FILE with -o.
// All input is read and checked before anything is written, so a failed run
// writes nothing: a bad input ends with its message on standard error and
// exit code 1 (see ListingParser), and an -o target is replaced only when
// the whole chart has been written.
//
// -h, -?, --help and /? print the usage text on standard output (exit 0),
// --version the version; an unknown option or an option without its value
// is a usage error (its message, exit code 2). "--" ends the options.

#include <span>
#include <string>

#include "common/out_stream.h"
#include "common/program.h"

namespace annals {

int AnnchartMain(std::span<const std::string> args, OutStream& out,
                 OutStream& err);
// The program as its frame runs it (RunTool, ToolMain).
extern const Tool kAnnchart;

}  // namespace annals

#endif  // CHART_ANNCHART_H_
