/*
 * Cuts and composes file names as text, and finds the host path for a name whose letter case may
 * be off. A lookup first rewrites the spelling and takes a path that exists as it stands;
 * otherwise Components splits it and ResolveDirectories walks down, asking UniqueCaseMatch about
 * each missing component. Failures are not reported: what cannot be found comes back as written.
 * Directories are read afresh on each call, and nothing is created or kept.
 */
#include "common/path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <vector>

#include "common/ascii.h"

namespace annals {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\' || c == ':'; }

// lstat does not follow links, so a dangling link counts as an existing name here, while
// KindOfHostPath calls it missing.
bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The one entry of `dir` (host spelling, "" for the current directory) that
// equals `name` ignoring case; empty when there is none or more than one.
std::string UniqueCaseMatch(const std::string& dir, std::string_view name) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return {};
  std::string found;
  int matches = 0;
  while (struct dirent* e = ::readdir(d)) {
    std::string_view entry(e->d_name);
    if (entry == "." || entry == "..") continue;
    if (EqualsIgnoringCase(entry, name)) {
      ++matches;
      found = entry;
    }
  }
  ::closedir(d);
  // With several matches `found` holds just the last one read, in no dependable order, so the
  // count decides.
  return matches == 1 ? found : std::string();
}

// Splits a host spelling into its leading root ("/" or "") and components.
void Components(const std::string& path, std::string* root,
                std::vector<std::string>* parts) {
  size_t i = 0;
  root->clear();
  if (!path.empty() && path[0] == '/') {
    *root = "/";
    i = 1;
  }
  // The bound includes path.size(), so a trailing "/" yields an empty last component ("games/"
  // gives "games" and ""). There is thus at least one component, which HostPathForWriting relies
  // on for parts.back().
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    parts->push_back(path.substr(i, j - i));
    i = j + 1;
  }
}

// Resolves the components [0, count) of `parts` case-blind below `root`.
std::string ResolveDirectories(const std::string& root,
                               const std::vector<std::string>& parts,
                               size_t count) {
  std::string result = root;
  bool lookup = true;
  for (size_t k = 0; k < count; ++k) {
    const std::string& part = parts[k];
    std::string next = result + part;
    if (lookup && !part.empty() && part != "." && part != ".." &&
        !Exists(next)) {
      std::string match = UniqueCaseMatch(result, part);
      if (!match.empty()) {
        next = result + match;
      } else {
        lookup = false;  // nothing below a missing directory exists either
      }
    }
    result = next;
    // The "/" is also added after the last resolved component when `parts` goes on, so
    // HostPathForWriting can append the file name directly.
    if (k + 1 < parts.size()) result += '/';
  }
  return result;
}

}  // namespace

PathParts SplitPath(std::string_view path) {
  PathParts parts;
  size_t cut = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    if (IsSeparator(path[i])) cut = i + 1;
  }
  parts.directory = path.substr(0, cut);
  std::string_view rest = path.substr(cut);
  size_t dot = rest.find('.');
  if (dot == std::string_view::npos) {
    parts.name = rest;
  } else {
    parts.name = rest.substr(0, dot);
    parts.extension = rest.substr(dot);
  }
  return parts;
}

std::string ComposeFileName(std::string_view path,
                            std::string_view default_name,
                            std::string_view default_extension) {
  // Without a final separator the last folder counts as the name: "c:\games" with the default
  // ".his" gives "c:\games.his".
  PathParts parts = SplitPath(path);
  std::string result = parts.directory;
  result += parts.name.empty() ? default_name : parts.name;
  result += parts.extension.empty() ? default_extension : parts.extension;
  return result;
}

std::string HostSpelling(std::string_view path) {
  // Only a letter counts as a drive, so "1:x" stays whole. "c:\games" becomes the absolute
  // "/games", but "C:GAME.HIS" a name relative to the current directory.
  if (path.size() >= 2 && path[1] == ':' &&
      std::isalpha(static_cast<unsigned char>(path[0]))) {
    path.remove_prefix(2);
  }
  std::string result(path);
  for (char& c : result) {
    if (c == '\\') c = '/';
  }
  return result;
}

std::string HostPathForReading(std::string_view path) {
  std::string spelled = HostSpelling(path);
  if (spelled.empty() || Exists(spelled)) return spelled;
  std::string root;
  std::vector<std::string> parts;
  Components(spelled, &root, &parts);
  return ResolveDirectories(root, parts, parts.size());
}

std::optional<FoundEntry> FindEntryForReading(
    std::string_view directory, std::span<const std::string_view> names) {
  std::string dir = HostPathForReading(directory);
  // An empty directory must stay empty; a "/" here would turn the current directory into the root.
  if (!dir.empty() && dir.back() != '/') dir += '/';
  for (size_t i = 0; i < names.size(); ++i) {
    // An empty name is skipped because `dir` alone would exist and pass for a found entry.
    if (!names[i].empty() && Exists(dir + std::string(names[i]))) {
      return FoundEntry{i, std::string(names[i])};
    }
  }
  // One pass over the entries, counting the case variants of every name.
  std::vector<int> matches(names.size(), 0);
  std::vector<std::string> found(names.size());
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return std::nullopt;
  while (struct dirent* e = ::readdir(d)) {
    std::string_view entry(e->d_name);
    if (entry == "." || entry == "..") continue;
    for (size_t i = 0; i < names.size(); ++i) {
      if (EqualsIgnoringCase(entry, names[i])) {
        ++matches[i];
        found[i] = entry;
      }
    }
  }
  ::closedir(d);
  // The choice follows the order of `names`, not that of the directory. A name with two variants
  // is passed over and a later one can still win.
  for (size_t i = 0; i < names.size(); ++i) {
    if (matches[i] == 1) return FoundEntry{i, found[i]};
  }
  return std::nullopt;
}

std::string HostPathForWriting(std::string_view path) {
  std::string spelled = HostSpelling(path);
  if (spelled.empty() || Exists(spelled)) return spelled;
  std::string root;
  std::vector<std::string> parts;
  Components(spelled, &root, &parts);
  std::string dir = ResolveDirectories(root, parts, parts.size() - 1);
  const std::string& file = parts.back();
  // An empty last component means the path ended in a separator, so the directory itself is the
  // answer.
  if (file.empty() || Exists(dir + file)) return dir + file;
  std::string match = UniqueCaseMatch(dir, file);
  return dir + (match.empty() ? file : match);
}

HostKind KindOfHostPath(const std::string& host_path) {
  struct stat st;
  // Any failure of stat counts as missing, including a folder on the way that may not be searched.
  if (::stat(host_path.c_str(), &st) != 0) return HostKind::kMissing;
  if (S_ISDIR(st.st_mode)) return HostKind::kFolder;
  if (S_ISREG(st.st_mode)) return HostKind::kFile;
  return HostKind::kOther;
}

}  // namespace annals
