/*
 * Builds a folder of atlas pages, one a game, and the static index that links them. WriteGames
 * finds every source first, then runs the page writer game by game while a GameWatcher receives
 * the same records. The first record after the names settles the page's file name and opens its
 * file; until then PendingPage holds the page's bytes in memory. When a game is read, its LastTurn
 * becomes an SVG map and its summary a list of facts, and both go into the game's card. One
 * PageNames serves the whole run, so a page's name can depend on the games before it.
 */
#include "atlas/atlas_index.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <map>
#include <memory>
#include <optional>

#include "atlas/annatlas.h"
#include "atlas/page.h"
#include "common/ascii.h"
#include "common/fatal.h"
#include "common/new_file.h"
#include "common/path.h"
#include "common/race_colour.h"
#include "common/target_folder.h"
#include "history/summary_text.h"
#include "history/tool_source.h"

namespace annals {
namespace {

// Counted in bytes, which are characters here as a stem is plain ASCII. A "-2" added by
// PageNames::Take counts within the limit, the extension does not.
constexpr size_t kMaxStem = 64;
constexpr std::string_view kPageExtension = ".html";

// Names DOS and its heirs keep for devices, with any extension.
constexpr std::string_view kReservedNames[] = {
    "CON",  "PRN",  "AUX",  "NUL",  "COM0", "COM1", "COM2", "COM3",
    "COM4", "COM5", "COM6", "COM7", "COM8", "COM9", "LPT0", "LPT1",
    "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};

// Plain ranges rather than isalnum, so the locale has no say and the bytes of a multi-byte UTF-8
// character all fail the test.
bool IsStemCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Reserved for a device, or the index's own name.
bool IsReserved(std::string_view stem) {
  // Compared with the extension on, as kIndexFileName has it: "Index" becomes "Index.html" and
  // matches "index.html".
  if (EqualsIgnoringCase(std::string(stem) + std::string(kPageExtension),
                         kIndexFileName)) {
    return true;
  }
  // The table is in upper case, so "con" has to be raised to "CON" before the search.
  const std::string upper = AsciiUpper(stem);
  return std::find(std::begin(kReservedNames), std::end(kReservedNames),
                   upper) != std::end(kReservedNames);
}

// The last part of a user's path, without its extension: "game1" for
// "leagues/game1.his", "tables" for "tables/".
std::string SourceName(std::string_view source) {
  // Without this, "tables/" would leave nothing after the cut at the last separator.
  while (!source.empty() && (source.back() == '/' || source.back() == '\\')) {
    source.remove_suffix(1);
  }
  // The colon counts as a separator too, so "C:game1.his" gives "game1".
  size_t cut = source.find_last_of("/\\:");
  if (cut != std::string_view::npos) source.remove_prefix(cut + 1);
  size_t dot = source.rfind('.');
  // Just the last extension goes: "game1.v2.his" gives "game1.v2". A dot in first place starts a
  // name, not an extension, so ".his" stays whole.
  if (dot != std::string_view::npos && dot > 0) source = source.substr(0, dot);
  return std::string(source);
}

// The style sheet of the index: cards in a grid, the maps as the atlas
// draws them (dark ground).
constexpr std::string_view kIndexStyle = R"css(:root {
  --bg: #f6f7f9; --fg: #1b1f27; --muted: #5b6475; --line: #d5d9e0;
  --accent: #1f6feb;
  font-family: system-ui, -apple-system, "Segoe UI", Roboto, sans-serif;
  font-size: 15px;
}
* { box-sizing: border-box; }
body { margin: 0; background: var(--bg); color: var(--fg); }
header { padding: 12px 16px 4px; }
h1 { margin: 0 0 4px; font-size: 1.4rem; }
header p { margin: 0; color: var(--muted); }
.games { list-style: none; margin: 0; padding: 12px 16px;
  display: grid; gap: 12px;
  grid-template-columns: repeat(auto-fill, minmax(260px, 1fr)); }
.game { background: #fff; border: 1px solid var(--line); border-radius: 6px;
  padding: 10px 12px; }
.game h2 { margin: 0 0 6px; font-size: 1.1rem; overflow-wrap: anywhere; }
.game a { color: var(--accent); }
.map { display: block; margin-bottom: 6px; }
.map svg { display: block; width: 100%; max-width: 240px; height: auto;
  border-radius: 4px; }
.turn, .nomap { margin: 2px 0 6px; color: var(--muted); font-size: 0.85rem; }
dl { margin: 0; display: grid; grid-template-columns: auto 1fr;
  gap: 2px 10px; font-size: 0.9rem; }
dt { color: var(--muted); }
dd { margin: 0; overflow-wrap: anywhere; }
@media (prefers-color-scheme: dark) {
  :root { --bg: #10141c; --fg: #e4e7ec; --muted: #9aa3b5; --line: #2b3240;
    --accent: #79b0ff; }
  .game { background: #171c26; }
}
)css";

// The map's ground and the grey of an uninhabited planet, as on the
// atlas's map.
constexpr std::string_view kGround = "#0d1321";
constexpr std::string_view kGrey = "#8a93a6";
// LastTurnSvg writes the same 400 as text in its viewBox and its ground rectangle; a new value has
// to go there as well.
constexpr int kBox = 400;  // the map's units a side

void AppendInt(std::string& out, long value) { out += std::to_string(value); }

}  // namespace

// Works byte by byte and holds a gap back until the next usable character: "Game <1>" gives
// "Game-1", as the gap after the 1 is never written. Text with no usable character gives an empty
// stem, which Take answers with its next choice.
std::string PageStem(std::string_view text) {
  std::string stem;
  bool gap = false;
  for (char c : text) {
    if (!IsStemCharacter(c)) {
      gap = true;
      continue;
    }
    // An empty stem takes no "-", so a run of other characters at the start leaves no trace.
    if (gap && !stem.empty()) stem += '-';
    gap = false;
    stem += c;
  }
  // Cut before the dashes at the end are trimmed, since the cut itself can leave a "-" last.
  if (stem.size() > kMaxStem) stem.resize(kMaxStem);
  while (!stem.empty() && stem.back() == '-') stem.pop_back();
  // A dash at the start can still come from the text itself, which keeps its own dashes: "--x"
  // gives "x".
  size_t lead = stem.find_first_not_of('-');
  return lead == std::string::npos ? std::string() : stem.substr(lead);
}

// Falls back from the game's name to the source's and then to a fixed word, so the stem is not
// empty when the reserved names are checked. The name returned is recorded as taken, so two calls
// with the same arguments give two names.
std::string PageNames::Take(std::string_view game, std::string_view source) {
  std::string stem = PageStem(game);
  if (stem.empty()) stem = PageStem(SourceName(source));
  if (stem.empty()) stem = "game";
  // "CON" becomes "CON-game" and "index" becomes "index-game". Names numbered below need no second
  // check, because they hold a "-" and no reserved name does.
  if (IsReserved(stem)) stem += "-game";
  std::string name = stem;
  // Compared in upper case: after "Game", a game called "GAME" finds "GAME" taken and becomes
  // "GAME-2".
  for (int n = 2; taken_.contains(AsciiUpper(name)); ++n) {
    std::string suffix = "-" + std::to_string(n);
    // The base gives way to the suffix to stay within the limit: a stem of 64 characters keeps 62
    // before "-2". Dashes left at the end of the base are trimmed next, so that no "--2" arises.
    std::string base = stem.substr(0, kMaxStem - suffix.size());
    while (base.size() > 1 && base.back() == '-') base.pop_back();
    name = base + suffix;
  }
  taken_.insert(AsciiUpper(name));
  return name + std::string(kPageExtension);
}

// A higher turn discards all that was gathered; an equal one goes on with it; a lower one is
// skipped through counts_. For blocks of turns 3, 5, 4, 5 the planets of 3 are dropped, those of 4
// ignored, and the second 5 is merged into the first.
void LastTurn::Turn(int16_t turn) {
  if (!seen_ || turn > turn_) {
    seen_ = true;
    turn_ = turn;
    dots_.clear();
    places_.clear();
    owners_.clear();
    owner_numbers_.clear();
  }
  counts_ = turn == turn_;
}

void LastTurn::Planet(const PlanetRecord& planet) {
  if (!seen_) Turn(0);  // planets before any turn: turn 0, as on the page
  if (!counts_) return;
  static_assert(sizeof(ExtendedReal) >= 10);
  // The key is the raw bytes of number and place, 2 + 10 + 10, so planets that share a number but
  // lie apart stay apart. Ten bytes are the whole of an x87 extended value; what follows them in
  // memory is padding, which may differ between equal values. key_ is a member so that its storage
  // is used again for the next planet.
  key_.assign(reinterpret_cast<const char*>(&planet.ID), sizeof planet.ID);
  key_.append(reinterpret_cast<const char*>(&planet.X), 10);
  key_.append(reinterpret_cast<const char*>(&planet.Y), 10);
  int owner = -1;
  if (!planet.Owner.empty()) {
    // The number offered is the size of owners_ before the push, so an owner's number is its index
    // there. Both must grow together, or dots would point at the wrong name.
    auto [it, added] = owner_numbers_.emplace(planet.Owner.Str(),
                                              static_cast<int>(owners_.size()));
    if (added) owners_.push_back(it->first);
    owner = it->second;
  }
  Dot dot{static_cast<double>(planet.X), static_cast<double>(planet.Y), owner};
  // A planet met before keeps its position in dots_ and has its content replaced. The owner it had
  // before stays in owners_, perhaps with no dot left, so the list may hold more names than the
  // map shows.
  auto [at, added] = places_.emplace(key_, dots_.size());
  if (added) {
    dots_.push_back(dot);
  } else {
    dots_[at->second] = dot;
  }
}

// Goes over the dots twice: first for the bounds and the number shown, then to place them. Both
// passes must skip the same dots, those without a finite place, or a dot could fall outside the
// bounds.
std::string LastTurnSvg(const LastTurn& turn,
                        const std::function<int(int owner)>& colour_of,
                        int player) {
  double min_x = 0, max_x = 0, min_y = 0, max_y = 0;
  size_t shown = 0;
  for (const LastTurn::Dot& dot : turn.Dots()) {
    if (!std::isfinite(dot.x) || !std::isfinite(dot.y)) continue;
    // The first dot sets all four bounds; starting from the zeros above would draw the origin into
    // each map.
    if (shown++ == 0) {
      min_x = max_x = dot.x;
      min_y = max_y = dot.y;
    }
    min_x = std::min(min_x, dot.x);
    max_x = std::max(max_x, dot.x);
    min_y = std::min(min_y, dot.y);
    max_y = std::max(max_y, dot.y);
  }
  if (shown == 0) return "";
  // Dots smaller as planets get more, within 3 and 14 units (1.5 and 7
  // pixels at the map's size).
  const long size = std::clamp(
      std::lround(140.0 / std::sqrt(static_cast<double>(shown))), 3L, 14L);
  // Half a dot plus 3 units, so that a dot on the edge is not clipped; the player's white ring
  // reaches only 1.5 units beyond its dot. With 100 dots the size is 14, the margin 10 and the
  // inner side 380.
  const double margin = static_cast<double>(size) / 2 + 3;
  const double inner = kBox - 2 * margin;
  const double span = std::max(max_x - min_x, max_y - min_y);
  // One scale for both axes keeps the galaxy's proportions. A span of 0, as with a single planet,
  // would divide by zero; scale 0 puts the dot in the middle instead, at 10 + 380 / 2 = 200.
  const double scale = span > 0 && std::isfinite(span) ? inner / span : 0;
  // Centres the shorter axis. With an inner side of 380, a galaxy 100 wide and 50 high has scale
  // 3.8, left 10 and top 10 + (380 - 190) / 2 = 105.
  const double left = margin + (inner - (max_x - min_x) * scale) / 2;
  const double top = margin + (inner - (max_y - min_y) * scale) / 2;

  // The dots of each colour as one path of zero-length round-capped lines;
  // -1 the grey ones.
  std::map<int, std::string> paths;
  for (const LastTurn::Dot& dot : turn.Dots()) {
    if (!std::isfinite(dot.x) || !std::isfinite(dot.y)) continue;
    // colour_of is asked for inhabited planets only, so it may use the owner as an index
    // unchecked. A negative answer joins the grey dots.
    int colour = dot.owner < 0 ? -1 : colour_of(dot.owner);
    std::string& d = paths[colour < 0 ? -1 : colour];
    d += 'M';
    AppendInt(d, std::lround(left + (dot.x - min_x) * scale));
    d += ' ';
    AppendInt(d, std::lround(top + (dot.y - min_y) * scale));
    d += "h0";
  }
  std::string svg = "<svg viewBox=\"0 0 400 400\" width=\"240\" height=\"240\"";
  svg += " role=\"img\" aria-label=\"Map of turn ";
  AppendInt(svg, turn.Number());
  svg += "\"><rect width=\"400\" height=\"400\" fill=\"";
  svg += kGround;
  svg += "\"/><g fill=\"none\" stroke-linecap=\"round\" stroke-width=\"";
  AppendInt(svg, size);
  svg += "\">";
  // A width of 0 writes no attribute, so the path takes the dot size from the group around it.
  auto path = [&](std::string_view colour, const std::string& d,
                  long width = 0) {
    svg += "<path stroke=\"";
    svg += colour;
    svg += '"';
    if (width > 0) {
      svg += " stroke-width=\"";
      AppendInt(svg, width);
      svg += '"';
    }
    svg += " d=\"";
    svg += d;
    svg += "\"/>";
  };
  // The map is ordered by key, so the grey path (-1) comes first and lies beneath the races' dots.
  for (const auto& [colour, d] : paths) {
    // Without the test for colour >= 0, a game with no known player (-1) would lose its grey
    // planets here.
    if (colour == player && colour >= 0) continue;
    path(colour < 0 ? kGrey : RaceColour(static_cast<size_t>(colour)), d);
  }
  // The ring is the same path drawn wider in white and then covered in the race's colour: a dot of
  // 14 over one of 17 leaves 1.5 units of white around it.
  if (auto mine = paths.find(player); player >= 0 && mine != paths.end()) {
    path("#ffffff", mine->second, size + 3);
    path(RaceColour(static_cast<size_t>(player)), mine->second);
  }
  svg += "</g></svg>";
  return svg;
}

std::vector<GameFact> GameFacts(const HistorySummary& summary,
                                const HistorySourcePath& source,
                                NameDecoder& names) {
  std::vector<GameFact> facts;
  if (summary.RaceName()) {
    facts.push_back({"Player", ValidUtf8(names.Decode(*summary.RaceName()))});
  }
  facts.push_back({"Turns", TurnsFact(summary)});
  // A history without turns has no races or planets to count by turn, so just its other facts are
  // given.
  if (summary.TurnCount() > 0) {
    facts.push_back({"Races", RacesFact(summary)});
    if (ContentsOf(source).planets) {
      facts.push_back({"Planets", PlanetsFact(summary)});
    }
  }
  facts.push_back({"Form", std::string(HistoryFormWord(source.form)) + " (" +
                               std::string(Facts(source.form).description) +
                               ")"});
  facts.push_back({"Files", ValidUtf8(FilesWithoutFolder(source.files))});
  return facts;
}

void WriteIndexHead(std::string_view title, size_t games, OutStream& out) {
  std::string text =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src "
      "'none'; style-src 'unsafe-inline'; img-src data:\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, "
      "initial-scale=1\">\n";
  // WrittenByAtlas looks for this mark in the first kGeneratorMarkWithin bytes only. It therefore
  // stands before the title, whose length varies; moved behind it, a later run might not know its
  // own index and refuse to replace it.
  text += kGeneratorMark;
  // The empty data: icon keeps browsers from asking the server for a favicon; the policy above
  // admits it through "img-src data:".
  text += "\n<link rel=\"icon\" href=\"data:,\">\n<title>";
  AppendHtmlText(text, title);
  text += "</title>\n<style>\n";
  text += kIndexStyle;
  text += "</style>\n</head>\n<body>\n<header>\n<h1>";
  AppendHtmlText(text, title);
  text += "</h1>\n<p>";
  AppendInt(text, static_cast<long>(games));
  text += games == 1 ? " game, on a page of its own"
                     : " games, each on a page of its own";
  text +=
      " that replays it turn by turn.</p>\n"
      "</header>\n<main>\n<ul class=\"games\">\n";
  out.Write(text);
}

// Page name, title and facts are escaped here, but card.map goes in as it is, being markup. It
// must hold nothing but what LastTurnSvg returns.
void WriteIndexCard(const IndexCard& card, OutStream& out) {
  std::string text = "<li class=\"game\">\n";
  std::string href;
  AppendHtmlText(href, card.page);
  if (!card.map.empty()) {
    // The title below links to the same page, so the map's link is left out of the tab order and
    // hidden from screen readers, which would otherwise meet each game twice.
    text += "<a class=\"map\" href=\"" + href +
            "\" tabindex=\"-1\" aria-hidden=\"true\">";
    text += card.map;
    text += "</a>\n";
  }
  // The bdi element keeps a name written right to left from reordering the text around it.
  text += "<h2><a href=\"" + href + "\"><bdi>";
  AppendHtmlText(text, card.title);
  text += "</bdi></a></h2>\n";
  // Three cases: a map with its turn, a last turn with no planet to draw, and a history with no
  // turn at all.
  if (!card.map.empty() && card.map_turn) {
    text += "<p class=\"turn\">Turn ";
    AppendInt(text, *card.map_turn);
    text += " (the last)</p>\n";
  } else {
    text += card.map_turn
                ? "<p class=\"nomap\">No planet in the last turn</p>\n"
                : "<p class=\"nomap\">No turn</p>\n";
  }
  text += "<dl>\n";
  for (const GameFact& fact : card.facts) {
    text += "<dt>";
    AppendHtmlText(text, fact.label);
    text += "</dt><dd><bdi>";
    AppendHtmlText(text, fact.value);
    text += "</bdi></dd>\n";
  }
  text += "</dl>\n</li>\n";
  out.Write(text);
}

void WriteIndexTail(OutStream& out) {
  out.Write("</ul>\n</main>\n</body>\n</html>\n");
}

// A file that cannot be opened or read yields false, so RefuseToReplace treats it as foreign and
// ends the run rather than replacing it.
bool WrittenByAtlas(const std::string& host) {
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO; the S_ISREG test
  // then leaves such a file unread.
  int fd = ::open(host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  std::string head(kGeneratorMarkWithin, '\0');
  size_t got = 0;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    // One read may return less than asked for, so it repeats until the buffer is full, the file
    // ends or an error comes. An interrupted read is tried again.
    while (got < head.size()) {
      ssize_t n = ::read(fd, head.data() + got, head.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
  }
  ::close(fd);
  // Drops the zero bytes that were never read over, when the file is shorter than the buffer.
  head.resize(got);
  return head.starts_with("<!DOCTYPE html>") &&
         head.find(kGeneratorMark) != std::string::npos;
}

void PendingPage::Open(OutFile& file) {
  // Flushed while file_ is still unset, so that bytes the stream still holds reach the end of
  // waiting_ and the page keeps its order.
  Flush();
  file.Write(waiting_.data(), waiting_.size());
  waiting_.clear();
  waiting_.shrink_to_fit();
  // Set last: from here on Sink writes straight to the file. The file is not owned and must
  // outlive the writing of the page.
  file_ = &file;
}

void PendingPage::Sink(const char* data, size_t size) {
  if (file_ != nullptr) {
    file_->Write(data, size);
  } else {
    waiting_.append(data, size);
  }
}

namespace {

// Ends the run when `file` (begun, not yet in place) would replace a file
// that no run of annatlas wrote: the one its name is written to, which is
// the name as written or its one variant in another letter case.
void RefuseToReplace(const OutFile& file) {
  // With nothing to replace there is nothing to refuse. The host path serves to open the file, the
  // name to tell the user.
  std::optional<ReplacedFile> found = FileReplaced(file);
  if (!found || WrittenByAtlas(found->host)) return;
  FailWith(kExitFailure,
           found->name +
               " exists and annatlas did not write it; give a new folder, or "
               "--force to replace it",
           FaultSide::kTarget);
}

// Feeds the game's last turn and opens its page once its names are known
// (at the first record, or at the end).
class GameWatcher final : public PageWatcher {
 public:
  GameWatcher(std::function<void(std::string_view game)> open,
              std::function<void(const AtlasData&, const HistorySummary&,
                                 const LastTurn&)>
                  read)
      : open_(std::move(open)), read_(std::move(read)) {}

  void Names(std::string_view game_name, std::string_view) override {
    // The first names count and later ones are ignored. If a record comes before any names, the
    // page opens with an empty game name and PageNames::Take turns to the source's.
    if (!named_) game_ = game_name;
    named_ = true;
  }
  void Turn(int16_t turn) override {
    Open();
    last_.Turn(turn);
  }
  void Planet(const PlanetRecord& planet) override {
    Open();
    last_.Planet(planet);
  }
  void PlanetCount(int32_t) override { Open(); }
  void Race(const RaceRecord&) override { Open(); }
  void ShipType(const ShipTypeRecord&) override { Open(); }
  void End() override { Open(); }
  void Read(const AtlasData& data, const HistorySummary& summary) override {
    Open();
    read_(data, summary, last_);
  }

 private:
  void Open() {
    // Marked before the call, so open_ runs once a game however many records follow; a second run
    // would take another name and begin another file.
    if (opened_) return;
    opened_ = true;
    open_(game_);
  }
  std::function<void(std::string_view)> open_;
  std::function<void(const AtlasData&, const HistorySummary&, const LastTurn&)>
      read_;
  bool named_ = false;
  bool opened_ = false;
  std::string game_;
  LastTurn last_;
};

}  // namespace

int WriteGames(
    std::string_view program, const GamesRun& run,
    std::span<const HistoryForm> forms,
    const std::function<void(std::string_view operand,
                             const HistorySourcePath& source)>& check,
    const GamePageWriter& write_page, OutStream& err) {
  // Every source found, and its names' page chosen, before anything is
  // written.
  struct Game {
    std::string operand;
    HistorySourcePath source;
    NameDecoder names;
  };
  std::vector<Game> games;
  // The files of all the games together, so that no page can be written over a source of another
  // game in the run.
  std::vector<std::string> read;
  for (const std::string& operand : run.sources) {
    std::optional<HistorySourcePath> source =
        FindHistorySource(program, err, operand, run.form, forms);
    if (!source) return kExitFailure;
    check(operand, *source);
    NameDecoder names =
        ChooseNames(program, err, *source, run.codepage, run.verbose);
    for (std::string& file : SourceFiles(*source)) read.push_back(file);
    games.push_back({operand, *source, std::move(names)});
  }

  NewFolder made;  // outlives the files in it
  // The folder of the pages.
  PrepareTargetFolder(run.folder, made, kAnnatlas.cannot_write,
                      "with --games, -o names the folder of the pages");
  // Held by pointer because `create` hands out references that the index and the pages keep while
  // the vector grows.
  std::vector<std::unique_ptr<OutFile>> files;
  auto create = [&](std::string_view name) -> OutFile& {
    std::string path = InFolder(run.folder, name);
    if (std::optional<std::string> being_read = TargetBeingRead(read, path)) {
      FailWith(kExitFailure, "cannot write " + path + ": " + *being_read,
               FaultSide::kTarget);
    }
    auto file = std::make_unique<OutFile>();
    if (int code = file->TryCreate(path); code != 0) {
      FailWith(kExitFailure,
               "cannot write " + path + ": " + CreateFailureReason(path, code),
               FaultSide::kTarget);
    }
    // Looked for once the file is begun, holding the folder's lock, so
    // that no other run of the suite puts a file there between.
    if (!run.force) RefuseToReplace(*file);
    files.push_back(std::move(file));
    return *files.back();
  };

  // Begun before any game is read, so a foreign index.html in the folder ends the run before the
  // long work.
  OutFile& index_file = create(kIndexFileName);
  OutFileStream index(index_file);
  const std::string title = ValidUtf8(run.title);
  WriteIndexHead(title.empty() ? "Galaxy atlases" : title, games.size(), index);
  PageNames page_names;
  for (Game& game : games) {
    // The index's own reading of the names, so that the hint the run
    // gives is the page's alone.
    NameDecoder shown = game.names;
    IndexCard card;
    PendingPage page;
    GameWatcher watcher(
        [&](std::string_view game_name) {
          card.title = ValidUtf8(shown.Decode(game_name));
          // Takes the title before the fallback below replaces it. A name with no ASCII letters or
          // digits, such as one in Cyrillic, stays the card's title while the file is named after
          // the source.
          card.page = page_names.Take(card.title, game.operand);
          if (card.title.find_first_not_of(' ') == std::string::npos) {
            card.title = ValidUtf8(SourceName(game.operand));
          }
          page.Open(create(card.page));
        },
        [&](const AtlasData& data, const HistorySummary& summary,
            const LastTurn& last) {
          card.facts = GameFacts(summary, game.source, shown);
          if (last.Seen()) card.map_turn = last.Number();
          // One entry per owner in the order of Owners(), so that an owner's number in a dot
          // indexes this list directly.
          std::vector<int> colours;
          for (const std::string& owner : last.Owners()) {
            colours.push_back(data.RaceIndex(shown.Decode(owner)));
          }
          int player = -1;
          if (summary.RaceName() && !summary.RaceName()->empty()) {
            player = data.RaceIndex(shown.Decode(*summary.RaceName()));
          }
          card.map = LastTurnSvg(
              last, [&](int owner) { return colours[owner]; }, player);
        });
    if (!write_page(game.source, game.names, page, watcher, err)) {
      return kExitFailure;
    }
    // Moves the page's last bytes into its file, which must hold them before the commit below.
    page.Flush();
    GiveNameHint(program, err, game.names);
    WriteIndexCard(card, index);
  }
  WriteIndexTail(index);
  index.Flush();

  FileSet set;
  for (const std::unique_ptr<OutFile>& file : files) set.Add(*file);
  std::string failed;
  if (int code = set.TryCommit(&failed); code != 0) {
    int system_error = 0;
    // TryCommit reports only the name that failed, so its file is looked up for the system's own
    // error; without one, the reason comes from the code.
    for (const std::unique_ptr<OutFile>& file : files) {
      if (file->Name() == failed) system_error = file->SystemError();
    }
    FailWith(kExitFailure,
             "cannot write " + failed + ": " +
                 (system_error != 0 ? SystemErrorReason(system_error)
                                    : RunErrorReason(code)),
             FaultSide::kTarget);
  }
  // Reached only once the commit has succeeded; each earlier return leaves a new folder unkept.
  made.Keep();
  return 0;
}

}  // namespace annals
