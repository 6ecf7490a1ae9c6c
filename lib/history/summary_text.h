#ifndef HISTORY_SUMMARY_TEXT_H_
#define HISTORY_SUMMARY_TEXT_H_

// The summary of a history as people read it (anninfo's lines, each within
// 80 columns for a game of 60 races) and as scripts read it (one JSON
// object). Names are decoded by the run's NameDecoder; race names are
// shown as a shell takes them (quoted where they need it), so that they can
// be pasted into an annals command line.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/codepage.h"
#include "history/detect_form.h"
#include "history/history_summary.h"
#include "mail/mail_reader.h"

namespace annals {

// "5, 7-9, 12": the ranges, ascending ("-3 to 2" where a turn is
// negative); "none" for none.
std::string TurnRangesText(const std::vector<TurnRange>& ranges);

// How a form that holds its numbers only as shown holds them, with the
// values it showed as "-" and that were read as 0: "at two decimals; 12
// values shown as "-" were read as 0" (the count left out when there are
// none).
std::string NumbersText(int decimals, int64_t read_as_zero);

// The facts of anninfo's lines, without their labels, for pages that show
// them as anninfo does: the turns ("12, from 3 to 14, none missing", or
// "..., 2 missing: 5, 7-9"; "none" for no turn), the races ("6 to 8 a
// turn, 8 in all") and the planets ("40 a turn").
std::string TurnsFact(const HistorySummary& summary);
std::string RacesFact(const HistorySummary& summary);
std::string PlanetsFact(const HistorySummary& summary);

// What a run read beyond one source: the operands, when several were
// read as one history (each then on a line of its own, the first five of
// more than six followed by "and N more"), and the forms a
// folder holds beside the one read ("binary history"), empty for none.
struct SourcesRead {
  std::span<const HistorySourcePath> operands;
  std::string_view not_read;
};

// The lines of anninfo, LF-ended. For reports in mail, `mail` is what the
// mail held ("Mail:        12 messages, 10 with a report").
std::string SummaryText(const HistorySummary& summary,
                        const HistorySourcePath& source, NameDecoder& names,
                        const MailTally* mail = nullptr,
                        const SourcesRead& read = {});

// The same facts as one JSON object and a LF:
//   {"form":"gch","description":"...","files":"...","game":..., "race":...,
//    "turns":{"count":12,"first":3,"last":14,"missing":[[5,5],[7,9]]},
//    "races_per_turn":{"min":8,"max":8},"planets_per_turn":{...}|null,
//    "ship_types":6|null,"decimals":2|null,"values_read_as_zero":12|null,
//    "mail":{"box":"mbox","messages":12,"with_report":10} (reports in mail
//    only),
//    "races":[{"name":"Terrans","first":3,"last":14,"turns":12},...]}
// A fact the source does not hold is null (the ship types of a folder of
// tables without a ship table too; the decimals and the values read as 0
// of a form whose numbers keep their precision). Several operands add
// "sources":[{"form":"gch","files":"..."},...], and forms a folder holds
// that were not read "not_read":"binary history".
std::string SummaryJson(const HistorySummary& summary,
                        const HistorySourcePath& source, NameDecoder& names,
                        const MailTally* mail = nullptr,
                        const SourcesRead& read = {});

}  // namespace annals

#endif  // HISTORY_SUMMARY_TEXT_H_
