#ifndef COMM_GCH_READER_H_
#define COMM_GCH_READER_H_

// A whole Communicator file, walked once along its grammar (see
// gch_history.h) into a HistorySink: Names, then per turn block Turn, its
// planets and its races, then the ship types and End.

#include "comm/gch_history.h"
#include "records/history_sink.h"

namespace annals {

// Reads `history`, open for reading and positioned after its header, to its
// end. Planets are passed over without being decoded for a plan that does
// not take their records, and nothing after the last turn block is read
// for one that takes no ship types. A damaged file ends the program as the
// value operations end it, before End.
void ReadGchHistory(GchHistory& history, const ReadPlan& plan,
                    HistorySink& sink);

}  // namespace annals

#endif  // COMM_GCH_READER_H_
