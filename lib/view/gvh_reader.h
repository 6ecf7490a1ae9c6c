#ifndef VIEW_GVH_READER_H_
#define VIEW_GVH_READER_H_

// A whole GalaxyView file, walked once along its grammar (see
// gvh_history.h) into a HistorySink: per turn block Turn, its races and its
// planets, then End. The file holds no names and no ship types.

#include "records/history_sink.h"
#include "view/gvh_history.h"

namespace annals {

// Reads `history`, opened with OpenRead, to its end. For a plan that does
// not take their records the planet records are passed over by moving the
// file position; a file cut short inside them still ends the program with
// run-time error 100 at its end, before End.
void ReadGvhHistory(GvhHistory& history, const ReadPlan& plan,
                    HistorySink& sink);

}  // namespace annals

#endif  // VIEW_GVH_READER_H_
