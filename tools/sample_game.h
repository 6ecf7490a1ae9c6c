#ifndef TOOLS_SAMPLE_GAME_H_
#define TOOLS_SAMPLE_GAME_H_

// A synthetic but plausible Galaxy PLUS game, for the demo and the
// benchmarks: races that start far apart, settle the planets near their
// own (each empire a region of the map), fight their neighbours, grow
// their technologies, lose planets and die out, written as a Communicator
// history file and as a binary history of the same races, so that every other
// form can be made from them by the suite's own converters. The game depends
// only on its size and seed: the same GameSize gives the same bytes on every
// host.
//
// Every value is a whole number of hundredths and stays inside what each
// form stores, so that a race's listing reads the same from all five forms:
//   turns 1..255 (the binary race record's turn byte), names of at most 20
//   characters without blanks at either end (the table width), technologies
//   below 327.67 (16-bit hundredths), a race's population below 100,000 (the
//   single precision of the GalaxyView file keeps two decimals there),
//   planet values within their table columns (sizes and populations up to
//   2,500, resources below 100, colonists below 1,000), no negative values.
// The game's name may hold blanks (the titles of the turn reports made from
// the Communicator file quote it, and annals reads it back) but no quotation
// mark; the player's race name holds no blank.
//
// Files written into the directory given:
//   gcomm.his     the Communicator history (races, planets and ship types)
//   names.txt     every name the binary files refer to, one a line, CR LF;
//                 name number k is line k; the race names come first
//   races.bin     a BinRaceRecord per race and turn (binary/bin_records.h;
//                 the spare byte 0)
//   planets.bin   a BinPlanetRecord per planet and turn (name numbers; 0 is
//                 the empty name, and the owner of an unowned planet)
//   shiptype.bin  a BinShipTypeRecord per ship type
// Each file is written beside its target and the five are put in place
// together at the end; a failed run leaves the directory's old files as they
// were.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/out_stream.h"
#include "common/program.h"

namespace annals {

struct GameSize {
  int turns = 12;
  int races = 8;
  int planets = 40;
  int ship_types = 6;
  int first_turn = 3;
  uint64_t seed = 1;
  std::string game_name = "Andromeda";
  // The older games, where a race settles and attacks planets anywhere on
  // the map; by default it settles those near its own and fights its
  // neighbours, so that each empire is a region.
  bool scatter = false;
};

// The player's race, first in every turn and alive to the end. Its relation
// is "P" throughout, so its listing is the same from every form.
inline constexpr std::string_view kPlayerRace = "Terrans";

// Writes the game into `dir` (a host directory path, "" for the current
// one). The size must satisfy CheckGameSize. Unless `replace`, a folder
// that holds any of the five files already is refused before anything is
// written: "DIR/NAME exists; give a new or empty folder, or --force to
// replace it", exit code 1.
//
// With `reports_dir`, the game is also written there as the turn reports the
// player receives, one file a turn named by ReportFileName, each what the
// suite's report writer prints for that turn (title, planets by owner, the
// players' table) followed by the game's ship types, as every report of a
// player holds them. They are put in place with the five files, and refused
// in the same way.
void WriteSampleGame(const GameSize& size, std::string_view dir,
                     bool replace = false,
                     std::optional<std::string_view> reports_dir = {});

// "turn007.txt" for turn 7: the report files sort in turn order.
std::string ReportFileName(int turn);

// Empty when the size can be generated; otherwise what is wrong with it.
std::string CheckGameSize(const GameSize& size);

// gengame [--turns N] [--races N] [--planets N] [--ship-types N]
//         [--first-turn N] [--seed N] [--game NAME] [--reports RDIR]
//         [--scatter] [--force] [-q] [DIR]
// --help prints the usage with the defaults and --version the version
// (exit 0); a bad argument or a size the forms cannot hold is a usage error
// (its message on standard error, exit 2); a file that cannot be written
// ends with its message and exit 1.
int GenGameMain(std::span<const std::string> args, OutStream& out,
                OutStream& err);
// The program as its frame runs it (RunTool, ToolMain).
extern const Tool kGenGame;

}  // namespace annals

#endif  // TOOLS_SAMPLE_GAME_H_
