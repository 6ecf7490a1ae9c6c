#ifndef ANNALS_SOURCES_H_
#define ANNALS_SOURCES_H_

// The scan routines of `annals`, one per source form. Each opens its source
// at the request's history path, writes a listing line for every record
// that matches the request, in the source's order, and closes the source.

#include "annals/listing.h"
#include "common/out_stream.h"

namespace annals {

// A binary history (format word BIN): the directory part of the path holds
// "names.txt", "races.bin", "planets.bin" and "shiptype.bin"; every race
// record is read, and "names.txt" is written back cleaned at the end.
void ListBin(const ListRequest& request, OutStream& out);

// The history tables (format word DBF) in the directory part of the path:
// every row of "races.dbf" is read, in row order, whatever its turn; the
// planet and ship type tables are opened but not read, and may be missing.
// A "races.dbf" that cannot be opened ends the run with its run-time error
// (2 when it is missing); one that may only be read is listed.
void ListDbf(const ListRequest& request, OutStream& out);

// A Communicator history file (format word GCH): every turn block is read
// to the end of the last turn; the ship types after it are not read.
void ListGch(const ListRequest& request, OutStream& out);

// A GalaxyView history file (format word GVH, "gv.his" by default): each
// turn block's number is tested once; the races of a block outside the
// range and the planets of every block are passed over by moving the file
// position, never read. Column R always shows "P": the file keeps no
// relations.
void ListGvh(const ListRequest& request, OutStream& out);

// Text turn reports (format word TXT), from a file or, for an empty path,
// standard input: a title line sets the turn, and the race lines of every
// "Status of Players" table within the range are listed; all other text
// is passed over. When standard input is a terminal, the listing's header
// is written at once and kTerminalNotice is said on standard error.
void ListTxt(const ListRequest& request, OutStream& out);
inline constexpr std::string_view kTerminalNotice =
    "Reading turn reports from standard input until end of file (Ctrl-D).";

}  // namespace annals

#endif  // ANNALS_SOURCES_H_
