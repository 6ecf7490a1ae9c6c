/*
 * Reads and writes files through buffers, with file offsets kept by the objects themselves.
 * OutFile normally fills a temporary file beside the target, and TryCommit renames it over the
 * target, so a failed run leaves the old file in place; in direct mode it writes the target
 * itself. Temporary files are entered in a shared table while there is room, and the signal
 * handler walks that table to remove what is left. The Try methods return an error code where
 * their plain partners throw through RunError.
 */
#include "common/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/fatal.h"
#include "common/path.h"
#include "common/progress.h"

namespace annals {
namespace {

// Temporary files to remove when a signal stops the program. Fixed slots so
// that the handler touches no allocator.
constexpr int kTempSlots = 32;
// The limit includes the closing zero byte, so the longest path that can be registered has 4095
// bytes.
constexpr size_t kTempPathMax = 4096;
char g_temp_paths[kTempSlots][kTempPathMax];
std::atomic<bool> g_temp_used[kTempSlots];

// Returns -1 when the path is too long or all slots are taken. Writing goes on as usual then, but
// a signal will not remove that file.
int RegisterTemp(const std::string& path) {
  if (path.size() >= kTempPathMax) return -1;
  for (int i = 0; i < kTempSlots; ++i) {
    bool expected = false;
    if (!g_temp_used[i].load() &&
        g_temp_used[i].compare_exchange_strong(expected, true)) {
      // The slot is marked used before the path is complete; a signal in
      // between finds an empty or stale path and unlinks nothing of ours,
      // since temporary names are unique.
      std::memcpy(g_temp_paths[i], path.c_str(), path.size() + 1);
      return i;
    }
  }
  return -1;
}

void UnregisterTemp(int slot) {
  if (slot >= 0) {
    // The path is cleared before the slot is released; in the other order, a new owner could have
    // its path wiped.
    g_temp_paths[slot][0] = '\0';
    g_temp_used[slot].store(false);
  }
}

// After the cleanup the default action is restored and the signal raised again, so the parent
// process still sees a death by that signal.
extern "C" void CleanupOnSignal(int sig) {
  EraseProgressOnSignal();
  for (int i = 0; i < kTempSlots; ++i) {
    if (g_temp_used[i].load() && g_temp_paths[i][0] != '\0') {
      ::unlink(g_temp_paths[i]);
    }
  }
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// The run-time error number for a failed open of `host_path`: a missing file
// whose directory is missing too is a missing path (3).
int OpenFailureCode(const std::string& host_path, int err) {
  int code = OpenErrorCode(err);
  if (err == ENOENT) {
    size_t cut = host_path.rfind('/');
    // A cut at 0 means the file is in the root directory, which needs no check.
    if (cut != std::string::npos && cut > 0) {
      struct stat st;
      std::string dir = host_path.substr(0, cut);
      if (::stat(dir.c_str(), &st) != 0) code = kErrPathNotFound;
    }
  }
  if (err == EISDIR) code = kErrAccessDenied;
  return code;
}

}  // namespace

int OpenHostFile(const std::string& host_path, int flags, int* code) {
  const char* name = host_path.empty() ? "" : host_path.c_str();
  int fd;
  do {
    fd = ::open(name, flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    *code = OpenFailureCode(host_path, errno);
    return -1;
  }
  // A directory can be opened for reading without an error and would fail only at the first read,
  // so it is refused here.
  if ((flags & O_ACCMODE) == O_RDONLY) {
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(fd);
      *code = kErrAccessDenied;
      return -1;
    }
  }
  *code = 0;
  return fd;
}

namespace {

// The file that writing `target` replaces: the one a symbolic link leads
// to, so that the link stays and what it names is updated. A link that
// leads nowhere is replaced itself.
std::string ReplacedFile(const std::string& target) {
  struct stat st;
  if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
  char* real = ::realpath(target.c_str(), nullptr);
  if (real == nullptr) return target;
  std::string resolved(real);
  // With a null buffer realpath allocates its result, which must be freed here.
  std::free(real);
  return resolved;
}

}  // namespace

int CreateTempBeside(const std::string& link_or_target, std::string* temp,
                     int* slot, int* code) {
  const std::string target = ReplacedFile(link_or_target);
  size_t cut = target.rfind('/');
  // The folder keeps its slash, so it can go straight in front of the name; empty means the
  // current directory.
  std::string dir = cut == std::string::npos ? "" : target.substr(0, cut + 1);
  std::string base = cut == std::string::npos ? target : target.substr(cut + 1);
  struct stat st;
  if (!dir.empty() && ::stat(dir.c_str(), &st) != 0) {
    *code = errno == ENOENT ? kErrPathNotFound : OpenErrorCode(errno);
    return -1;
  }
  if (!dir.empty() && !S_ISDIR(st.st_mode)) {
    *code = kErrPathNotFound;
    return -1;
  }
  if (::stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      *code = kErrAccessDenied;
      return -1;
    }
    // A file the user may not write is not replaced either, although the
    // directory would let the rename through.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
      *code = OpenErrorCode(errno);
      return -1;
    }
  }
  // The temporary file must be in the target's own directory, as rename does not work across file
  // systems. For "out/a.svg" the pattern is "out/.a.svg.tmpXXXXXX"; mkostemp overwrites the six X
  // in place, hence the writable copy.
  std::string pattern = dir + "." + base + ".tmpXXXXXX";
  std::unique_ptr<char[]> name(new char[pattern.size() + 1]);
  std::memcpy(name.get(), pattern.c_str(), pattern.size() + 1);
  int fd = ::mkostemp(name.get(), O_CLOEXEC);
  if (fd < 0) {
    *code = errno == ENOENT ? kErrPathNotFound : OpenErrorCode(errno);
    return -1;
  }
  *temp = name.get();
  *slot = RegisterTemp(*temp);
  *code = 0;
  return fd;
}

