#ifndef DBASE_TABLE_READER_H_
#define DBASE_TABLE_READER_H_

// The three history tables read whole into a HistorySink, in one pass and
// in the tables' row order (nothing is sorted, nothing is written).
//
// Turn blocks: the rows of "races.dbf" and "planets.dbf" are merged by
// their "Turn" (records/turn_merge.h). A block opens with the lower turn of
// the two current rows and holds the races, then the planets, of that turn
// that follow in each table. Tables in turn order so give each turn once,
// with its races and planets in one block; rows out of turn order give a
// turn again, in a later block. Rows with a negative turn belong to no turn
// and are passed over, as the converters leave them out. Then come the rows
// of the ship table ("shiptypes.dbf" or "shiptype.dbf"), when there is
// one, and End. A row that a dBase program marked deleted belongs to no
// turn either, unless the plan reads such rows.

#include <string_view>

#include "dbase/history_tables.h"
#include "records/history_sink.h"

namespace annals {

// Opens the tables of the directory that `path` names (only its directory
// part counts). "races.dbf" and "planets.dbf" must open: either failing
// ends the run with its run-time error naming the table (2 when missing,
// 100 when it cannot be read as a table). The ship table may be missing
// (older table sets have none); any other failure of it ends the run too.
void OpenHistoryTables(HistoryTables& tables, std::string_view path);

// Reads the tables, opened for reading, from their first rows to their
// ends. A plan that does not look at planets gives no planet rows and no
// blocks made only of them. Rows marked deleted are read or passed over as
// the plan says; those passed over are counted in `notes`, when given, for
// each table that had any (races, planets, ship types), before End.
void ReadTableHistory(HistoryTables& tables, const ReadPlan& plan,
                      HistorySink& sink, ReadNotes* notes = nullptr);

}  // namespace annals

#endif  // DBASE_TABLE_READER_H_
