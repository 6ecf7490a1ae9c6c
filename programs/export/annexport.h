#ifndef EXPORT_ANNEXPORT_H_
#define EXPORT_ANNEXPORT_H_

// The main routine of annexport:
//
//   annexport [-t csv|tsv|jsonl|sqlite] [-o TARGET] [--table T] [--bom]
//             [--overwrite] [--form F] [--codepage NAME] SOURCE
//
// writes the whole history SOURCE (any form) as the tables of
// export_tables.h: csv and tsv one file per table (races.csv, planets.csv,
// shiptypes.csv in the folder -o names, made when missing), or the one
// table --table names to -o FILE or standard output; jsonl every table (or
// the one named) as one stream; sqlite one database file, which replaces
// an existing one only when nothing of it would be lost
// (existing_database.h) or with --overwrite. Every file target is
// replaced only after a complete run (see OutFile); standard output is
// written as the history is read.
//
// A league: with --games each SOURCE is a game of its own, its rows
// tagged with its number (the column game) and its facts a row of the
// table games; -t sqlite --append adds the games to the database there in
// one transaction (sqlite_writer.h).

#include <span>
#include <string>

#include "common/out_stream.h"
#include "common/program.h"

namespace annals {

// A routine of the frame of our own programs (ToolRoutine).
int AnnexportMain(std::span<const std::string> args, OutStream& out,
                  OutStream& err);
// The program as its frame runs it (RunTool, ToolMain).
extern const Tool kAnnexport;

}  // namespace annals

#endif  // EXPORT_ANNEXPORT_H_
