#ifndef CHART_HISTORY_SERIES_H_
#define CHART_HISTORY_SERIES_H_

// The races of a whole history, of any form our programs read, as the
// series annchart draws: a point a turn from each race record, the values
// as the history holds them, the relation as its letter.
//
// The races drawn: those named (--race, each name as anninfo shows it),
// in the order named; without names, every race when there are at most
// kDefaultRaces, else the kDefaultRaces largest, in their colours' order:
// the races ranked by their last turn (the latest first) and then by their
// population in it, so that the races of the history's end come first,
// the most populous of them first.
//
// Colours: each race gets the colour the atlas of the same history gives
// it (RaceSeries::colour), in the order of history/race_order.h: the
// player's race the first, the others in the order the history first
// names them.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "chart/chart_data.h"
#include "common/codepage.h"
#include "common/out_stream.h"
#include "history/detect_form.h"
#include "sources/history_sources.h"

namespace annals {

inline constexpr size_t kDefaultRaces = 8;

// Reads the one history of `sources` (found: sources/history_sources.h;
// several sources are one history, a damaged one is refused), given as
// `input` on the command line (the operands joined by blanks; `command`
// the same as a shell takes them), whole and
// appends its races to `races`, named by `names`, as chosen by `wanted`
// (see above). False after the message on `err` ("annchart: ..."): a
// source is damaged, or the history holds none of the races named ("no
// race "Foo" in game (anninfo game lists its races)") or no race at all.
// When races were left out by the default choice, standard error says
// so: "annchart: game: the 8 largest of its 60 races drawn (--race
// chooses others)".
bool ReadHistorySeries(std::string_view program, OutStream& err,
                       std::string_view input, std::string_view command,
                       HistorySources& sources, NameDecoder& names,
                       std::span<const std::string> wanted,
                       std::vector<RaceSeries>& races);

}  // namespace annals

#endif  // CHART_HISTORY_SERIES_H_