int ReplaceWithTemp(const std::string& temp, const std::string& link_or_target,
                    int slot) {
  const std::string target = ReplacedFile(link_or_target);
  struct stat st;
  mode_t mode;
  // mkostemp creates the file with mode 0600, so the mode is set by hand: that of the file
  // replaced, or for a new file what the umask leaves. A umask of 022 gives 0644. The umask can be
  // read only by setting it, so it is put back at once.
  if (::stat(target.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::chmod(temp.c_str(), mode) != 0 ||
      ::rename(temp.c_str(), target.c_str()) != 0) {
    // The code is taken from errno before DiscardTemp, whose unlink may change it.
    int code = errno == ENOSPC || errno == EIO ? kErrWrite : kErrAccessDenied;
    DiscardTemp(temp, slot);
    return code;
  }
  // The rename has used up the temporary name, so only the slot is released.
  UnregisterTemp(slot);
  return 0;
}

void DiscardTemp(const std::string& temp, int slot) {
  // The file goes before its slot, so a signal between the two steps still finds it listed.
  if (!temp.empty()) ::unlink(temp.c_str());
  UnregisterTemp(slot);
}

// Until this has run, these signals end the program without removing its temporary files.
void InstallCleanupHandlers() {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = CleanupOnSignal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(sig, &sa, nullptr);
  }
}

// ---- InFile

InFile::InFile() = default;

InFile::~InFile() { Close(); }

void InFile::Open(std::string_view path) {
  int code = TryOpen(path);
  if (code != 0) RunError(code, name_);
}

// The previous file is closed first, so after a failure no file is open. The name is stored before
// the attempt because Open puts it in the error line.
int InFile::TryOpen(std::string_view path) {
  Close();
  name_ = std::string(path);
  int code;
  int fd = OpenHostFile(HostPathForReading(path), O_RDONLY, &code);
  if (fd < 0) return code;
  fd_ = fd;
  owned_ = true;
  if (!buffer_) buffer_.reset(new char[kBufferSize]);
  base_ = 0;
  pos_ = end_ = 0;
  size_known_ = false;
  return 0;
}

void InFile::Attach(int fd, std::string name) {
  Close();
  fd_ = fd;
  // The descriptor stays the caller's: Close forgets it without closing it.
  owned_ = false;
  name_ = std::move(name);
  if (!buffer_) buffer_.reset(new char[kBufferSize]);
  base_ = 0;
  pos_ = end_ = 0;
  size_known_ = false;
}

void InFile::Close() {
  if (fd_ >= 0 && owned_) ::close(fd_);
  fd_ = -1;
}

void InFile::ReadFailed() const {
  RunError(kErrRead, name_ + ", offset " + std::to_string(Tell()));
}

// The buffer holds end_ bytes of the file from offset base_ on. Call this only when all of them
// are used up, since they are dropped: with base_ 1000 and end_ 500, the next read starts at 1500.
// False means the end of the input.
bool InFile::Fill() {
  base_ += end_;
  pos_ = end_ = 0;
  for (;;) {
    ssize_t n =
        ::pread(fd_, buffer_.get(), kBufferSize, static_cast<off_t>(base_));
    // Pipes and terminals refuse pread with ESPIPE; they are read in sequence, and base_ merely
    // counts the bytes.
    if (n < 0 && errno == ESPIPE) n = ::read(fd_, buffer_.get(), kBufferSize);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ReadFailed();
    end_ = static_cast<size_t>(n);
    if (n > 0 && progress_internal::active) {
      if (!size_known_) {
        size_ = Size();
        size_known_ = true;
      }
      ProgressRead(name_, base_ + end_, size_, end_);
    }
    return n > 0;
  }
}

int InFile::GetSlow() {
  // The cast keeps a byte of 0xFF apart from the -1 that marks the end.
  if (pos_ < end_ || Fill()) return static_cast<unsigned char>(buffer_[pos_++]);
  return -1;
}

// Returns less than the size asked for only when the input ends; a read error throws from Fill.
size_t InFile::ReadSome(void* data, size_t size) {
  char* out = static_cast<char*>(data);
  size_t done = 0;
  while (done < size) {
    if (pos_ == end_ && !Fill()) break;
    size_t take = std::min(size - done, end_ - pos_);
    std::memcpy(out + done, buffer_.get() + pos_, take);
    pos_ += take;
    done += take;
  }
  return done;
}

