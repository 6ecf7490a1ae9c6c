#ifndef CHART_ANNCHART_H_
#define CHART_ANNCHART_H_

// The main routine of annchart:
//
//   annchart [-o FILE] [-t TITLE] [FILE...]
//
// reads the race listings of annals from the files named (standard input
// when none is named, or for "-"), and writes their chart as one SVG
// document on standard output, or to FILE with -o. All input is read and
// checked before anything is written, so a failed run writes nothing: a bad
// input ends with its message and exit code 1 (see ListingParser), and an
// -o target is replaced only when the whole chart has been written.
//
// -h, -? and --help, an unknown option or an option without its value
// print the usage text and give exit code 1. "--" ends the options.

#include <span>
#include <string>

#include "common/out_stream.h"

namespace annals {

int AnnchartMain(std::span<const std::string> args, OutStream& out);

}  // namespace annals

#endif  // CHART_ANNCHART_H_
