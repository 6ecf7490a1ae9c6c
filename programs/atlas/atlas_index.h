#ifndef ATLAS_ATLAS_INDEX_H_
#define ATLAS_ATLAS_INDEX_H_

// A league's atlases (annatlas --games -o DIR SOURCE...): each SOURCE is a
// game of its own, whose atlas page goes into DIR under a name made from
// the game's name (or the source's), and DIR/index.html links them all,
// with each game's facts and a small map of its last turn. The index is a
// static page (no script, nothing fetched), its links relative, so that
// the folder may be served as it is or sent as an archive.
//
// Every file is written to a temporary file beside it and all of them are
// put in place together after the last game was read (FileSet): a game
// that cannot be read leaves DIR as it was, and a DIR the run made is
// removed again. A file of DIR that the run would replace is replaced when
// an earlier run of annatlas wrote it (its head says so), and refused
// otherwise, unless `force`.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "atlas/atlas_data.h"
#include "common/codepage.h"
#include "common/host_file.h"
#include "common/out_stream.h"
#include "history/detect_form.h"
#include "history/history_summary.h"
#include "records/history_sink.h"

namespace annals {

// The index's own file in DIR.
inline constexpr std::string_view kIndexFileName = "index.html";

// File names for the pages of one run: ASCII letters, digits, "-" and "_"
// and ".html", at most 64 characters before it; none a name DOS reserves
// (CON, NUL, COM1, ...) or the index's, and no two equal when letter case
// is ignored, so that the folder can be copied to any file system.
class PageNames {
 public:
  // The name for a game called `game` (UTF-8; empty when the form holds
  // no name), read from the user's path `source`: from the game's name,
  // else from the source's name, else "game"; "-2", "-3", ... added to a
  // name taken already.
  std::string Take(std::string_view game, std::string_view source);

 private:
  std::unordered_set<std::string> taken_;  // in upper case, without .html
};

// A page's characters of `text`: each run of characters other than ASCII
// letters, digits, "-" and "_" as one "-", none at either end, cut to 64.
std::string PageStem(std::string_view text);

// What the index takes from a game's history besides its summary: the
// planets of its last turn (the highest turn number; blocks of that turn
// merged planet by planet, the later one counting, as the page merges
// them). Memory: one turn's planets.
class LastTurn : public HistorySink {
 public:
  struct Dot {
    double x;
    double y;
    int owner;  // into Owners(), -1 for an uninhabited planet
  };

  void Turn(int16_t turn) override;
  void Planet(const PlanetRecord& planet) override;

  bool Seen() const { return seen_; }
  int16_t Number() const { return turn_; }
  const std::vector<Dot>& Dots() const { return dots_; }
  // The owners' names as stored, by first appearance in the turn.
  const std::vector<std::string>& Owners() const { return owners_; }

 private:
  bool seen_ = false;
  bool counts_ = false;  // the open block is of the last turn
  int16_t turn_ = 0;
  std::vector<Dot> dots_;
  std::vector<std::string> owners_;
  std::unordered_map<std::string, int> owner_numbers_;
  std::unordered_map<std::string, size_t> places_;  // id, x, y -> dot
  std::string key_;
};

// The map of a game's last turn as an inline SVG element: each planet a
// dot in its owner's colour (`colour_of(owner)`, an index of RaceColour, or
// -1 for grey), the uninhabited ones grey, the player's race's (`player`,
// an index of RaceColour or -1) ringed in white and drawn last. Empty when
// the turn holds no planet with a place.
std::string LastTurnSvg(const LastTurn& turn,
                        const std::function<int(int owner)>& colour_of,
                        int player);

// A fact of a game as the index shows it.
struct GameFact {
  std::string label;  // "Turns"
  std::string value;  // UTF-8 text
};

// The facts of a game read whole, but its name (the card's title): its
// player where the form names one, its turns with the missing ones, its
// races and planets a turn, its form and files.
std::vector<GameFact> GameFacts(const HistorySummary& summary,
                                const HistorySourcePath& source,
                                NameDecoder& names);

// One game of the index.
struct IndexCard {
  std::string page;   // the page's file name in DIR
  std::string title;  // UTF-8: the game's name, or its source's
  std::vector<GameFact> facts;
  std::string map;  // LastTurnSvg, or empty
  std::optional<int16_t> map_turn;
};

// The index page in three parts: the head (with `title` and the number
// of games), a card per game, the end.
void WriteIndexHead(std::string_view title, size_t games, OutStream& out);
void WriteIndexCard(const IndexCard& card, OutStream& out);
void WriteIndexTail(OutStream& out);

// Whether the file at the host path `host` is a page an earlier run of
// annatlas wrote (an atlas page or an index): a regular file whose head
// carries the page's generator mark.
bool WrittenByAtlas(const std::string& host);

// A page written before its name is known: the bytes wait in memory until
// Open names the file (the head of a page, until its history's names are
// read), then go straight on.
class PendingPage final : public OutStream {
 public:
  void Open(OutFile& file);
  bool IsOpen() const { return file_ != nullptr; }

 protected:
  void Sink(const char* data, size_t size) override;

 private:
  OutFile* file_ = nullptr;
  std::string waiting_;
};

// What a game's page run tells the index: a sink fed the same history as
// the page (TeeSink), and Read once the page's data has the whole of it.
class PageWatcher : public HistorySink {
 public:
  virtual void Read(const AtlasData& data, const HistorySummary& summary) = 0;

 protected:
  ~PageWatcher() = default;
};

// The run of annatlas --games, with the program's page writer: it writes
// the whole page of `source` to `page`, feeding `watcher` the same history
// (false after its message when the source is damaged).
struct GamesRun {
  std::vector<std::string> sources;
  std::string folder;  // -o DIR
  std::string form;    // --form, empty for none
  std::optional<std::string> codepage;
  std::string title;  // --title: the index's
  bool verbose = false;
  bool force = false;
};
using GamePageWriter =
    std::function<bool(const HistorySourcePath& source, NameDecoder& names,
                       OutStream& page, PageWatcher& watcher, OutStream& err)>;
// Returns the exit code; a target that cannot be written ends the run
// (FailWith).
int WriteGames(
    std::string_view program, const GamesRun& run,
    std::span<const HistoryForm> forms,
    const std::function<void(std::string_view operand,
                             const HistorySourcePath& source)>& check,
    const GamePageWriter& write_page, OutStream& err);

}  // namespace annals

#endif  // ATLAS_ATLAS_INDEX_H_
