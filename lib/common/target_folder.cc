/*
 * Settles where a run's output goes: joins paths, makes a missing target folder or ends the run
 * with the reason, and finds the file an output would replace. The folder is looked at before it
 * is made, so an existing one never reaches NewFolder.
 */
#include "common/target_folder.h"

#include <sys/stat.h>

#include <cerrno>

#include "common/fatal.h"
#include "common/path.h"

namespace annals {

std::string InFolder(std::string_view folder, std::string_view file) {
  std::string path(folder);
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  path += file;
  return path;
}

void PrepareTargetFolder(const std::string& folder, NewFolder& made,
                         std::string_view cannot_write, std::string_view note) {
  HostKind kind = KindOfHostPath(HostPathForReading(folder));
  if (kind == HostKind::kFolder) return;
  std::string into = std::string(cannot_write) + "into " + folder + ": ";
  if (kind != HostKind::kMissing) {
    FailWith(kExitFailure, into + "not a folder (" + std::string(note) + ")",
             FaultSide::kTarget);
  }
  int code = made.Make(HostPathForWriting(folder));
  if (code == 0) return;
  if (code == ENOENT) {
    std::string parent = folder;
    // Trailing separators go first, or the cut below would find the last of them: "a/b//" becomes
    // "a/b", whose parent is "a/". The size test keeps "/" whole.
    while (parent.size() > 1 &&
           (parent.back() == '/' || parent.back() == '\\')) {
      parent.pop_back();
    }
    size_t cut = parent.find_last_of("/\\");
    parent = cut == std::string::npos ? "." : parent.substr(0, cut + 1);
    FailWith(kExitFailure,
             into + "no such folder " + parent +
                 " (the folder -o names is made, not the folders above it)",
             FaultSide::kTarget);
  }
  bool capital = !cannot_write.empty() && cannot_write[0] == 'C';
  FailWith(kExitFailure,
           std::string(capital ? "C" : "c") + "annot make the folder " +
               folder + ": " + SystemErrorReason(code),
           FaultSide::kTarget);
}

std::optional<ReplacedFile> FileReplaced(const OutFile& file) {
  std::string host = HostPathForWriting(file.Name());
  struct stat st;
  // lstat does not follow links, so a link whose target is gone still counts as a file to replace.
  if (::lstat(host.c_str(), &st) != 0) return std::nullopt;
  // Built before host is moved from below; without a "/" in host, npos + 1 is 0 and the whole of
  // it is taken.
  std::string name =
      SplitPath(file.Name()).directory + host.substr(host.rfind('/') + 1);
  return ReplacedFile{std::move(host), std::move(name)};
}

}  // namespace annals
