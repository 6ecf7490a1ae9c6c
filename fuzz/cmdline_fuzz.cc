// The command lines of `annals` and the six converters. The input's first
// byte chooses the program (its remainder by 7) and the corner (the rest),
// the rest of the input is its argument list (arguments end at a zero
// byte). Each run starts in a directory holding one game in every form:
// "gcomm.his", "gv.his", the three tables (also in "sub/", and in "mixed/"
// with the race rows out of turn order), a report "r.txt" and a binary
// history in "bin/". Arguments are kept inside that
// directory (no absolute path, no ".."). Besides the checks of every run, a
// help switch or a failed run must leave every file as it was (a report
// written as it goes excepted).
//
// Corners, each run as a process of its own through the programs' frame
// and compared with the plain run of the same command line:
//   - named pipes: the directory also holds "pipe.his" and "pipes/" with
//     the three tables, all named pipes, read by the fuzzer. A converter
//     writes a pipe target in order, what it writes to a file; a table
//     writer is refused a pipe and writes nothing into it.
//   - links to a pipe: "lnk.his" and the tables of "lnks/" lead to
//     /proc/self/fd/1, the run's standard output: what the plain run writes
//     to the file comes out there, and the links stay.
//   - closed standard descriptors: any of 0, 1 and 2 closed at the start.
// The pipes and links are for targets: a command line that names one
// elsewhere (a source that would wait for ever for a writer) is passed
// over. After a corner run every file is as the plain run left it when the
// two end alike, and otherwise as before or as the plain run left it; no
// table or file is written over by output meant for another.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "annals/annals.h"
#include "convert/comm2tbl.h"
#include "convert/report_converters.h"
#include "convert/tbl2comm.h"
#include "convert/tbl2view.h"
#include "convert/view2tbl.h"
#include "fuzz/fuzz_util.h"

