#ifndef COMMON_TARGET_FOLDER_H_
#define COMMON_TARGET_FOLDER_H_

// The folder a program writes its files into (the one -o names, or a
// game's folder) and the files it would replace there.

#include <optional>
#include <string>
#include <string_view>

#include "common/host_file.h"
#include "common/new_file.h"

namespace annals {

// The user's path of `file` in the folder `folder`: a "/" between them
// unless the folder is empty or ends in a separator ("/" or "\").
std::string InFolder(std::string_view folder, std::string_view file);

// Readies the folder `folder` (a user's path) for the files of a run: one
// that exists is taken as it is; a missing one is made (into `made`,
// removed again unless the run succeeds), but not the folders above it.
// Otherwise ends the run as a fault of its target, in the program's words
// for a file written (`cannot_write`, Tool::cannot_write, "Cannot write "
// or "cannot write ": the case of its first letter is that of the other
// message too):
//   "cannot write into F: not a folder (NOTE)"
//   "cannot write into F: no such folder P (the folder -o names is made,
//    not the folders above it)"      (P the folder above F, or ".")
//   "cannot make the folder F: REASON"
void PrepareTargetFolder(const std::string& folder, NewFolder& made,
                         std::string_view cannot_write, std::string_view note);

// The file that `file` (begun, not yet in place) would replace: the one its
// name is written to, which is the name as written or its one variant in
// another letter case (GCOMM.HIS for gcomm.his on a case-sensitive host),
// as every writer of the suite finds it. Nothing when there is none.
struct ReplacedFile {
  std::string host;  // its host path
  std::string name;  // the user's folder, then the name as the host has it
};
std::optional<ReplacedFile> FileReplaced(const OutFile& file);

}  // namespace annals

#endif  // COMMON_TARGET_FOLDER_H_
