/*
 * Draws the series as one SVG document: a title, a stack of panels over a common turn axis, a band
 * of relations below the planets' panel and a legend to the right. Prepare must run first, as it
 * sorts the points and fills the turns, slots, colours and turn axis that the drawing methods
 * read. Write then works out the size of the whole, which the opening tag needs before anything is
 * drawn, and places the parts from top to bottom. The methods append to a common text buffer, and
 * Flush hands it to the output piece by piece.
 */
#include "chart/svg_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "chart/axis.h"
#include "chart/xml_text.h"
#include "common/numbers.h"
#include "common/race_colour.h"

namespace annals {
namespace {

constexpr double kLeft = 80;  // room for the value labels
constexpr double kPlotWidth = 760;
// 80 + 760 + 30 = 870, to the right of the plots.
constexpr double kLegendX = kLeft + kPlotWidth + 30;
constexpr double kTitleLine = 22;
constexpr double kPanelTitle = 18;
constexpr double kPlotHeight = 110;
constexpr double kPanelGap = 16;
constexpr double kBandGap = 6;
constexpr double kBandRow = 7;
constexpr double kAxisLabels = 40;  // turn labels and the axis title
constexpr double kLegendRow = 18;
constexpr double kCharWidth = 7.2;       // average at 12 px
constexpr double kTitleCharWidth = 9.5;  // average at 17 px bold
// Far enough below the largest double, about 1.8e308, that the difference of two drawn values, at
// most 2e300, cannot overflow.
constexpr double kLargest = 1e300;       // larger values are not drawn

struct RelationStyle {
  char letter;
  const char* colour;
  const char* label;
};
// The unknown relation must stay at index 3, where RelationColour looks for its fallback. A longer
// label than "-  no relation" would also need the starting width in Write raised.
constexpr RelationStyle kRelations[] = {
    {'P', "#66bd63", "P  peace"},
    {'W', "#d73027", "W  war"},
    {'-', "#bdbdbd", "-  no relation"},
    {'?', "#f6e8a6", "?  unknown"},
};

const char* RelationColour(char letter) {
  for (const RelationStyle& style : kRelations) {
    if (style.letter == letter) return style.colour;
  }
  // A letter not in the table is shown as unknown.
  return kRelations[3].colour;
}

void AppendNumber(std::string& out, double value) {
  AppendFixed(out, value, 1);
}

// ` name="value"` with a coordinate.
void Attribute(std::string& out, const char* name, double value) {
  out += ' ';
  out += name;
  out += "=\"";
  AppendNumber(out, value);
  out += '"';
}

bool Drawable(double value) {
  return std::isfinite(value) && std::fabs(value) <= kLargest;
}

// The title's lines: a given title as one line; the race names joined by
// ", " and wrapped before a name that would pass `width` characters.
std::vector<std::string> TitleLines(const std::vector<RaceSeries>& races,
                                    std::string_view title, size_t width) {
  // Not wrapped; Write widens the picture for it instead.
  if (!title.empty()) return {std::string(title)};
  std::vector<std::string> lines(1);
  size_t length = 0;
  for (size_t i = 0; i < races.size(); ++i) {
    size_t name_length = XmlTextLength(races[i].name);
    std::string& line = lines.back();
    if (i > 0) {
      // The 2 is the ", " before the name. With a width of 20 and 15 characters on the line, a
      // name of 4 makes 21 and goes to a new line, one of 3 makes 20 and stays. A name longer than
      // the width is not split.
      if (length + 2 + name_length > width) {
        line += ',';
        // This may move the strings, after which `line` no longer refers to one; the code below
        // therefore asks for lines.back() again.
        lines.emplace_back();
        length = 0;
      } else {
        lines.back() += ", ";
        length += 2;
      }
    }
    lines.back() += races[i].name;
    length += name_length;
  }
  return lines;
}

// Made for a single call of Write, since Prepare appends to turns_ and colours_ without clearing
// them. The races and the output are held by reference and must outlive the writer; the title is
// copied.
class ChartWriter {
 public:
  ChartWriter(std::vector<RaceSeries>& races, std::string_view title,
              OutStream& out)
      : races_(races), title_(title), out_(out) {}

  void Write();