namespace {

using annals::fuzz::Require;
using annals::fuzz::RunChecked;

// Two turns of a game with planets, races and ship types.
constexpr char kHistory[] =
    "\xde\xda\xad\x1b\x03\x00\x00\x00\x00\x00\x00\x00\x06\x04\x47\x61"
    "\x6d\x65\x06\x03\x46\x6f\x6f\x03\x02\x00\x03\x01\x00\x03\x02\x00"
    "\x03\x01\x00\x05\x00\x00\x00\x00\x00\x00\x00\xa0\x02\x40\x05\x00"
    "\x00\x00\x00\x00\x00\x00\xa0\x03\x40\x06\x04\x48\x6f\x6d\x65\x05"
    "\x00\x00\x00\x00\x00\x00\x00\xfa\x08\x40\x05\x00\x00\x00\x00\x00"
    "\x00\x20\xe1\x08\x40\x05\x00\x00\x00\x00\x00\x00\x10\xc8\x08\x40"
    "\x05\x00\x00\x00\x00\x00\x00\x00\xa0\x02\x40\x06\x05\x44\x72\x69"
    "\x76\x65\x05\x00\x00\x00\x00\x00\x00\x00\xc0\xff\x3f\x05\x00\x00"
    "\x00\x00\x00\x00\x00\x80\x00\x40\x05\x00\x00\x00\x00\x00\x00\x00"
    "\xc0\x00\x40\x06\x03\x46\x6f\x6f\x03\x02\x00\x05\x00\x00\x00\x00"
    "\x00\x00\x00\xb0\x01\xc0\x05\x00\x00\x00\x00\x00\x00\x00\xe0\x01"
    "\x40\x06\x04\x52\x6f\x63\x6b\x05\x00\x00\x00\x00\x00\x00\x00\xfa"
    "\x08\x40\x05\x00\x00\x00\x00\x00\x00\x20\xe1\x08\x40\x05\x00\x00"
    "\x00\x00\x00\x00\x10\xc8\x08\x40\x05\x00\x00\x00\x00\x00\x00\x00"
    "\xa0\x02\x40\x06\x00\x05\x00\x00\x00\x00\x00\x00\x00\xc0\xff\x3f"
    "\x05\x00\x00\x00\x00\x00\x00\x00\x80\x00\x40\x05\x00\x00\x00\x00"
    "\x00\x00\x00\xc0\x00\x40\x06\x0b\x55\x6e\x69\x6e\x68\x61\x62\x69"
    "\x74\x65\x64\x03\x02\x00\x06\x03\x46\x6f\x6f\x05\x00\x00\x00\x00"
    "\x00\x00\x00\xe0\x00\x40\x05\x00\x00\x00\x00\x00\x00\x00\x80\x00"
    "\x40\x05\x00\x00\x00\x00\x00\x00\x00\xa0\xff\x3f\x05\x00\x00\x00"
    "\x00\x00\x00\x00\x80\xff\x3f\x05\x00\x00\x00\x00\x00\x00\x50\x9a"
    "\x09\x40\x05\x00\x00\x00\x00\x00\x00\xf0\xf6\x08\x40\x03\x07\x00"
    "\x03\x00\x00\x05\x00\x00\x00\x00\x00\x00\x00\xc8\x02\x40\x08\x06"
    "\x07\x42\x61\x72\x20\x42\x61\x7a\x05\x00\x00\x00\x00\x00\x00\x00"
    "\xe0\x00\x40\x05\x00\x00\x00\x00\x00\x00\x00\x80\x00\x40\x05\x00"
    "\x00\x00\x00\x00\x00\x00\xa0\xff\x3f\x05\x00\x00\x00\x00\x00\x00"
    "\x00\x80\xff\x3f\x05\x00\x00\x00\x00\x00\x00\x50\x9a\x09\x40\x05"
    "\x00\x00\x00\x00\x00\x00\xf0\xf6\x08\x40\x03\x07\x00\x03\xff\x00"
    "\x05\x00\x00\x00\x00\x00\x00\x00\xc8\x02\x40\x09\x02\x03\x03\x00"
    "\x00\x03\x01\x00\x06\x03\x46\x6f\x6f\x05\x00\x00\x00\x00\x00\x00"
    "\x00\xe0\x00\x40\x05\x00\x00\x00\x00\x00\x00\x00\x80\x00\x40\x05"
    "\x00\x00\x00\x00\x00\x00\x00\xa0\xff\x3f\x05\x00\x00\x00\x00\x00"
    "\x00\x00\x80\xff\x3f\x05\x00\x00\x00\x00\x00\x00\x50\x9a\x09\x40"
    "\x05\x00\x00\x00\x00\x00\x00\xf0\xf6\x08\x40\x03\x07\x00\x03\x02"
    "\x00\x05\x00\x00\x00\x00\x00\x00\x00\xc8\x02\x40\x08\x03\x02\x00"
    "\x06\x05\x53\x63\x6f\x75\x74\x06\x03\x46\x6f\x6f\x05\x00\x00\x00"
    "\x00\x00\x00\x00\x80\xff\x3f\x03\x02\x00\x05\x00\x00\x00\x00\x00"
    "\x00\x00\xc0\x00\x40\x05\x00\x00\x00\x00\x00\x00\x00\x90\x01\x40"
    "\x05\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x06\x07\x42\x69\x67"
    "\x20\x47\x75\x6e\x06\x07\x42\x61\x72\x20\x42\x61\x7a\x05\x00\x00"
    "\x00\x00\x00\x00\x00\x80\xff\x3f\x03\x02\x00\x05\x00\x00\x00\x00"
    "\x00\x00\x00\xc0\x00\x40\x05\x00\x00\x00\x00\x00\x00\x00\x90\x01"
    "\x40\x05\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00";

struct Program {
  annals::MainRoutine routine;
  bool writes_as_it_goes;  // a report file
};
const Program kPrograms[] = {
    {annals::AnnalsMain, false},   {annals::Tbl2CommMain, false},
    {annals::Tbl2ViewMain, false}, {annals::Comm2TblMain, false},
    {annals::View2TblMain, false}, {annals::Comm2RepMain, true},
    {annals::View2RepMain, true},
};

using Files = std::map<std::string, std::string>;

// The regular files of the sandbox (not what a link leads to: a link to
// /proc/self/fd/1 would be the fuzzer's own output).
Files Snapshot() {
  Files files;
  const std::string& root = annals::fuzz::Sandbox();
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(root)) {
    if (entry.is_symlink() || !entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().string().substr(root.size() + 1)] =
        std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

// A dBase table with its rows in reverse order.
std::string ReverseRows(const std::string& table) {
  auto number = [&](size_t at, size_t size) {
    size_t value = 0;
    for (size_t i = size; i-- > 0;) {
      value = value * 256 + static_cast<uint8_t>(table[at + i]);
    }
    return value;
  };
  const size_t rows = number(4, 4);
  const size_t header = number(8, 2);
  const size_t width = number(10, 2);
  Require(width > 0 && header + rows * width <= table.size(),
          "a table of the game is not whole");
  std::string reversed = table;
  for (size_t i = 0; i < rows; ++i) {
    reversed.replace(header + i * width, width, table,
                     header + (rows - 1 - i) * width, width);
  }
  return reversed;
}

// The game in every form, made once by the converters themselves.
const Files& Game() {
  static const Files* game = [] {
    annals::fuzz::ResetSandbox();
    annals::fuzz::PutFile("gcomm.his",
                          std::string_view(kHistory, sizeof kHistory - 1));
    annals::fuzz::MakeDir("sub");
    RunChecked(annals::Comm2TblMain, {});
    RunChecked(annals::Comm2TblMain, {"-", "sub/"});
    RunChecked(annals::Tbl2ViewMain, {});
    RunChecked(annals::Comm2RepMain, {"-", "r.txt"});
    // The same tables with the race rows in reverse turn order, which a
    // reader sorts in place (opening the table for writing).
    Files tables = Snapshot();
    for (const char* table : {"planets.dbf", "races.dbf", "shiptypes.dbf"}) {
      std::string bytes = tables.at(table);
      if (std::string_view(table) == "races.dbf") bytes = ReverseRows(bytes);
      annals::fuzz::PutFile(std::string("mixed/") + table, bytes);
    }
    annals::fuzz::PutFile("bin/names.txt", "Foo\r\nBar\r\nFoo\r\n");
    annals::fuzz::PutFile("bin/races.bin", std::string(27, '\1'));
    annals::fuzz::PutFile("bin/planets.bin", "");
    annals::fuzz::PutFile("bin/shiptype.bin", "");
    return new Files(Snapshot());
  }();
  return *game;
}

// A switch keeps its "/" and letter; a path stays inside the sandbox.
std::string Argument(std::string_view raw, bool lister) {
  if (raw == "/?" || raw == "/h" || raw == "/H") return std::string(raw);
  if (lister && raw.size() >= 2 && raw[0] == '/' && raw[1] != '/' &&
      raw[1] != '\\') {
    return std::string(raw.substr(0, 2)) +
           annals::fuzz::SafeArgument(raw.substr(2));
  }
  return annals::fuzz::SafeArgument(raw);
}

enum class Corner { kPlain, kNamedPipes, kLinksToAPipe, kClosedDescriptors };

// Five in eight inputs run plainly, in-process (fast); the rest also in a
// corner, in a process of its own.
Corner CornerOf(uint8_t byte) {
  switch (byte / std::size(kPrograms) % 8) {
    case 5:
      return Corner::kNamedPipes;
    case 6:
      return Corner::kLinksToAPipe;
    case 7:
      return Corner::kClosedDescriptors;
    default:
      return Corner::kPlain;
  }
}

const char* const kTableNames[] = {"planets.dbf", "races.dbf", "shiptypes.dbf"};

// The special entries of a corner, as (name, kind) with kind 'p' a named
// pipe and 'l' a link to the run's standard output; a directory of them
// stands empty in the plain run that the corner is compared with.
struct Special {
  std::string name;
  char kind;
};
std::vector<Special> SpecialsOf(Corner corner) {
  std::vector<Special> specials;
  const char* stem = corner == Corner::kNamedPipes ? "pipe" : "lnk";
  char kind = corner == Corner::kNamedPipes ? 'p' : 'l';
  if (corner != Corner::kNamedPipes && corner != Corner::kLinksToAPipe) {
    return specials;
  }
  specials.push_back({std::string(stem) + ".his", kind});
  for (const char* table : kTableNames) {
    specials.push_back({std::string(stem) + "s/" + table, kind});
  }
  return specials;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return text;
}

bool Mentions(const std::string& arg, std::string_view stem) {
  return Lower(arg).find(stem) != std::string::npos;
}

// Puts the game (and the empty directories of `specials`) in the sandbox.
void PutGame(const Files& game, const std::vector<Special>& specials) {
  annals::fuzz::ResetSandbox();
  for (const auto& [name, bytes] : game) annals::fuzz::PutFile(name, bytes);
  for (const Special& special : specials) {
    size_t cut = special.name.find('/');
    if (cut != std::string::npos) {
      annals::fuzz::MakeDir(special.name.substr(0, cut));
    }
  }
}

void CloseStandardDescriptors(int mask) {
  for (int fd = 0; fd <= 2; ++fd) {
    if ((mask & (1 << fd)) != 0) ::close(fd);
  }
}

// The corner run of `args`, checked against the plain run's outcome
// `plain` and files `plain_files`.
void RunCorner(Corner corner, const Program& program, int closed,
               const std::vector<std::string>& args, const Files& game,
               const annals::fuzz::Outcome& plain, const Files& plain_files) {
  const std::vector<Special> specials = SpecialsOf(corner);
  PutGame(game, specials);
  const std::string& root = annals::fuzz::Sandbox();
  std::vector<int> drained;
  for (const Special& special : specials) {
    const std::string path = root + "/" + special.name;
    if (special.kind == 'p') {
      Require(::mkfifo(path.c_str(), 0644) == 0, "cannot make a pipe");
      int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      Require(fd >= 0, "cannot open a pipe");
      drained.push_back(fd);
    } else {
      Require(::symlink("/proc/self/fd/1", path.c_str()) == 0,
              "cannot make a link");
    }
  }
  std::vector<std::string> bytes;
  annals::fuzz::Outcome outcome =
      annals::fuzz::RunInChild(program.routine, args, CloseStandardDescriptors,
                               closed, drained, &bytes, (closed & 2) != 0);
  for (int fd : drained) ::close(fd);

  for (const Special& special : specials) {
    struct stat st;
    const std::string path = root + "/" + special.name;
    Require(
        ::lstat(path.c_str(), &st) == 0 &&
            (special.kind == 'p' ? S_ISFIFO(st.st_mode) : S_ISLNK(st.st_mode)),
        "a named pipe or a link was replaced");
  }
  const bool writes_tables = program.routine == annals::Comm2TblMain ||
                             program.routine == annals::View2TblMain;
  for (size_t i = 1; i < bytes.size(); ++i) {
    Require(!writes_tables || bytes[i].empty(),
            "a table was written to a pipe");
  }

  // The plain run's files, but for those that are pipes or links here.
  Files expected = plain_files;
  std::erase_if(expected, [&](const auto& file) {
    return std::any_of(specials.begin(), specials.end(),
                       [&](const Special& special) {
                         return Lower(file.first) == special.name;
                       });
  });
  const Files after = Snapshot();
  if (outcome.code == plain.code) {
    Require(after == expected, "a corner left other files than a plain run");
  } else {
    for (const auto& [name, content] : after) {
      auto before = game.find(name);
      auto plainly = plain_files.find(name);
      Require((before != game.end() && before->second == content) ||
                  (plainly != plain_files.end() && plainly->second == content),
              "a corner wrote a file that no plain run writes");
    }
  }

  // A target that is a pipe or a link to one takes what the plain run
  // wrote into the file of that name (found in any letter case), unless it
  // is a table, which must seek.
  if (!specials.empty() && plain.code == 0 && !writes_tables) {
    Require(outcome.code == 0, "a target that is a pipe failed");
    size_t linked = 0;
    for (size_t i = 0; i < specials.size(); ++i) {
      std::string written;
      for (const auto& [name, content] : plain_files) {
        auto before = game.find(name);
        if ((before == game.end() || before->second != content) &&
            Lower(name) == specials[i].name) {
          written = content;
        }
      }
      if (corner == Corner::kNamedPipes) {
        Require(bytes[i] == written, "a pipe got other bytes than a file");
      } else {
        linked += written.size();
      }
    }
    if (corner == Corner::kLinksToAPipe) {
      Require(outcome.out.size() == plain.out.size() + linked,
              "a link to a pipe got other bytes than a file");
    }
  }
  if (closed == 0 || closed == 4) {
    if (outcome.code == plain.code && corner != Corner::kLinksToAPipe) {
      Require(outcome.out == plain.out, "a corner changed the messages");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const Files& game = Game();
  const Program& program = kPrograms[data[0] % std::size(kPrograms)];
  const bool lister = program.routine == annals::AnnalsMain;
  Corner corner = CornerOf(data[0]);
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<std::string> args;
  for (std::string_view raw :
       annals::fuzz::SplitInput(rest, std::string_view("\0", 1), 8)) {
    if (raw.size() > 300) raw = raw.substr(0, 300);
    args.push_back(Argument(raw, lister));
  }
  if (rest.empty()) args.clear();
  // Pipes and links stand only for targets: the second argument of a
  // converter; a command line that names them elsewhere runs plainly.
  if (corner == Corner::kNamedPipes || corner == Corner::kLinksToAPipe) {
    const char* stem = corner == Corner::kNamedPipes ? "pipe" : "lnk";
    if (lister) corner = Corner::kPlain;
    for (size_t i = 0; i < args.size(); ++i) {
      if (i != 1 && Mentions(args[i], stem)) corner = Corner::kPlain;
    }
  }
  // Which of descriptors 0, 1, 2 a closed-descriptor run starts without.
  const int closed =
      corner == Corner::kClosedDescriptors ? 1 + data[size - 1] % 7 : 0;

  PutGame(game, SpecialsOf(corner));
  annals::fuzz::Outcome outcome = RunChecked(program.routine, args);
  bool help = outcome.out.find("Usage:") != std::string::npos;
  Files after = Snapshot();
  if (help || (outcome.code != 0 && !program.writes_as_it_goes)) {
    Require(after == game, "a failed run or a help switch changed the files");
  }
  if (corner != Corner::kPlain) {
    RunCorner(corner, program, closed, args, game, outcome, after);
  }
  return 0;
}