void InFile::ReadSlow(void* data, size_t size) {
  if (ReadSome(data, size) != size) ReadFailed();
}

// The bytes are really read, so an input that ends too early fails here; Skip would not notice it.
void InFile::PassSlow(size_t size) {
  char scratch[kMaxPass];
  ReadSlow(scratch, std::min(size, kMaxPass));
}

void InFile::Skip(uint64_t size) {
  // Comparing with what is left, rather than adding to pos_, cannot overflow for a huge size.
  if (size <= end_ - pos_) {
    pos_ += static_cast<size_t>(size);
  } else {
    Seek(Tell() + size);
  }
}

void InFile::Seek(uint64_t offset) {
  // An offset just past the buffered bytes counts as inside: the buffer is then used up, and Fill
  // goes on from there. Any other offset outside only empties the buffer, and the file is not
  // touched until the next read.
  if (offset >= base_ && offset <= base_ + end_) {
    pos_ = static_cast<size_t>(offset - base_);
    return;
  }
  base_ = offset;
  pos_ = end_ = 0;
}

uint64_t InFile::Size() const {
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

// ---- OutFile

OutFile::OutFile() = default;

OutFile::~OutFile() { Abandon(); }

void OutFile::Create(std::string_view path, Mode mode) {
  int code = TryCreate(path, mode);
  if (code != 0) RunError(code, name_);
}

int OutFile::TryCreate(std::string_view path, Mode mode) {
  // An unfinished earlier file is dropped, not committed.
  Abandon();
  name_ = std::string(path);
  mode_ = mode;
  target_ = HostPathForWriting(path);
  int code;
  if (mode == Mode::kDirect) {
    fd_ = OpenHostFile(target_, O_WRONLY | O_CREAT | O_TRUNC, &code);
  } else {
    fd_ = CreateTempBeside(target_, &temp_, &temp_slot_, &code);
  }
  if (fd_ < 0) return code;
  if (!buffer_) buffer_.reset(new char[kBufferSize]);
  base_ = 0;
  used_ = 0;
  failed_ = false;
  return 0;
}

// Here base_ is the file offset of the first buffered byte and moves on with each partial write.
// After a failure used_ is not reset, so the file can only be given up.
bool OutFile::TryFlushBuffer() {
  const char* data = buffer_.get();
  size_t size = used_;
  ProgressWrote(name_, size);
  while (size > 0) {
    ssize_t n = ::pwrite(fd_, data, size, static_cast<off_t>(base_));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed_ = true;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
    base_ += static_cast<uint64_t>(n);
  }
  used_ = 0;
  return true;
}

void OutFile::FlushBuffer() {
  if (!TryFlushBuffer()) {
    std::string name = name_;
    // The temporary file is removed before the error is thrown.
    Abandon();
    RunError(kErrWrite, name);
  }
}

void OutFile::WriteSlow(const void* data, size_t size) {
  const char* in = static_cast<const char*>(data);
  while (size > 0) {
    // A full buffer is written only when more bytes arrive, so the last ones wait for a seek or
    // the commit.
    if (used_ == kBufferSize) FlushBuffer();
    size_t take = std::min(size, kBufferSize - used_);
    std::memcpy(buffer_.get() + used_, in, take);
    used_ += take;
    in += take;
    size -= take;
  }
}

void OutFile::Seek(uint64_t offset) {
  // The buffered bytes belong at the old offset, so they must be written before base_ changes.
  FlushBuffer();
  base_ = offset;
}

int OutFile::TryCommit() {
  if (fd_ < 0) return 0;
  int code = 0;
  if (!TryFlushBuffer()) code = kErrWrite;
  // The data must reach the disk before the rename, or a crash could leave the target's name on an
  // incomplete file. EINVAL is let pass, as it means the descriptor cannot be synced.
  if (code == 0 && mode_ == Mode::kReplaceAtCommit && ::fsync(fd_) != 0 &&
      errno != EINVAL) {
    code = kErrWrite;
  }
  // A delayed write error may show up only at close, so its result counts too.
  if (::close(fd_) != 0 && code == 0) code = kErrWrite;
  fd_ = -1;
  if (mode_ == Mode::kReplaceAtCommit) {
    if (code == 0) {
      code = ReplaceWithTemp(temp_, target_, temp_slot_);
    } else {
      DiscardTemp(temp_, temp_slot_);
    }
    // On either path the temporary file is already renamed or removed, so Abandon must find no
    // name left to unlink.
    temp_.clear();
    temp_slot_ = -1;
  }
  return code;
}

void OutFile::Commit() {
  int code = TryCommit();
  if (code != 0) RunError(code, name_);
}

// Calling this again, or after a commit, has no further effect. In direct mode there is no
// temporary file, and the target keeps what was written so far.
void OutFile::Abandon() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    DiscardTemp(temp_, temp_slot_);
    temp_.clear();
    temp_slot_ = -1;
  }
  used_ = 0;
}

}  // namespace annals
