#ifndef COMMON_NEW_FILE_H_
#define COMMON_NEW_FILE_H_

// Replacing files safely: the new version of a target is written to a
// temporary file beside it and renamed over it only when complete, alone
// (NewFile::Commit) or together with other targets (FileSet).
//
// Where the target is:
//   - A symbolic link stands for what it leads to: an existing file is
//     replaced where it lies and the link stays; a link that leads nowhere
//     is written where it leads (its folder must exist). A loop of links, or
//     a name longer than the host allows, is run-time error 3.
//   - A target that exists and is not a regular file (a named pipe, a
//     device, a link to either, /proc/self/fd/1) is written directly and in
//     order, with no temporary file and no rename, as cp does. A writer that
//     must seek (a table rewrites its header at the end) is refused such a
//     target with 5 when it cannot seek (a pipe, a terminal), before anything
//     is written.
//   - A directory is refused with 5, as is an existing file the process may
//     not write (although its folder would let a rename through).
//
// Temporary files are named ".NAME.tmpXXXXXX" beside the target, or
// ".HASH.tmpXXXXXX" (HASH 16 hexadecimal digits of NAME) where NAME is too
// long for that, so that every name the host takes can be written; all
// work on a descriptor of the folder (openat, renameat), so that a path the
// host takes whole is not lengthened. Catchable signals are held while a
// temporary file is created and registered for removal, and while files are
// put in place.
//
// Writers of one folder hold an advisory lock (flock on the folder) from
// the creation of the first temporary file until the last is in place or
// removed, so that two runs writing the same folder never mix their files:
// the second waits. (A process that already holds the lock of another
// folder does not wait, lest two runs wait for each other: it is refused
// with 5.) Holding the lock, a writer removes the temporary files that
// earlier runs of the same target left (killed by SIGKILL, or a crash).
//
// The replaced file's permission bits are kept, and its owner and group
// where the process may set them (as sed -i does).

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace annals {

class OutFile;

class NewFile {
 public:
  NewFile() = default;
  ~NewFile();  // discards a version not committed
  NewFile(NewFile&& other) noexcept;
  // Discards this version first.
  NewFile& operator=(NewFile&& other) noexcept;
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  // Starts the new version of the host path `target`. Returns the
  // descriptor to write (open for reading and writing; for a target that is
  // written directly, as the target allows), which the caller owns and
  // closes, or -1 with *code set to the run-time error number.
  int Begin(const std::string& target, bool must_seek, int* code);
  bool IsOpen() const { return begun_; }
  // True when the target itself is being written (not a regular file):
  // there is nothing to rename, and writes must come in order unless the
  // writer asked for seeking.
  bool IsDirect() const { return direct_; }
  // Once begun, for a target not written directly: the folder the target
  // is in (open, the NewFile's own), and the names there of the target
  // and of the temporary file. A library that opens files only by name
  // can reach them as /proc/self/fd/FOLDER/NAME, which is short whatever
  // the length of the folder's path.
  int FolderDescriptor() const { return dir_fd_; }
  const std::string& TargetName() const { return base_; }
  const std::string& TemporaryName() const { return temp_; }

  // Puts the temporary file in place of the target. The caller has written,
  // synced and closed it. Returns 0 or the run-time error number; on
  // failure the temporary file is removed and the target kept.
  int Commit();
  // Removes the temporary file; the target stays as it was.
  void Discard();

 private:
  friend class FileSet;
  void Release();

  bool begun_ = false;
  bool direct_ = false;
  int dir_fd_ = -1;      // the folder of the target
  std::string base_;     // the target's name in that folder
  std::string temp_;     // the temporary file's name in that folder
  std::string prefix_;   // the start of the target's temporary names
  int slot_ = -1;        // its registration for removal on a signal
  bool locked_ = false;  // holds a reference to the folder's lock
};

// Files replaced all or nothing. Members are added once written (OutFiles
// are flushed, synced and closed by Commit); Commit puts every new version
// in place with catchable signals held: each old file is kept under a
// temporary name until every new one is in place, so that a rename that
// fails puts back those already replaced. The run keeps the folder locks
// of its members until then, so no other run writes between.
class FileSet {
 public:
  // `name` is the user's name of the file, for the message of a failure.
  void Add(NewFile& file, std::string name);
  void Add(OutFile& file);

  // Returns 0, or the run-time error number; *failed is then the name of
  // the file that failed. On failure no target has changed and every
  // member's temporary file is removed.
  int TryCommit(std::string* failed = nullptr);
  // The same, ending the program with "Runtime error NNN at NAME." when it
  // fails.
  void Commit();

 private:
  struct Member {
    NewFile* file;
    OutFile* out;
    std::string name;
  };
  // How a new version was put in place, so that it can be undone.
  enum class How { kNew, kExchanged, kMovedAside };
  struct Step {
    NewFile* file;
    How how;
    std::string aside;  // kMovedAside: where the old file is kept
  };
  void DiscardAll();
  // Puts the new version of `file`, the `index`-th of the set (from 1), in
  // place, the old file kept aside (exchanged with the temporary file, or
  // moved); 0 and the step in `done`, or the run-time error number.
  static int PutInPlace(NewFile& file, int index, std::vector<Step>& done);
  // Undoes the steps, newest first.
  static void PutBack(const std::vector<Step>& done);
  // Removes the old files the steps kept aside: every new one is in place.
  static void DropOld(std::vector<Step>& done);
  std::vector<Member> members_;
};

// A folder made for the targets of a run (annexport's -o DIR): made by
// Make, and removed again unless Keep is called once the run succeeded, by
// the destructor (a failed run) or by a signal (InstallCleanupHandlers),
// after the temporary files in it. Only an empty folder is removed, so
// that nothing another program put there meanwhile is lost.
class NewFolder {
 public:
  NewFolder() = default;
  ~NewFolder();
  NewFolder(const NewFolder&) = delete;
  NewFolder& operator=(const NewFolder&) = delete;

  // Makes the folder at the host path `path`; its parent must exist (the
  // folders above it are not made). Returns 0 or the errno of the failure
  // (EEXIST when something of that name is there).
  int Make(const std::string& path);
  // The run succeeded: the folder stays.
  void Keep();

 private:
  int parent_fd_ = -1;
  std::string name_;
  int slot_ = -1;
};

// Removes every temporary file still registered, then every NewFolder not
// kept, and re-raises the signal; installed for SIGINT, SIGTERM, SIGHUP,
// SIGQUIT and SIGPIPE. SIGXFSZ is ignored, so that a write past the file size
// limit fails (run-time error 101) and the temporary file is removed.
void InstallCleanupHandlers();

// True when `source` (a user's path, found as for reading) and `target` (a
// user's path, found as for writing) are the same file, also through a
// link, another letter case or another spelling.
bool IsSameFile(std::string_view source, std::string_view target);

// Why `target` may not be written while the files `read` are read (users'
// paths, compared as IsSameFile does): "it is F, which is being read", F
// the first of `read` that `target` is; nullopt when it is none of them.
// The programs of our own refuse such a target before reading anything, as
// "Cannot write TARGET: " and this reason, with exit code 1.
std::optional<std::string> TargetBeingRead(std::span<const std::string> read,
                                           std::string_view target);

// Why the target `path` could not be created (`code`, the run-time error
// OutFile::TryCreate returned), told from what is there now, for the
// messages of programs of our own: "it is a folder", "name too long", "no
// such folder" (a missing folder, also one a link leads into), "access
// denied", ...
std::string CreateFailureReason(std::string_view path, int code);

// For tests: called with 1, 2, ... before each member of a FileSet of more
// than one file is put in place; a non-zero errno it returns makes that
// step fail as a failing rename would.
using ReplaceStepHook = int (*)(int step);
void SetReplaceStepHookForTesting(ReplaceStepHook hook);

}  // namespace annals

#endif  // COMMON_NEW_FILE_H_
