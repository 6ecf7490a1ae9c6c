#ifndef CHART_SVG_CHART_H_
#define CHART_SVG_CHART_H_

// The chart of annchart as one self-contained SVG 1.1 document: no scripts,
// no links, no external fonts (a generic sans-serif family).
//
//   title            the given title, or the race names (wrapped)
//   8 panels         Drive, Weapons, Shields, Cargo, Population, Industry,
//                    Planets, Votes, stacked, all over the same turn axis;
//                    y ticks at round values from 0 (or the lowest value)
//   relation band    under the Planets panel, one row per race, coloured by
//                    the relation letter of each turn
//   turn axis        labels under the last panel
//   legend           one entry per race (its colour and name), then the
//                    colours of the relation letters
//
// A race's line in a panel is broken where the race has no listing line
// for a turn that some other listing has, and where its value is not a
// finite number (or beyond 1e300 in size); a piece of one point is drawn as
// a dot. Elements carry classes for their role: g.panel, polyline.line,
// circle.dot, rect.relation, g.legend-entry, g.relation-entry.
//
// Names and titles are written with AppendXmlText and shown with their
// blanks kept (xml:space="preserve").

#include <string_view>
#include <vector>

#include "chart/chart_data.h"
#include "common/out_stream.h"

namespace annals {

// Writes the chart of `races` (at least one; each series is sorted by turn
// in place, lines of one turn keeping their order) with `title`, or the
// race names when `title` is empty.
void WriteSvgChart(std::vector<RaceSeries>& races, std::string_view title,
                   OutStream& out);

}  // namespace annals

#endif  // CHART_SVG_CHART_H_
