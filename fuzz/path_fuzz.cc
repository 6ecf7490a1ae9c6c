// SplitPath and the history file name rule on any text: the three parts
// give the text back, each part has its shape, and the composed file name
// keeps the directory and fills only what is empty.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/path.h"
#include "fuzz/fuzz_util.h"

namespace {

using annals::fuzz::Require;

// The colon counts too, so a drive prefix such as "c:" belongs to the directory.
bool IsSeparator(char c) { return c == '/' || c == '\\' || c == ':'; }

}  // namespace

// The first group of checks leaves only one possible split: the directory runs through the last
// separator, and the extension starts at the first dot after it. "a/b.c.d" must give "a/", "b" and
// ".c.d".
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view path(reinterpret_cast<const char*>(data), size);
  annals::PathParts parts = annals::SplitPath(path);
  Require(parts.directory + parts.name + parts.extension == path,
          "the parts do not give the path back");
  Require(parts.directory.empty() || IsSeparator(parts.directory.back()),
          "the directory does not end at a separator");
  for (char c : parts.name + parts.extension) {
    Require(!IsSeparator(c), "a separator after the directory");
  }
  Require(parts.name.find('.') == std::string::npos, "a dot in the base name");
  Require(parts.extension.empty() || parts.extension[0] == '.',
          "an extension that does not start with its dot");

  // The composed name is split again to see which parts were filled: "d/" must become
  // "d/gcomm.his", while "d/x.dat" must keep all its parts.
  std::string composed = annals::ComposeFileName(path, "gcomm", ".his");
  annals::PathParts again = annals::SplitPath(composed);
  Require(again.directory == parts.directory, "the directory changed");
  Require(again.name == (parts.name.empty() ? "gcomm" : parts.name),
          "the base name rule broke");
  Require(
      again.extension == (parts.extension.empty() ? ".his" : parts.extension),
      "the extension rule broke");

  std::string spelled = annals::HostSpelling(path);
  Require(spelled.find('\\') == std::string::npos,
          "a backslash left in a host path");
  // At most two characters may go, the length of a drive letter and its colon.
  Require(spelled.size() + 2 >= path.size(),
          "the host spelling lost more than a drive");

  // The argument is judged by its host spelling, because a backslash that looks harmless before
  // the conversion can become a "/" at the root after it.
  std::string safe = annals::fuzz::SafeArgument(path);
  std::string host = annals::HostSpelling(safe);
  Require(host.empty() || host[0] != '/', "a safe argument names the root");
  Require(host.find("..") == std::string::npos, "a safe argument climbs up");
  return 0;
}
