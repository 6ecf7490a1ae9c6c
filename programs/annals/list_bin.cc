/*
 * Lists the matching races of a binary history by streaming its records through a RaceLister.
 */
#include "annals/sources.h"
#include "binary/bin_history.h"

namespace annals {

void ListBin(const ListRequest& request, OutStream& out) {
  BinHistory history(request.history_path);
  RaceLister lister(request, out);
  ReadBinHistory(history, kListingPlan, lister);
  history.Close();
}

}  // namespace annals
