// The binary history on any bytes: the input is split at "\xff\xfe" into
// "names.txt", "races.bin" and the presence of the two other record files,
// and `annals /Fbin` lists it. A listing that ends in an error leaves
// "names.txt" as it was; one that succeeds leaves it clean (no empty or
// repeated lines, every line ended by CR LF).

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "annals/annals.h"
#include "fuzz/fuzz_util.h"

namespace {

using annals::fuzz::PutFile;
using annals::fuzz::Require;
using annals::fuzz::RequireCode;
using annals::fuzz::RunChecked;

std::string ReadBack(const std::string& name) {
  std::string path = annals::fuzz::Sandbox() + "/" + name;
  std::string text;
  FILE* f = std::fopen(path.c_str(), "rb");
  Require(f != nullptr, "names.txt is gone");
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
    text.append(buffer, n);
  std::fclose(f);
  return text;
}

void RequireCleanNames(const std::string& text) {
  std::set<std::string_view> seen;
  std::string_view rest = text;
  while (!rest.empty()) {
    size_t end = rest.find("\r\n");
    Require(end != std::string_view::npos, "a name line without CR LF");
    std::string_view line = rest.substr(0, end);
    Require(!line.empty(), "an empty line in the rewritten name list");
    Require(line.size() <= 255, "a name longer than 255 characters");
    Require(seen.insert(line).second, "a repeated name in the rewritten list");
    rest.remove_prefix(end + 2);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts =
      annals::fuzz::SplitInput(input, "\xff\xfe", 3);
  annals::fuzz::ResetSandbox();
  std::string names(parts[0]);
  PutFile("h/names.txt", names);
  PutFile("h/races.bin", parts.size() > 1 ? parts[1] : std::string_view());
  // A third part drops "planets.bin" when it starts with "P", else
  // "shiptype.bin" when it starts with "S".
  std::string_view flags = parts.size() > 2 ? parts[2] : std::string_view();
  if (flags.empty() || flags[0] != 'P') PutFile("h/planets.bin", "");
  if (flags.empty() || flags[0] != 'S') PutFile("h/shiptype.bin", "");
  annals::fuzz::Outcome outcome =
      RunChecked(annals::AnnalsMain, {"/Fbin", "/Ih/", "Foo", "0", "$FF"});
  // 2: a missing record file; 213/214: a bad name number or too many
  // names.
  RequireCode(outcome, {0, 2, 213, 214});
  std::string after = ReadBack("h/names.txt");
  if (outcome.code == 0) {
    RequireCleanNames(after);
  } else {
    Require(after == names, "a failed listing changed names.txt");
  }
  return 0;
}
