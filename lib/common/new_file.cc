/*
 * Replaces files by writing each under a temporary name in the target's folder and renaming it
 * over the target at commit; a target that exists and is no regular file is written in place.
 * Begin finds the target, locks its folder, clears leftovers and creates the temporary file;
 * Commit or Discard ends what it began. A set commits several files together and puts back those
 * already renamed when one fails. Temporary names also stand in global slots, from which the
 * signal handler removes the files before the program dies.
 */
#include "common/new_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "common/fatal.h"
#include "common/host_file.h"
#include "common/path.h"
#include "common/progress.h"

namespace annals {
namespace {

// ---- signals

// Holds every catchable signal for its lifetime; a signal that arrives
// meanwhile is delivered when it ends.
class SignalHold {
 public:
  SignalHold() {
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &old_);
  }
  ~SignalHold() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  SignalHold(const SignalHold&) = delete;
  SignalHold& operator=(const SignalHold&) = delete;

 private:
  // The mask found at the start, not an empty one: when a hold ends inside another, signals stay
  // blocked until the outer one ends too.
  sigset_t old_;
};

// Temporary files to remove when a signal stops the program: the folder's
// descriptor and the name in it. Fixed slots, so that the handler touches
// no allocator; a slot is free at -1 and taken (being filled) at -2.
constexpr int kTempSlots = 64;
constexpr size_t kTempNameMax = 256;
// One entry for the signal handler. dir_fd is also the state of the slot: name may be read only
// while it is 0 or more.
struct TempSlot {
  std::atomic<int> dir_fd{-1};
  char name[kTempNameMax];
};
TempSlot g_temps[kTempSlots];

// Called with signals held.
template <size_t N>
int RegisterIn(TempSlot (&slots)[N], int dir_fd, const std::string& name) {
  // A name that is too long, or finds no free slot, is simply not registered: the caller gets -1
  // and carries on, and the handler will not remove that file.
  if (name.size() >= kTempNameMax) return -1;
  for (size_t i = 0; i < N; ++i) {
    int expected = -1;
    if (slots[i].dir_fd.compare_exchange_strong(expected, -2)) {
      std::memcpy(slots[i].name, name.c_str(), name.size() + 1);
      // Stored last: the handler acts only on a value of 0 or more, and by then the name is
      // complete.
      slots[i].dir_fd.store(dir_fd);
      return static_cast<int>(i);
    }
  }
  return -1;
}

int RegisterTemp(int dir_fd, const std::string& name) {
  return RegisterIn(g_temps, dir_fd, name);
}

// Must run before the folder's descriptor is closed; otherwise the handler could unlink the name
// in whatever folder the same number stands for next. A slot of -1 was never registered.
void UnregisterTemp(int slot) {
  if (slot >= 0) g_temps[slot].dir_fd.store(-1);
}

// Lets RemoveLeftovers spare files this process is still writing. Only names are compared, not
// folders; a match from another folder merely leaves one leftover in place.
bool IsRegisteredName(const char* name) {
  for (const TempSlot& slot : g_temps) {
    if (slot.dir_fd.load() >= 0 && std::strcmp(slot.name, name) == 0) {
      return true;
    }
  }
  return false;
}

// Folders made for a run's targets (NewFolder), removed after the
// temporary files in them.
TempSlot g_folders[4];

// Files go before folders because AT_REMOVEDIR removes only an empty folder; one that already
// holds a finished file stays. With the default action restored, raising the signal again ends the
// process by that signal, so its parent sees the true cause.
extern "C" void CleanupOnSignal(int sig) {
  EraseProgressOnSignal();
  for (TempSlot& slot : g_temps) {
    int fd = slot.dir_fd.load();
    if (fd >= 0) ::unlinkat(fd, slot.name, 0);
  }
  for (TempSlot& slot : g_folders) {
    int fd = slot.dir_fd.load();
    if (fd >= 0) ::unlinkat(fd, slot.name, AT_REMOVEDIR);
  }
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// Called by FileSet::PutInPlace before it renames; a result other than 0 is treated as the errno
// of a failed rename.
ReplaceStepHook g_step_hook = nullptr;

// ---- folder locks

// The folders whose lock this process holds, each with its count of users.
struct FolderLock {
  // Device and inode identify the folder whatever path led to it.
  dev_t dev;
  ino_t ino;
  int fd;
  int users;
};
std::vector<FolderLock>& Locks() {
  static std::vector<FolderLock> locks;
  return locks;
}

// Takes the lock of the folder open as `dir_fd`; sets *locked when it is
// held (a folder that cannot be locked, one this process may not read or
// on a file system without locks, is written without). Returns 0 or 5 when
// the folder is locked by another run and this one may not wait.
int LockFolder(int dir_fd, bool* locked) {
  *locked = false;
  struct stat st;
  if (::fstat(dir_fd, &st) != 0) return 0;
  std::vector<FolderLock>& locks = Locks();
  // A flock belongs to one open of the folder, so a second open in this process would conflict
  // with the first. Later users of the same folder therefore share the entry and are counted.
  for (FolderLock& lock : locks) {
    if (lock.dev == st.st_dev && lock.ino == st.st_ino) {
      ++lock.users;
      *locked = true;
      return 0;
    }
  }
  // Opened anew rather than using dir_fd: that may be an O_PATH descriptor, which flock refuses,
  // and the lock must outlast the first user's dir_fd when others share it.
  int fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  // Waiting while holding another folder's lock could wait for ever on a
  // run that waits for that one.
  const int operation = LOCK_EX | (locks.empty() ? 0 : LOCK_NB);
  while (::flock(fd, operation) != 0) {
    if (errno == EINTR) continue;
    int err = errno;
    ::close(fd);
    // EWOULDBLOCK can come only with LOCK_NB and means that someone else holds the lock; after any
    // other failure the caller goes on without one.
    return err == EWOULDBLOCK ? kErrAccessDenied : 0;
  }
  locks.push_back(FolderLock{st.st_dev, st.st_ino, fd, 1});
  *locked = true;
  return 0;
}

// Needs dir_fd still open, since the entry is found by its device and inode. Closing the entry's
// descriptor when the last user leaves gives up the lock.
void UnlockFolder(int dir_fd) {
  struct stat st;
  if (::fstat(dir_fd, &st) != 0) return;
  std::vector<FolderLock>& locks = Locks();
  for (size_t i = 0; i < locks.size(); ++i) {
    if (locks[i].dev == st.st_dev && locks[i].ino == st.st_ino) {
      if (--locks[i].users == 0) {
        ::close(locks[i].fd);
        locks.erase(locks.begin() + static_cast<std::ptrdiff_t>(i));
      }
      return;
    }
  }
}

// ---- names

constexpr size_t kSuffixLength = 6;
constexpr char kSuffixChars[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// Six base-62 digits, lowest first: x = 63 gives "BBAAAA". A name can still be taken already, so
// Begin creates with O_EXCL and tries again.
std::string RandomSuffix() {
  static uint64_t counter = 0;
  uint64_t x = 0;
  // GRND_NONBLOCK fails rather than waits while the system has no randomness ready. Time and
  // process id then stand in, and the counter keeps two calls at the same clock reading apart.
  if (::getrandom(&x, sizeof x, GRND_NONBLOCK) != sizeof x) {
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    x = static_cast<uint64_t>(now.tv_nsec) ^
        (static_cast<uint64_t>(::getpid()) << 32) ^
        (++counter * 0x9E3779B97F4A7C15ull);
  }
  std::string suffix;
  for (size_t i = 0; i < kSuffixLength; ++i) {
    suffix += kSuffixChars[x % 62];
    x /= 62;
  }
  return suffix;
}

// The start of the temporary names of the target `base` in a folder whose
// names may be `name_max` bytes long.
std::string TempPrefix(const std::string& base, long name_max) {
  const std::string tail = ".tmp";
  // With names of up to 255 bytes, a base of 244 still fits: 1 + 244 + 4 + 6 = 255. A longer one
  // is replaced by its hash in 16 hex digits, which is the same in each run, so leftovers are
  // still recognized.
  if (1 + base.size() + tail.size() + kSuffixLength <=
      static_cast<size_t>(name_max)) {
    return "." + base + tail;
  }
  uint64_t hash = 0xCBF29CE484222325ull;  // FNV-1a
  for (unsigned char c : base) {
    hash ^= c;
    hash *= 0x100000001B3ull;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx",
                static_cast<unsigned long long>(hash));
  return "." + std::string(hex) + tail;
}

bool IsLeftoverName(std::string_view name, const std::string& prefix) {
  // For the prefix ".a.tmp", ".a.tmpQ7x9Zb" matches, while ".a.tmpQ7x9Zb2" is too long.
  if (name.size() != prefix.size() + kSuffixLength) return false;
  if (name.substr(0, prefix.size()) != prefix) return false;
  for (char c : name.substr(prefix.size())) {
    // strchr also finds the terminator of kSuffixChars, so a zero byte has to be ruled out
    // separately.
    if (std::strchr(kSuffixChars, c) == nullptr || c == '\0') return false;
  }
  return true;
}

// Removes the temporary files of the target with `prefix` that earlier
// runs left: the caller holds the folder's lock, so no other run is
// writing them.
void RemoveLeftovers(int dir_fd, const std::string& prefix) {
  // A descriptor of its own, because closedir closes it while dir_fd must stay open for the
  // caller.
  int fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return;
  }
  while (struct dirent* entry = ::readdir(dir)) {
    if (!IsLeftoverName(entry->d_name, prefix)) continue;
    if (IsRegisteredName(entry->d_name)) continue;
    struct stat st;
    // The link itself is examined, not what it leads to: a link or folder that happens to have a
    // matching name is left alone.
    if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(st.st_mode)) {
      ::unlinkat(dir_fd, entry->d_name, 0);
    }
  }
  ::closedir(dir);
}

// ---- where a target is

struct Place {
  std::string path;  // the file replaced or created (links followed)
  bool exists = false;
  bool direct = false;  // exists and is not a regular file
  mode_t type = 0;      // S_IFMT bits of what exists
};

// A relative link counts from the folder that holds it: "a/b" leading to "../c" gives "a/../c". An
// absolute link replaces the whole path.
std::string JoinLink(const std::string& link_path, const std::string& link) {
  if (!link.empty() && link[0] == '/') return link;
  size_t cut = link_path.rfind('/');
  return (cut == std::string::npos ? std::string()
                                   : link_path.substr(0, cut + 1)) +
         link;
}

// Follows a link that leads nowhere to the name it would create.
int FollowDanglingLink(std::string* path) {
  // The bound ends the walk even if the links are changed into a circle meanwhile.
  for (int hop = 0; hop < 40; ++hop) {
    std::string buffer(PATH_MAX, '\0');
    ssize_t n = ::readlink(path->c_str(), buffer.data(), buffer.size());
    if (n < 0) return OpenErrorCode(errno);
    // readlink cuts a long result without saying so, so a full buffer may hold only part of the
    // link.
    if (static_cast<size_t>(n) >= buffer.size()) return kErrPathNotFound;
    buffer.resize(static_cast<size_t>(n));
    *path = JoinLink(*path, buffer);
    struct stat st;
    if (::lstat(path->c_str(), &st) != 0) {
      // ENOENT is the success here: this is the name to create. If its folder is missing too,
      // Begin fails when it opens the folder.
      return errno == ENOENT ? 0 : OpenErrorCode(errno);
    }
    if (!S_ISLNK(st.st_mode)) return 0;
  }
  return kErrPathNotFound;
}

// Returns 0 with exists false for a target still to be created, with direct set for a device, pipe
// or the like, and with neither for... a regular file, path then being where the file really is. A
// folder is refused.
int Locate(const std::string& target, Place* place) {
  place->path = target;
  struct stat st;
  if (::lstat(target.c_str(), &st) != 0) {
    return errno == ENOENT ? 0 : OpenErrorCode(errno);
  }
  if (S_ISLNK(st.st_mode)) {
    if (::stat(target.c_str(), &st) != 0) {
      if (errno != ENOENT) return OpenErrorCode(errno);
      int code = FollowDanglingLink(&place->path);
      if (code != 0) return code;
      if (::lstat(place->path.c_str(), &st) != 0) return 0;
    } else if (S_ISREG(st.st_mode)) {
      // The real path puts the temporary file in the folder of the file itself, and the rename
      // then replaces that file instead of the link to it.
      char* real = ::realpath(target.c_str(), nullptr);
      if (real == nullptr) return OpenErrorCode(errno);
      place->path = real;
      std::free(real);
    }
  }
  place->exists = true;
  place->type = st.st_mode & S_IFMT;
  if (S_ISDIR(st.st_mode)) return kErrAccessDenied;
  place->direct = !S_ISREG(st.st_mode);
  return 0;
}

int OpenRetrying(const char* path, int flags) {
  int fd;
  do {
    fd = ::open(path, flags, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int RenameFailureCode(int err) {
  return err == ENOSPC || err == EIO || err == EDQUOT ? kErrWrite
                                                      : kErrAccessDenied;
}

// The mask can be read only by setting it, so it is set to 0 and put back at once. A mask of 022
// gives 0644.
mode_t NewFileMode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Gives the temporary file the owner, group and permission bits of the file
// it replaces (the owner and group where the process may; the group alone
// where only that is allowed), or those of a new file.
int TakeOver(int dir_fd, const std::string& temp, const struct stat* old) {
  mode_t mode = NewFileMode();
  if (old != nullptr) {
    mode = old->st_mode & 07777;
    if (::fchownat(dir_fd, temp.c_str(), old->st_uid, old->st_gid, 0) != 0) {
      ::fchownat(dir_fd, temp.c_str(), static_cast<uid_t>(-1), old->st_gid, 0);
    }
  }
  // Comes after the change of owner, which can clear the set-user-ID and set-group-ID bits.
  // Failing to change the owner is tolerated; failing to set the mode is not.
  if (::fchmodat(dir_fd, temp.c_str(), mode, 0) != 0) return kErrAccessDenied;
  return 0;
}

}  // namespace

// ---- NewFile

NewFile::~NewFile() { Discard(); }

// The assignment starts with Discard, so it relies on the members' initial values meaning "nothing
// begun".
NewFile::NewFile(NewFile&& other) noexcept { *this = std::move(other); }

NewFile& NewFile::operator=(NewFile&& other) noexcept {
  if (this != &other) {
    Discard();
    begun_ = std::exchange(other.begun_, false);
    direct_ = std::exchange(other.direct_, false);
    dir_fd_ = std::exchange(other.dir_fd_, -1);
    base_ = std::move(other.base_);
    temp_ = std::move(other.temp_);
    prefix_ = std::move(other.prefix_);
    // The slot is an index into the global table, so the registration stays valid when the object
    // moves.
    slot_ = std::exchange(other.slot_, -1);
    locked_ = std::exchange(other.locked_, false);
    // A moved-from string may hold anything, and Discard decides by temp_ whether there is a file
    // to remove.
    other.base_.clear();
    other.temp_.clear();
  }
  return *this;
}

// Returns the descriptor to write to, with *code 0, or -1 with the reason in *code and nothing
// left held. The descriptor belongs to the caller: Release closes only the folder's.
int NewFile::Begin(const std::string& target, bool must_seek, int* code) {
  Discard();
  Place place;
  *code = Locate(target, &place);
  if (*code != 0) return -1;

  if (place.direct) {
    if (must_seek && (place.type == S_IFIFO || place.type == S_IFSOCK)) {
      *code = kErrAccessDenied;
      return -1;
    }
    // The name as given, so that /proc/self/fd links open what they lead to.
    int flags = (must_seek ? O_RDWR : O_WRONLY) | O_CLOEXEC | O_NOCTTY;
    int fd = OpenRetrying(target.c_str(), flags);
    if (fd < 0) {
      *code = OpenErrorCode(errno);
      return -1;
    }
    // Other kinds show only when tried whether they can seek; a terminal, for one, refuses.
    if (must_seek && ::lseek(fd, 0, SEEK_CUR) < 0) {
      ::close(fd);
      *code = kErrAccessDenied;
      return -1;
    }
    begun_ = true;
    direct_ = true;
    return fd;
  }

  // "a/b" splits into "a" and "b", "b" into "." and "b", "/b" into "/" and "b". "a/" leaves an
  // empty base, which is refused below.
  size_t cut = place.path.rfind('/');
  std::string dir = cut == std::string::npos ? "." : place.path.substr(0, cut);
  if (cut == 0) dir = "/";
  std::string base =
      cut == std::string::npos ? place.path : place.path.substr(cut + 1);
  if (base.empty()) {
    *code = place.exists ? kErrAccessDenied : kErrPathNotFound;
    return -1;
  }
  int dir_fd = OpenRetrying(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder may allow writing and searching but not reading. O_PATH needs no read permission and
  // is enough for the calls that take a name relative to it.
  if (dir_fd < 0 && errno == EACCES) {
    dir_fd = OpenRetrying(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  }
  if (dir_fd < 0) {
    *code = errno == ENOENT ? kErrPathNotFound : OpenErrorCode(errno);
    return -1;
  }
  // A file the user may not write is not replaced either, although the
  // folder would let the rename through.
  if (place.exists &&
      ::faccessat(dir_fd, base.c_str(), W_OK, AT_EACCESS) != 0) {
    *code = OpenErrorCode(errno);
    ::close(dir_fd);
    return -1;
  }
  bool locked = false;
  *code = LockFolder(dir_fd, &locked);
  if (*code != 0) {
    ::close(dir_fd);
    return -1;
  }
  // From here on the object owns the descriptor and the lock, so a later failure goes through
  // Release.
  dir_fd_ = dir_fd;
  locked_ = locked;
  begun_ = true;
  base_ = base;
  long name_max = ::fpathconf(dir_fd, _PC_NAME_MAX);
  prefix_ = TempPrefix(base_, name_max > 0 ? name_max : NAME_MAX);
  if (locked_) RemoveLeftovers(dir_fd_, prefix_);

  int fd = -1;
  int err = EEXIST;
  {
    // Creating and registering happen under one hold: a signal between the two would leave a file
    // the handler knows nothing of.
    SignalHold hold;
    for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
      std::string name = prefix_ + RandomSuffix();
      // Only the owner can open the file while it is being written; TakeOver sets the final mode
      // at commit.
      fd = ::openat(dir_fd_, name.c_str(),
                    O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      err = fd < 0 ? errno : 0;
      if (fd >= 0) {
        temp_ = name;
        slot_ = RegisterTemp(dir_fd_, temp_);
      }
    }
  }
  if (fd < 0) {
    *code = err == ENOENT ? kErrPathNotFound : OpenErrorCode(err);
    Release();
    return -1;
  }
  *code = 0;
  return fd;
}

// The order counts: the slot is freed and the folder unlocked while dir_fd_ is still open, as both
// depend on it.
void NewFile::Release() {
  UnregisterTemp(slot_);
  slot_ = -1;
  if (dir_fd_ >= 0) {
    if (locked_) UnlockFolder(dir_fd_);
    ::close(dir_fd_);
  }
  dir_fd_ = -1;
  locked_ = false;
  begun_ = false;
  direct_ = false;
  base_.clear();
  temp_.clear();
  prefix_.clear();
}

// Does nothing on an object not begun. A target written in place has no temp_, so what was written
// to it stays.
void NewFile::Discard() {
  if (!temp_.empty() && dir_fd_ >= 0) {
    SignalHold hold;
    ::unlinkat(dir_fd_, temp_.c_str(), 0);
    UnregisterTemp(slot_);
    slot_ = -1;
  }
  Release();
}

int NewFile::Commit() {
  if (!begun_) return 0;
  if (direct_ || temp_.empty()) {  // written in place, or put in by a set
    Release();
    return 0;
  }
  int code = 0;
  {
    SignalHold hold;
    // The old file is examined now rather than in Begin, so owner and mode are those it has at the
    // time of the rename.
    struct stat old;
    bool has_old =
        ::fstatat(dir_fd_, base_.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(old.st_mode);
    code = TakeOver(dir_fd_, temp_, has_old ? &old : nullptr);
    if (code == 0 &&
        ::renameat(dir_fd_, temp_.c_str(), dir_fd_, base_.c_str()) != 0) {
      code = RenameFailureCode(errno);
    }
    // After a failure the target is still the old file and only the temporary one goes. After
    // success the folder is synced, as the rename is a change to the folder.
    if (code != 0) {
      ::unlinkat(dir_fd_, temp_.c_str(), 0);
    } else {
      ::fsync(dir_fd_);
    }
    UnregisterTemp(slot_);
    slot_ = -1;
    temp_.clear();
  }
  Release();
  return code;
}

// ---- FileSet

void FileSet::Add(NewFile& file, std::string name) {
  // The set keeps a pointer, so the file must stay where it is until the set is committed or
  // discarded. The name serves to report a failure.
  members_.push_back(Member{&file, nullptr, std::move(name)});
}

void FileSet::Add(OutFile& file) {
  members_.push_back(Member{&file.version_, &file, file.Name()});
}

void FileSet::DiscardAll() {
  for (Member& m : members_) {
    if (m.out != nullptr) {
      m.out->Abandon();
    } else {
      m.file->Discard();
    }
  }
  members_.clear();
}

// Puts one file in place and records in done how, so that PutBack can undo it. On failure nothing
// is recorded, so this method itself must leave the target as it was.
int FileSet::PutInPlace(NewFile& f, int index, std::vector<Step>& done) {
  const int d = f.dir_fd_;
  const char* base = f.base_.c_str();
  const char* temp = f.temp_.c_str();
  struct stat old;
  bool has_old = ::fstatat(d, base, &old, AT_SYMLINK_NOFOLLOW) == 0 &&
                 S_ISREG(old.st_mode);
  int code = TakeOver(d, f.temp_, has_old ? &old : nullptr);
  if (code != 0) return code;
  int err = g_step_hook != nullptr ? g_step_hook(index) : 0;
  if (err == 0) {
    if (!has_old) {
      if (::renameat(d, temp, d, base) == 0) {
        done.push_back(Step{&f, How::kNew, {}});
      } else {
        err = errno;
      }
    } else if (::renameat2(d, temp, d, base, RENAME_EXCHANGE) == 0) {
      // The old file now stands under the temporary name, from where PutBack can fetch it or
      // DropOld remove it.
      done.push_back(Step{&f, How::kExchanged, {}});
    } else if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) {
      // A file system that cannot exchange: the old file is moved aside,
      // under a temporary name of its own.
      std::string aside = f.prefix_ + RandomSuffix();
      // RENAME_NOREPLACE may be unsupported as well, which EINVAL shows; a plain rename is tried
      // then.
      if (::renameat2(d, base, d, aside.c_str(), RENAME_NOREPLACE) != 0 &&
          (errno != EINVAL || ::renameat(d, base, d, aside.c_str()) != 0)) {
        err = errno;
      } else if (::renameat(d, temp, d, base) != 0) {
        // errno is saved before the old file is moved back, since that call may change it.
        err = errno;
        ::renameat(d, aside.c_str(), d, base);
      } else {
        done.push_back(Step{&f, How::kMovedAside, aside});
      }
    } else {
      err = errno;
    }
  }
  return err != 0 ? RenameFailureCode(err) : 0;
}

// Undone last to first, so that if two steps touched the same name, the oldest contents end up
// there. Exchanging back leaves the new file under its temporary name, for the discard that
// follows.
void FileSet::PutBack(const std::vector<Step>& done) {
  for (size_t j = done.size(); j-- > 0;) {
    NewFile& f = *done[j].file;
    const int d = f.dir_fd_;
    switch (done[j].how) {
      case How::kNew:
        ::unlinkat(d, f.base_.c_str(), 0);
        break;
      case How::kExchanged:
        ::renameat2(d, f.temp_.c_str(), d, f.base_.c_str(), RENAME_EXCHANGE);
        break;
      case How::kMovedAside:
        ::renameat(d, done[j].aside.c_str(), d, f.base_.c_str());
        break;
    }
  }
}

// Runs only once all files are in place, since nothing can be put back afterwards. Clearing temp_
// makes the later Commit of each file do no more than release it.
void FileSet::DropOld(std::vector<Step>& done) {
  for (Step& step : done) {
    NewFile& f = *step.file;
    if (step.how == How::kExchanged) {
      ::unlinkat(f.dir_fd_, f.temp_.c_str(), 0);
    } else if (step.how == How::kMovedAside) {
      ::unlinkat(f.dir_fd_, step.aside.c_str(), 0);
    }
    UnregisterTemp(f.slot_);
    f.slot_ = -1;
    f.temp_.clear();
    ::fsync(f.dir_fd_);
  }
}

// Returns 0, or the code of the first failure with that member's name in *failed. Either way the
// set is empty afterwards.
int FileSet::TryCommit(std::string* failed) {
  auto fail = [&](int code, const std::string& name) {
    if (failed != nullptr) *failed = name;
    DiscardAll();
    return code;
  };
  // All output is finished before any target is renamed, so a disk that fills up here leaves the
  // files to be replaced untouched.
  for (Member& m : members_) {
    if (m.out == nullptr) continue;
    int code = m.out->FinishWriting();
    if (code != 0) return fail(code, m.name);
  }
  std::vector<Member*> replaced;
  for (Member& m : members_) {
    if (m.file->IsOpen() && !m.file->IsDirect()) replaced.push_back(&m);
  }
  // With at most one file to rename there is nothing to undo, and its own Commit is enough.
  if (replaced.size() <= 1) {
    for (Member& m : members_) {
      int code = m.file->Commit();
      if (code != 0) return fail(code, m.name);
    }
    members_.clear();
    return 0;
  }

  std::vector<Step> done;
  int code = 0;
  std::string failed_name;
  {
    // Held over all renames: a signal midway would leave some targets new and others old, and the
    // handler would delete by their temporary names the old files just exchanged.
    SignalHold hold;
    for (size_t i = 0; i < replaced.size() && code == 0; ++i) {
      code = PutInPlace(*replaced[i]->file, static_cast<int>(i + 1), done);
      if (code != 0) failed_name = replaced[i]->name;
    }
    if (code != 0) {
      PutBack(done);
    } else {
      DropOld(done);
    }
  }
  if (code != 0) return fail(code, failed_name);
  for (Member& m : members_) m.file->Commit();  // releases each
  members_.clear();
  return 0;
}

void FileSet::Commit() {
  std::string name;
  int code = TryCommit(&name);
  if (code != 0) RunError(FaultSide::kTarget, code, name);
}

// ---- NewFolder

NewFolder::~NewFolder() {
  // A descriptor here means that the folder was made and not kept. Only an empty folder is
  // removed; one with files in it stays.
  if (parent_fd_ < 0) return;
  {
    SignalHold hold;
    ::unlinkat(parent_fd_, name_.c_str(), AT_REMOVEDIR);
    if (slot_ >= 0) g_folders[slot_].dir_fd.store(-1);
  }
  ::close(parent_fd_);
}

// Returns 0 or an errno value, EEXIST if the folder is already there. "a/b//" makes "b" in "a";
// "/" leaves an empty name and also counts as existing.
int NewFolder::Make(const std::string& path) {
  std::string name = path;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  size_t cut = name.rfind('/');
  std::string parent = cut == std::string::npos ? "."
                       : cut == 0               ? "/"
                                                : name.substr(0, cut);
  if (cut != std::string::npos) name = name.substr(cut + 1);
  if (name.empty() || name == "." || name == "..") return EEXIST;
  int fd = OpenRetrying(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && errno == EACCES) {
    fd = OpenRetrying(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  }
  if (fd < 0) return errno;
  SignalHold hold;
  if (::mkdirat(fd, name.c_str(), 0777) != 0) {
    int err = errno;
    ::close(fd);
    return err;
  }
  parent_fd_ = fd;
  name_ = name;
  // With all slots taken this is -1, and only the destructor removes the folder.
  slot_ = RegisterIn(g_folders, fd, name_);
  return 0;
}

// Once parent_fd_ is -1 the destructor leaves the folder alone; the slot is freed first so that
// the handler does too.
void NewFolder::Keep() {
  if (parent_fd_ < 0) return;
  if (slot_ >= 0) g_folders[slot_].dir_fd.store(-1);
  slot_ = -1;
  ::fsync(parent_fd_);
  ::close(parent_fd_);
  parent_fd_ = -1;
}

// ---- the rest

void InstallCleanupHandlers() {
  // A run ended in another way, by SIGKILL for instance, leaves its files to RemoveLeftovers in a
  // later run. With SIGXFSZ ignored, writing past the file size limit fails with an error instead
  // of killing the program.
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = CleanupOnSignal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(sig, &sa, nullptr);
  }
  ::signal(SIGXFSZ, SIG_IGN);
}

// Compares device and inode, so links and different spellings of a path are seen through. A target
// that does not exist yet is the same as nothing.
bool IsSameFile(std::string_view source, std::string_view target) {
  struct stat a;
  struct stat b;
  if (::stat(HostPathForReading(source).c_str(), &a) != 0) return false;
  if (::stat(HostPathForWriting(target).c_str(), &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::optional<std::string> TargetBeingRead(std::span<const std::string> read,
                                           std::string_view target) {
  for (const std::string& file : read) {
    if (IsSameFile(file, target))
      return "it is " + file + ", which is being read";
  }
  return std::nullopt;
}

void SetReplaceStepHookForTesting(ReplaceStepHook hook) { g_step_hook = hook; }

// Looks at the path again after the failure to find a more exact reason than code gives; code
// decides only when the path itself explains nothing.
std::string CreateFailureReason(std::string_view path, int code) {
  const std::string target = HostPathForWriting(path);
  // A name longer than a folder entry can be.
  size_t start = 0;
  // The last part ends at size(), which puts start one past it and ends the loop: in "a/b" the
  // parts start at 0 and 2, then start is 4.
  while (start <= target.size()) {
    size_t end = target.find('/', start);
    if (end == std::string::npos) end = target.size();
    if (end - start > NAME_MAX) return SystemErrorReason(ENAMETOOLONG);
    start = end + 1;
  }
  struct stat st;
  if (::stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return SystemErrorReason(EISDIR);
  } else if (errno == ENOTDIR) {
    return SystemErrorReason(ENOTDIR);
  } else if (errno == ENOENT) {
    // A link into a missing folder, or a new file whose folder is missing.
    if (::lstat(target.c_str(), &st) == 0) return SystemErrorReason(ENOENT);
    size_t cut = target.find_last_of('/');
    std::string folder = cut == std::string::npos ? "."
                         : cut == 0               ? "/"
                                                  : target.substr(0, cut);
    if (::stat(folder.c_str(), &st) != 0) return SystemErrorReason(errno);
  }
  if (code == kErrAccessDenied) return SystemErrorReason(EACCES);
  return RunErrorReason(code);
}

}  // namespace annals
