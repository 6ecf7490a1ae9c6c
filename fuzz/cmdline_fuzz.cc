// The command lines of `annals` and the six converters. The input's first
// byte chooses the program, the rest is its argument list (arguments end at
// a zero byte). Each run starts in a directory holding one game in every
// form: "gcomm.his", "gv.his", the three tables (also in "sub/"), a report
// "r.txt" and a binary history in "bin/". Arguments are kept inside that
// directory (no absolute path, no ".."). Besides the checks of every run, a
// help switch or a failed run must leave every file as it was (a report
// written as it goes excepted).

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

Files Snapshot() {
  Files files;
  const std::string& root = annals::fuzz::Sandbox();
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().string().substr(root.size() + 1)] =
        std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const Files& game = Game();
  const Program& program = kPrograms[data[0] % std::size(kPrograms)];
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<std::string> args;
  for (std::string_view raw :
       annals::fuzz::SplitInput(rest, std::string_view("\0", 1), 8)) {
    if (raw.size() > 300) raw = raw.substr(0, 300);
    args.push_back(Argument(raw, program.routine == annals::AnnalsMain));
  }
  if (rest.empty()) args.clear();

  annals::fuzz::ResetSandbox();
  for (const auto& [name, bytes] : game) annals::fuzz::PutFile(name, bytes);
  annals::fuzz::Outcome outcome = RunChecked(program.routine, args);
  bool help = outcome.out.find("Usage:") != std::string::npos;
  if (help || (outcome.code != 0 && !program.writes_as_it_goes)) {
    Files after = Snapshot();
    Require(after == game, "a failed run or a help switch changed the files");
  }
  return 0;
}