 private:
  void Flush() {
    out_.Write(text_);
    text_.clear();
  }
  double X(double turn) const {
    return kLeft + kPlotWidth * x_axis_.Fraction(turn);
  }
  // The left and right edge of the band cell of the turn in `slot`.
  double CellLeft(size_t slot) const {
    // Neighbouring cells meet halfway between their turns, and the outermost ones reach the plot's
    // edges. For turns 10, 11 and 14, the cell of 11 goes from the place of 10.5 to that of 12.5.
    // Slot 0 has no turn before it to look at.
    if (slot == 0) return kLeft;
    return (X(turns_[slot - 1]) + X(turns_[slot])) / 2;
  }
  double CellRight(size_t slot) const {
    // With a single turn, both edge cases hold and its cell fills the whole width.
    if (slot + 1 == turns_.size()) return kLeft + kPlotWidth;
    return (X(turns_[slot]) + X(turns_[slot + 1])) / 2;
  }
  void Prepare();
  void WritePanel(Quantity quantity, double top);
  void WriteSeries(size_t race, Quantity quantity, const Axis& axis,
                   double top);
  void WriteBand(double top);
  void WriteTurnAxis(double top);
  void WriteLegend(double top);
  void NameText(std::string_view name, double x, double y,
                const char* extra = "");

