#ifndef ANNALS_SOURCES_H_
#define ANNALS_SOURCES_H_

// The scan routines of `annals`, one per source form. Each opens its source
// at the request's history path, writes a listing line for every record
// that matches the request, in the source's order, and closes the source.

#include "annals/listing.h"
#include "common/out_stream.h"

namespace annals {

// A Communicator history file (format word GCH): every turn block is read
// to the end of the last turn; the ship types after it are not read.
void ListGch(const ListRequest& request, OutStream& out);

}  // namespace annals

#endif  // ANNALS_SOURCES_H_
