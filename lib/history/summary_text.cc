/*
 * Writes the facts of a HistorySummary as lines for a terminal, as one JSON object, or as single
 * phrases, two of which the terminal text uses as well. Both long forms append to one string from
 * top to bottom and ask ContentsOf and Facts what the source can hold; without planets, say, the
 * text drops the line and the JSON writes null. Stored names pass through the NameDecoder on their
 * way out. The summary must have had its End first, or its turn facts still read as zero.
 */
#include "history/summary_text.h"

#include <algorithm>

#include "common/json_text.h"
#include "common/message_text.h"
#include "dbase/history_tables.h"

namespace annals {
namespace {

constexpr size_t kLineWidth = 80;
// The longest label, "Ship types:", has 11 characters, so two spaces or more follow each label.
// Continuation lines are indented by the same width.
constexpr size_t kLabelWidth = 13;
constexpr size_t kMaxNameColumn = 40;

// Characters of UTF-8 text (code points), as a terminal shows most.
size_t Width(std::string_view text) {
  size_t width = 0;
  for (char c : text) {
    // Bytes of the form 10xxxxxx continue a character and are not counted: C3 84 has width 1.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++width;
  }
  return width;
}

void Pad(std::string& out, size_t width, size_t to) {
  // The test keeps the unsigned subtraction from wrapping; text already wider than the column gets
  // no padding.
  if (width < to) out.append(to - width, ' ');
}

void Label(std::string& out, std::string_view label) {
  out += label;
  Pad(out, label.size(), kLabelWidth);
}

void Number(std::string& out, int64_t value) { out += std::to_string(value); }

void RightNumber(std::string& out, int64_t value, size_t width) {
  std::string digits = std::to_string(value);
  Pad(out, digits.size(), width);
  out += digits;
}

std::string CountRange(int64_t low, int64_t high) {
  if (low == high) return std::to_string(low);
  return std::to_string(low) + " to " + std::to_string(high);
}

// "12, from 3 to 14".
std::string TurnsHead(const HistorySummary& summary) {
  return std::to_string(summary.TurnCount()) + ", from " +
         std::to_string(summary.FirstTurn()) + " to " +
         std::to_string(summary.LastTurn());
}

void JsonNumberOrNull(std::string& out, bool held, int64_t value) {
  if (held) {
    Number(out, value);
  } else {
    out += "null";
  }
}

void JsonNameOrNull(std::string& out, const std::optional<std::string>& name,
                    NameDecoder& names) {
  if (name) {
    AppendJsonString(out, names.Decode(*name));
  } else {
    out += "null";
  }
}

}  // namespace

std::string NumbersText(int decimals, int64_t read_as_zero) {
  std::string text = "at ";
  // Gives "at two decimals" for 2, "at 1 decimal" for 1 and "at 3 decimals" for 3.
  text += decimals == 2 ? "two" : std::to_string(decimals);
  text += decimals == 1 ? " decimal" : " decimals";
  if (read_as_zero > 0) {
    text += "; ";
    Number(text, read_as_zero);
    text += read_as_zero == 1 ? " value shown as \"-\" was read as 0"
                              : " values shown as \"-\" were read as 0";
  }
  return text;
}

std::string TurnRangesText(const std::vector<TurnRange>& ranges) {
  if (ranges.empty()) return "none";
  std::string text;
  for (const TurnRange& range : ranges) {
    if (!text.empty()) text += ", ";
    Number(text, range.first);
    if (range.last != range.first) {
      // -5 to -2 would read "-5--2" with a hyphen.
      text += range.first < 0 || range.last < 0 ? " to " : "-";
      Number(text, range.last);
    }
  }
  return text;
}

std::string SummaryText(const HistorySummary& summary,
                        const HistorySourcePath& source, NameDecoder& names,
                        const MailTally* mail, const SourcesRead& read) {
  const SourceContents contents = ContentsOf(source);
  std::string out;
  auto source_line = [&out](const HistorySourcePath& shown) {
    out += ValidUtf8(shown.files);
    out += " (";
    out += HistoryFormWord(shown.form);
    out += ", ";
    out += Facts(shown.form).description;
    if (shown.mail != MailBox::kNone) {
      out += " in ";
      out += MailBoxName(shown.mail);
    }
    out += ")\n";
  };
  if (read.operands.size() > 1) {
    // A line each, the first few of many (the shell's expansion of
    // "reports/*.txt", say).
    constexpr size_t kShown = 5;
    // Six sources are all shown, since a line "and 1 more" would take the room of the sixth. Seven
    // give five lines and "and 2 more".
    const size_t shown =
        read.operands.size() > kShown + 1 ? kShown : read.operands.size();
    Label(out, "Sources:");
    for (size_t i = 0; i < shown; ++i) {
      if (i > 0) out.append(kLabelWidth, ' ');
      source_line(read.operands[i]);
    }
    if (shown < read.operands.size()) {
      out.append(kLabelWidth, ' ');
      out += "and " + std::to_string(read.operands.size() - shown) + " more\n";
    }
  } else {
    Label(out, "Source:");
    source_line(source);
  }
  if (!read.not_read.empty()) {
    Label(out, "Not read:");
    out += read.not_read;
    out += " (also in the folder)\n";
  }
  if (mail != nullptr) {
    Label(out, "Mail:");
    out += MailTallyText(*mail);
    out += '\n';
  }
  if (summary.GameName()) {
    Label(out, "Game:");
    // Shown on a terminal: its control characters escaped as a message's.
    out += EscapedLine(names.Decode(*summary.GameName()));
    out += '\n';
  }
  if (summary.RaceName()) {
    Label(out, "Player:");
    // Written the same way as the names in the race table below, so the player's row can be found
    // there.
    out += ShellWord(names.Decode(*summary.RaceName()));
    out += '\n';
  }
  Label(out, "Turns:");
  // Without turns the races and planets lines are left out too, as their counts a turn would mean
  // nothing.
  if (summary.TurnCount() == 0) {
    out += "none\n";
  } else {
    out += TurnsHead(summary);
    if (summary.MissingCount() == 0) {
      out += ", none missing\n";
    } else {
      out += ", ";
      Number(out, summary.MissingCount());
      out += " missing:\n";
      // The missing turns, wrapped within the line width.
      std::string ranges = TurnRangesText(summary.MissingTurns());
      size_t start = 0;
      while (start < ranges.size()) {
        size_t room = kLineWidth - kLabelWidth;
        size_t end = ranges.size();
        if (end - start > room) {
          // Looks back for the last comma that still fits: it starts at most 66 characters after
          // start, and end + 1 keeps it on this line, so 13 of indent and 67 of text make 80. If
          // there is none after start, the line is cut at the full width, so that the loop always
          // moves on.
          end = ranges.rfind(", ", start + room - 1);
          end =
              end == std::string::npos || end <= start ? start + room : end + 1;
        }
        out.append(kLabelWidth, ' ');
        // A line broken after its comma leaves the next one starting at the space, which is
        // skipped.
        size_t from = start;
        while (from < end && ranges[from] == ' ') ++from;
        out.append(ranges, from, end - from);
        out += '\n';
        start = end;
      }
    }
    Label(out, "Races:");
    out += RacesFact(summary);
    out += '\n';
    if (contents.planets) {
      Label(out, "Planets:");
      out += PlanetsFact(summary);
      out += '\n';
    }
  }
  if (contents.ship_types) {
    Label(out, "Ship types:");
    Number(out, summary.ShipTypes());
    // The form can hold ship types but this source has no table of them; a form that cannot gets
    // no line at all.
    out += '\n';
  } else if (Facts(source.form).ship_types) {
    Label(out, "Ship types:");
    out += "none, no ship table (";
    out += HistoryTables::kShipTypeTableNames[0];
    out += " or ";
    out += HistoryTables::kShipTypeTableNames[1];
    out += ")\n";
  }
  // Forms that keep all decimals have nothing to tell here.
  if (const int decimals = Facts(source.form).decimals;
      decimals != kAllDecimals) {
    Label(out, "Numbers:");
    out += NumbersText(decimals, summary.Notes().values_read_as_zero);
    out += '\n';
  }
  Label(out, "Names:");
  std::string choice = names.Choice();
  constexpr std::string_view kNames = "names ";
  // The label already says it, so a leading "names " is dropped from the choice.
  if (choice.starts_with(kNames)) choice.erase(0, kNames.size());
  out += choice;
  out += '\n';
  // The race table and the command after it both need at least one race.
  if (summary.Races().empty()) return out;

  std::vector<std::string> shown;
  shown.reserve(summary.Races().size());
  // The width of the heading "Race", below which the column does not shrink.
  size_t name_width = 4;
  for (const RaceSpan& race : summary.Races()) {
    shown.push_back(ShellWord(names.Decode(race.name)));
    // Measured on the decoded and quoted form, which is what gets printed.
    name_width = std::max(name_width, Width(shown.back()));
  }
  // A name above 40 characters pushes the numbers of its own row to the right and leaves the other
  // rows in place.
  name_width = std::min(name_width, kMaxNameColumn);
  out += '\n';
  out += "Race";
  Pad(out, 4, name_width);
  // Each heading takes seven columns, like the space and six-column number under it.
  out += "  First   Last  Turns\n";
  for (size_t i = 0; i < shown.size(); ++i) {
    const RaceSpan& race = summary.Races()[i];
    out += shown[i];
    Pad(out, Width(shown[i]), name_width);
    out += ' ';
    RightNumber(out, race.first, 6);
    out += ' ';
    RightNumber(out, race.last, 6);
    out += ' ';
    RightNumber(out, race.turns, 6);
    out += '\n';
  }
  // annals finds a name not stored as UTF-8 only with its page set: the
  // command for the first such race, to be pasted. Its page is the one the
  // names were read in, or CP866 when they look like it (as the hint on
  // standard error then says).
  const CodePage* guess = names.Guess();
  // The lister reads no mail.
  if (source.mail != MailBox::kNone) return out;
  for (const RaceSpan& race : summary.Races()) {
    // A name that decoding leaves unchanged can be typed as it is and needs no page.
    if (names.Decode(race.name) == race.name) continue;
    if (names.Page() != nullptr && names.Page()->IsUtf8()) break;
    // The guess goes before the page in use, and CP437 stands in when there is neither.
    const CodePage& page = guess != nullptr          ? *guess
                           : names.Page() != nullptr ? *names.Page()
                                                     : CodePage::Cp437();
    out +=
        "\nNames not stored as UTF-8 are typed to annals with their code "
        "page set:\n  ";
    // The name is decoded with the page that the command names, not by names, so that the two
    // agree.
    out += AnnalsCommand(HistoryFormWord(source.form), source.path,
                         page.Decode(race.name), page.Name());
    out += '\n';
    break;
  }
  return out;
}

std::string SummaryJson(const HistorySummary& summary,
                        const HistorySourcePath& source, NameDecoder& names,
                        const MailTally* mail, const SourcesRead& read) {
  const SourceContents contents = ContentsOf(source);
  // First and last become null without turns, because the 0 of their getters is also a possible
  // turn number.
  bool turns = summary.TurnCount() > 0;
  std::string out = "{\"form\":";
  AppendJsonString(out, HistoryFormWord(source.form));
  out += ",\"description\":";
  AppendJsonString(out, Facts(source.form).description);
  out += ",\"files\":";
  // A path may hold any bytes, while JSON text has to be UTF-8.
  AppendJsonString(out, ValidUtf8(source.files));
  // As in the text, the list appears only for more than one source; the keys above tell of the
  // main one either way.
  if (read.operands.size() > 1) {
    out += ",\"sources\":[";
    for (size_t i = 0; i < read.operands.size(); ++i) {
      if (i > 0) out += ',';
      out += "{\"form\":";
      AppendJsonString(out, HistoryFormWord(read.operands[i].form));
      out += ",\"files\":";
      AppendJsonString(out, ValidUtf8(read.operands[i].files));
      out += '}';
    }
    out += ']';
  }
  if (!read.not_read.empty()) {
    out += ",\"not_read\":";
    AppendJsonString(out, read.not_read);
  }
  out += ",\"game\":";
  JsonNameOrNull(out, summary.GameName(), names);
  out += ",\"race\":";
  JsonNameOrNull(out, summary.RaceName(), names);
  out += ",\"names_read_as\":";
  AppendJsonString(out, names.Choice());
  out += ",\"turns\":{\"count\":";
  Number(out, summary.TurnCount());
  out += ",\"first\":";
  JsonNumberOrNull(out, turns, summary.FirstTurn());
  out += ",\"last\":";
  JsonNumberOrNull(out, turns, summary.LastTurn());
  out += ",\"missing\":[";
  bool first = true;
  // Each range is a pair, also for a single turn: 4-5 and 8 give [[4,5],[8,8]].
  for (const TurnRange& range : summary.MissingTurns()) {
    if (!first) out += ',';
    first = false;
    out += '[';
    Number(out, range.first);
    out += ',';
    Number(out, range.last);
    out += ']';
  }
  // Without turns these are 0 and not null, unlike the first and last turn.
  out += "]},\"races_per_turn\":{\"min\":";
  Number(out, summary.MinRaces());
  out += ",\"max\":";
  Number(out, summary.MaxRaces());
  out += "},\"planets_per_turn\":";
  if (contents.planets) {
    out += "{\"min\":";
    Number(out, summary.MinPlanets());
    out += ",\"max\":";
    Number(out, summary.MaxPlanets());
    out += '}';
  } else {
    out += "null";
  }
  out += ",\"ship_types\":";
  JsonNumberOrNull(out, contents.ship_types, summary.ShipTypes());
  const int decimals = Facts(source.form).decimals;
  out += ",\"decimals\":";
  JsonNumberOrNull(out, decimals != kAllDecimals, decimals);
  out += ",\"values_read_as_zero\":";
  // Null together with the decimals, so that a 0 here means that values were watched and none was
  // read as zero.
  JsonNumberOrNull(out, decimals != kAllDecimals,
                   summary.Notes().values_read_as_zero);
  if (mail != nullptr) {
    out += ",\"mail\":{\"box\":";
    // Whatever is neither a Maildir nor an mbox is written as "message".
    AppendJsonString(out, source.mail == MailBox::kMaildir ? "maildir"
                          : source.mail == MailBox::kMbox  ? "mbox"
                                                           : "message");
    out += ",\"messages\":";
    Number(out, mail->messages);
    out += ",\"with_report\":";
    Number(out, mail->with_report);
    out += '}';
  }
  out += ",\"races\":[";
  // Set again because the missing turns may have cleared it, and the array would then begin with a
  // comma.
  first = true;
  for (const RaceSpan& race : summary.Races()) {
    if (!first) out += ',';
    first = false;
    out += "{\"name\":";
    // Not quoted for a shell as in the text: AppendJsonString does the quoting JSON needs.
    AppendJsonString(out, names.Decode(race.name));
    out += ",\"first\":";
    Number(out, race.first);
    out += ",\"last\":";
    Number(out, race.last);
    out += ",\"turns\":";
    Number(out, race.turns);
    out += '}';
  }
  out += "]}\n";
  return out;
}

// The turns on one line, without the wrapping of SummaryText. Turns 2, 3, 6, 7 and 9 give "5, from
// 2 to 9, 3 missing: 4-5, 8".
std::string TurnsFact(const HistorySummary& summary) {
  if (summary.TurnCount() == 0) return "none";
  std::string text = TurnsHead(summary);
  if (summary.MissingCount() == 0) return text + ", none missing";
  return text + ", " + std::to_string(summary.MissingCount()) +
         " missing: " + TurnRangesText(summary.MissingTurns());
}

// Two races in every turn and three names over the whole history give "2 a turn, 3 in all".
std::string RacesFact(const HistorySummary& summary) {
  return CountRange(summary.MinRaces(), summary.MaxRaces()) + " a turn, " +
         std::to_string(summary.Races().size()) + " in all";
}

// Counts from 5 to 7 give "5 to 7 a turn". A turn seen without planets counts as 0 and pulls the
// lower number down.
std::string PlanetsFact(const HistorySummary& summary) {
  return CountRange(summary.MinPlanets(), summary.MaxPlanets()) + " a turn";
}

}  // namespace annals