  // Not const, because Prepare sorts the points in the caller's series.
  std::vector<RaceSeries>& races_;
  std::string title_;
  OutStream& out_;
  std::string text_;
  std::vector<int32_t> turns_;                // every turn listed, ascending
  std::vector<std::vector<uint32_t>> slots_;  // per point: index in turns_
  std::vector<std::string> colours_;
  Axis x_axis_;
  double width_ = 0;
};

// Merges the turns of all races into one ascending list and notes each point's place in it. The
// slots are what later tells a gap from a step: with turns 3, 4 and 7 in the list, a race with
// points at 3 and 7 gets slots 0 and 2, so it lacks a turn that another race has.
void ChartWriter::Prepare() {
  size_t total = 0;
  for (RaceSeries& race : races_) {
    // Points may come in any order, but the slots below need them ascending. Being stable, the
    // sort keeps points of the same turn in their given order.
    std::stable_sort(race.points.begin(), race.points.end(),
                     [](const ChartPoint& a, const ChartPoint& b) {
                       return a.turn < b.turn;
                     });
    total += race.points.size();
  }
  turns_.reserve(total);
  for (const RaceSeries& race : races_) {
    for (const ChartPoint& point : race.points) turns_.push_back(point.turn);
  }
  std::sort(turns_.begin(), turns_.end());
  turns_.erase(std::unique(turns_.begin(), turns_.end()), turns_.end());
  slots_.resize(races_.size());
  for (size_t r = 0; r < races_.size(); ++r) {
    // Goes forward only, once through the list for each race. It cannot pass the end, because
    // every point's turn is in turns_.
    size_t slot = 0;
    slots_[r].reserve(races_[r].points.size());
    for (const ChartPoint& point : races_[r].points) {
      while (turns_[slot] < point.turn) ++slot;  // both ascending
      slots_[r].push_back(static_cast<uint32_t>(slot));
    }
    const int colour = races_[r].colour;
    // A series without a colour number of its own, a negative one, takes its position in the list.
    colours_.push_back(
        RaceColour(colour >= 0 ? static_cast<size_t>(colour) : r));
  }
  // Without any turn the axis is made for 0 to 0, as front() and back() need an element.
  x_axis_ = MakeAxis(turns_.empty() ? 0 : turns_.front(),
                     turns_.empty() ? 0 : turns_.back(), 10, false, true);
}

void ChartWriter::NameText(std::string_view name, double x, double y,
                           const char* extra) {
  // Without this attribute a viewer would collapse runs of blanks, which race names and the
  // relation labels may contain.
  text_ += "<text xml:space=\"preserve\"";
  Attribute(text_, "x", x);
  Attribute(text_, "y", y);
  // Put in as it stands, so it must be complete attributes with a leading blank.
  text_ += extra;
  text_ += '>';
  AppendXmlText(text_, name);
  text_ += "</text>\n";
}

// Draws one race in one panel as runs of connected points. A run ends at a value that cannot be
// drawn or at a turn the race lacks though another race has it. A turn that no race has makes no
// break: if all points are at turns 1 and 5, these are slots 0 and 1 and are joined.
void ChartWriter::WriteSeries(size_t race, Quantity quantity, const Axis& axis,
                              double top) {
  const std::vector<ChartPoint>& points = races_[race].points;
  const std::vector<uint32_t>& slots = slots_[race];
  auto y = [&](double value) {
    // SVG counts y downwards, hence 1 minus the fraction: the axis' low end is at the bottom of
    // the plot.
    return top + kPlotHeight * (1 - axis.Fraction(value));
  };
  size_t i = 0;
  while (i < points.size()) {
    if (!Drawable(points[i].value[quantity])) {
      ++i;
      continue;
    }
    size_t end = i + 1;
    // A second point of the same turn has an equal slot and continues the run.
    while (end < points.size() && slots[end] <= slots[end - 1] + 1 &&
           Drawable(points[end].value[quantity])) {
      ++end;
    }
    std::string_view stroke = colours_[race];
    // A line through one point would not be visible, so a lone point becomes a dot.
    if (end - i == 1) {
      text_ += "<circle class=\"dot\"";
      Attribute(text_, "cx", X(points[i].turn));
      Attribute(text_, "cy", y(points[i].value[quantity]));
      text_ += " r=\"2.5\" fill=\"";
      text_ += stroke;
      text_ += "\"><title>";
      // A viewer can show this title when the pointer is over the shape, so lines can be told
      // apart without the legend.
      AppendXmlText(text_, races_[race].name);
      text_ += "</title></circle>\n";
    } else {
      text_ += "<polyline class=\"line\" fill=\"none\" stroke=\"";
      text_ += stroke;
      text_ += "\" stroke-width=\"1.5\" stroke-linejoin=\"round\" points=\"";
      for (size_t k = i; k < end; ++k) {
        if (k > i) text_ += ' ';
        AppendNumber(text_, X(points[k].turn));
        text_ += ',';
        AppendNumber(text_, y(points[k].value[quantity]));
      }
      text_ += "\"><title>";
      AppendXmlText(text_, races_[race].name);
      text_ += "</title></polyline>\n";
    }
    Flush();
    i = end;
  }
}

// Draws a row for each race, in the order of the legend, with neighbouring turns of the same
// relation merged into one rectangle. Unlike the lines, it does not look at the values, so a turn
// whose numbers cannot be drawn still shows its relation.
void ChartWriter::WriteBand(double top) {
  text_ += "<g class=\"relations\">\n";
  text_ += "<text x=\"";
  AppendNumber(text_, kLeft - 16);
  text_ += "\"";
  Attribute(text_, "y", top + kBandRow);
  text_ += " text-anchor=\"end\" font-size=\"10\">Relation</text>\n";
  for (size_t r = 0; r < races_.size(); ++r) {
    double row_top = top + static_cast<double>(r) * kBandRow;
    // The small key left of the plot carries the race's colour, since the row itself is coloured
    // by relation.
    text_ += "<rect class=\"band-key\"";
    Attribute(text_, "x", kLeft - 12);
    Attribute(text_, "y", row_top + 1);
    text_ += " width=\"8\" height=\"5\" fill=\"";
    text_ += colours_[r];
    text_ += "\"/>\n";
    const std::vector<ChartPoint>& points = races_[r].points;
    const std::vector<uint32_t>& slots = slots_[r];
    size_t i = 0;
    while (i < points.size()) {
      size_t end = i + 1;
      // A missing turn ends the rectangle and leaves its cell empty. If one turn has two points
      // with different letters, the later one is drawn over the earlier in that cell.
      while (end < points.size() && slots[end] <= slots[end - 1] + 1 &&
             points[end].relation == points[i].relation) {
        ++end;
      }
      double left = CellLeft(slots[i]);
      text_ += "<rect class=\"relation\"";
      Attribute(text_, "x", left);
      Attribute(text_, "y", row_top);
      Attribute(text_, "width", CellRight(slots[end - 1]) - left);
      // One less than the row's height, which leaves a thin space between the rows.
      Attribute(text_, "height", kBandRow - 1);
      text_ += " fill=\"";
      text_ += RelationColour(points[i].relation);
      text_ += "\" stroke=\"#d0d0d0\" stroke-width=\"0.3\"/>\n";
      Flush();
      i = end;
    }
  }
  text_ += "</g>\n";
}

void ChartWriter::WritePanel(Quantity quantity, double top) {
  // Starting both at 0 keeps zero within the range: values from 5 to 9 give 0 to 9, and a lowest
  // value of -2 gives -2 to 9. If nothing can be drawn, both stay 0.
  double lo = 0;
  double hi = 0;
  for (const RaceSeries& race : races_) {
    for (const ChartPoint& point : race.points) {
      double value = point.value[quantity];
      // One infinite value would otherwise stretch the axis beyond use for all races.
      if (!Drawable(value)) continue;
      lo = std::min(lo, value);
      hi = std::max(hi, value);
    }
  }
  Axis axis = MakeAxis(lo, hi, 4, true, quantity == kPlanets);
  const QuantityInfo& info = kQuantities[quantity];
  text_ += "<g class=\"panel\" id=\"panel-";
  text_ += info.title;
  text_ += "\">\n<text class=\"panel-title\"";
  Attribute(text_, "x", kLeft);
  Attribute(text_, "y", top + 13);
  text_ += " font-weight=\"bold\">";
  text_ += info.title;
  text_ += " (";
  // The column is a single character, not a string with an end mark, so its length is given.
  AppendXmlText(text_, std::string_view(&info.column, 1));
  text_ += ")</text>\n";
  double plot_top = top + kPanelTitle;
  text_ += "<rect";
  Attribute(text_, "x", kLeft);
  Attribute(text_, "y", plot_top);
  Attribute(text_, "width", kPlotWidth);
  Attribute(text_, "height", kPlotHeight);
  text_ += " fill=\"#fafafa\" stroke=\"#888888\"/>\n";
  // All grid lines go into one path: 'M' moves to a line's start, 'h' and 'v' draw it relative to
  // there. It comes before the series so that they lie on top of it.
  text_ += "<path fill=\"none\" stroke=\"#e2e2e2\" d=\"";
  for (int64_t k : axis.ticks) {
    double y = plot_top + kPlotHeight * (1 - axis.Fraction(axis.TickValue(k)));
    text_ += 'M';
    AppendNumber(text_, kLeft);
    text_ += ',';
    AppendNumber(text_, y);
    text_ += 'h';
    AppendNumber(text_, kPlotWidth);
  }
  for (int64_t k : x_axis_.ticks) {
    text_ += 'M';
    AppendNumber(text_, X(x_axis_.TickValue(k)));
    text_ += ',';
    AppendNumber(text_, plot_top);
    text_ += 'v';
    AppendNumber(text_, kPlotHeight);
  }
  text_ += "\"/>\n";
  // A second pass over the same ticks, because the labels cannot stand inside the path element.
  for (int64_t k : axis.ticks) {
    double y = plot_top + kPlotHeight * (1 - axis.Fraction(axis.TickValue(k)));
    text_ += "<text class=\"tick\"";
    Attribute(text_, "x", kLeft - 6);
    // The y of a text is its baseline; the 4 lowers it so that the digits are about centred on the
    // grid line.
    Attribute(text_, "y", y + 4);
    text_ += " text-anchor=\"end\" font-size=\"11\">";
    text_ += axis.TickLabel(k);
    text_ += "</text>\n";
  }
  Flush();
  for (size_t r = 0; r < races_.size(); ++r) {
    WriteSeries(r, quantity, axis, plot_top);
  }
  // Below the plot but within the panel's group. Write must leave the same extra height after this
  // panel, or the band would run into what follows.
  if (quantity == kPlanets) WriteBand(plot_top + kPlotHeight + kBandGap);
  text_ += "</g>\n";
  Flush();
}

// `top` is the lower edge of what stands above. The labels and the axis title reach 34 below it,
// within the 40 of kAxisLabels.
void ChartWriter::WriteTurnAxis(double top) {
  text_ += "<g class=\"turn-axis\" font-size=\"11\" text-anchor=\"middle\">\n";
  for (int64_t k : x_axis_.ticks) {
    double x = X(x_axis_.TickValue(k));
    text_ += "<path stroke=\"#888888\" d=\"M";
    AppendNumber(text_, x);
    text_ += ',';
    AppendNumber(text_, top);
    text_ += "v4\"/>\n<text";
    Attribute(text_, "x", x);
    Attribute(text_, "y", top + 16);
    text_ += '>';
    text_ += x_axis_.TickLabel(k);
    text_ += "</text>\n";
  }
  text_ += "<text";
  Attribute(text_, "x", kLeft + kPlotWidth / 2);
  Attribute(text_, "y", top + 34);
  text_ += " font-size=\"12\" font-weight=\"bold\">Turn</text>\n</g>\n";
  Flush();
}

// Lists the races and then the relations in one column. The height it takes is reckoned separately
// in Write, so a row added here needs room there too.
void ChartWriter::WriteLegend(double top) {
  text_ += "<g class=\"legend\">\n<text";
  Attribute(text_, "x", kLegendX);
  Attribute(text_, "y", top + 13);
  text_ += " font-weight=\"bold\">Races</text>\n";
  double y = top + kPanelTitle;
  for (size_t r = 0; r < races_.size(); ++r, y += kLegendRow) {
    text_ += "<g class=\"legend-entry\">\n<line";
    Attribute(text_, "x1", kLegendX);
    Attribute(text_, "y1", y + 9);
    Attribute(text_, "x2", kLegendX + 22);
    Attribute(text_, "y2", y + 9);
    text_ += " stroke=\"";
    text_ += colours_[r];
    text_ += "\" stroke-width=\"3\"/>\n";
    NameText(races_[r].name, kLegendX + 30, y + 13);
    text_ += "</g>\n";
    Flush();
  }
  // Half a row sets the two lists apart.
  y += kLegendRow / 2;
  text_ += "<text";
  Attribute(text_, "x", kLegendX);
  Attribute(text_, "y", y + 13);
  text_ += " font-weight=\"bold\">Relation</text>\n";
  y += kPanelTitle;
  for (const RelationStyle& style : kRelations) {
    text_ += "<g class=\"relation-entry\">\n<rect";
    Attribute(text_, "x", kLegendX);
    Attribute(text_, "y", y + 3);
    text_ += " width=\"22\" height=\"10\" fill=\"";
    text_ += style.colour;
    text_ += "\" stroke=\"#888888\" stroke-width=\"0.5\"/>\n";
    NameText(style.label, kLegendX + 30, y + 13);
    text_ += "</g>\n";
    y += kLegendRow;
  }
  text_ += "</g>\n";
  Flush();
}

void ChartWriter::Write() {
  Prepare();
  size_t longest = 14;  // "-  no relation"
  for (const RaceSeries& race : races_) {
    longest = std::max(longest, XmlTextLength(race.name));
  }
  // The 30 is the offset of a legend name and the 20 a margin. With the least length of 14 the
  // width is 870 + 30 + 100.8 + 20 = 1020.8, which leaves (1020.8 - 40) / 9.5, rounded down to
  // 103, characters for a line of the title.
  width_ = kLegendX + 30 + static_cast<double>(longest) * kCharWidth + 20;
  auto title_chars = static_cast<size_t>((width_ - 40) / kTitleCharWidth);
  std::vector<std::string> title = TitleLines(races_, title_, title_chars);
  // Names are wrapped to the width, but a given title stays on one line, so here the width follows
  // the title, with 20 free on both sides.
  if (!title_.empty()) {
    width_ = std::max(width_, 40 + static_cast<double>(XmlTextLength(title_)) *
                                       kTitleCharWidth);
  }
  double top = 16 + kTitleLine * static_cast<double>(title.size());
  double band = kBandGap + kBandRow * static_cast<double>(races_.size());
  // A panel takes 18 + 110 + 16 = 144. The band comes once; for two races it is 6 + 14 = 20. The
  // sum has to agree with the steps of panel_top below.
  double panels_bottom = top +
                         static_cast<double>(kQuantityCount) *
                             (kPanelTitle + kPlotHeight + kPanelGap) +
                         band;
  // The two kPanelTitle are the headings. The 6 rows beyond the races hold the four relations and
  // the half row between the lists, with some space left.
  double legend_bottom = top + kPanelTitle +
                         kLegendRow * static_cast<double>(races_.size() + 6) +
                         kPanelTitle;
  double height = std::max(panels_bottom + kAxisLabels, legend_bottom) + 10;

  text_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  text_ += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\"";
  Attribute(text_, "width", width_);
  Attribute(text_, "height", height);
  text_ += " viewBox=\"0 0 ";
  AppendNumber(text_, width_);
  text_ += ' ';
  AppendNumber(text_, height);
  text_ +=
      "\" font-family=\"sans-serif\" font-size=\"12\" fill=\"#222222\">\n"
      "<title>";
  // A wrapped line has kept its comma, so a blank is enough to join the lines: "A, B," and "C"
  // give "A, B, C".
  for (size_t i = 0; i < title.size(); ++i) {
    if (i > 0) text_ += ' ';
    AppendXmlText(text_, title[i]);
  }
  text_ +=
      "</title>\n<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  for (size_t i = 0; i < title.size(); ++i) {
    NameText(title[i], 20, 16 + kTitleLine * static_cast<double>(i + 1) - 4,
             " class=\"title\" font-size=\"17\" font-weight=\"bold\"");
  }
  Flush();
  double panel_top = top;
  for (int q = 0; q < kQuantityCount; ++q) {
    auto quantity = static_cast<Quantity>(q);
    WritePanel(quantity, panel_top);
    panel_top += kPanelTitle + kPlotHeight + kPanelGap;
    // Later panels move down by the band that the planets' panel has just drawn.
    if (quantity == kPlanets) panel_top += band;
  }
  // Takes back the gap added after the last panel, so that the axis touches its lower edge.
  WriteTurnAxis(panel_top - kPanelGap);
  WriteLegend(top);
  text_ += "</svg>\n";
  Flush();
}

}  // namespace

// The points of `races` are left sorted by turn.
void WriteSvgChart(std::vector<RaceSeries>& races, std::string_view title,
                   OutStream& out) {
  ChartWriter(races, title, out).Write();
}

}  // namespace annals
