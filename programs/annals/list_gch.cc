/*
 * Opens a GCH history and streams it into a RaceLister, which filters and prints the races.
 */
#include "annals/sources.h"
#include "comm/gch_history.h"
#include "comm/gch_reader.h"

namespace annals {

void ListGch(const ListRequest& request, OutStream& out) {
  GchHistory history;
  history.OpenRead(request.history_path);
  RaceLister lister(request, out);
  ReadGchHistory(history, kListingPlan, lister);
  history.Close();
}

}  // namespace annals
