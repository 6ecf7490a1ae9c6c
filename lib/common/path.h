#ifndef COMMON_PATH_H_
#define COMMON_PATH_H_

// Paths as the users type them, and as this host opens them.
//
// Users write DOS-style paths (c:\games\gcomm.his) or host paths
// (/home/me/games/gcomm.his); both work. SplitPath cuts a path into its
// directory, base name and extension with "/", "\" and ":" as separators.
// HostPath turns the text into a path this host can open: "\" becomes "/",
// a leading drive letter is dropped, and a path that does not exist as
// written is looked up component by component ignoring letter case, the way
// old DOS names were meant (GCOMM.HIS is found as gcomm.his).

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace annals {

struct PathParts {
  std::string directory;  // up to and including the last separator
  std::string name;       // up to, not including, the first "." after it
  std::string extension;  // the rest, the dot included
};

PathParts SplitPath(std::string_view path);

// `directory` + `name` (or `default_name` when empty) + `extension` (or
// `default_extension` when empty): the file name rule of the history files.
std::string ComposeFileName(std::string_view path,
                            std::string_view default_name,
                            std::string_view default_extension);

// The host form of a user's path, with no lookup: separators, drive letter.
std::string HostSpelling(std::string_view path);

// The host path of a file to open: the host spelling, where a component that
// does not exist is replaced by the one entry of its directory that equals
// it ignoring case (when there is exactly one).
std::string HostPathForReading(std::string_view path);

// The first of `names` that the directory `directory` (a user's path, found
// as for reading; empty for the current directory) holds, in the way
// HostPathForReading finds one name: the names that exist as written are
// tried first, in the order given; then the names that exactly one entry
// equals ignoring case, in the same order. The directory is read at most
// once, whatever the number of names and of its entries. Nothing when it
// holds none of them.
struct FoundEntry {
  size_t index = 0;   // the position in `names` of the name found
  std::string entry;  // the entry as the directory spells it
};
std::optional<FoundEntry> FindEntryForReading(
    std::string_view directory, std::span<const std::string_view> names);

// The host path of a file to create: the directory is found as for reading;
// the file keeps the name as written unless exactly one case variant of it
// exists, which is then the file replaced.
std::string HostPathForWriting(std::string_view path);

// What a host path names, links followed: nothing, a regular file, a
// folder, or anything else (a device, a pipe).
enum class HostKind { kMissing, kFile, kFolder, kOther };
HostKind KindOfHostPath(const std::string& host_path);

}  // namespace annals

#endif  // COMMON_PATH_H_
