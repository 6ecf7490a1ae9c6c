/*
 * Turns the operands of the command line into parts_, the flat list of sources to read, and
 * operands_, which tells the run of parts that came from one operand. Find goes by the kind of
 * path: a folder goes to FindFolder, standard input or another stream to FindStream, a plain or
 * missing file straight to FindHistorySource. Parts are put in through Add before Find stores
 * their operand. Streams are copied to scratch files held in streams_, so this object has to live
 * as long as its parts are read.
 */
#include "sources/source_parts.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "common/fatal.h"
#include "common/path.h"
#include "common/program.h"
#include "common/progress.h"
#include "history/forms.h"
#include "history/tool_source.h"

namespace annals {
namespace {

// The colon counts as well, so AsFolder leaves "C:" as it is and does not make it "C:/".
bool IsSeparator(char c) { return c == '/' || c == '\\' || c == ':'; }

// Gives a prefix that a file name can be put right behind: "rep" becomes "rep/", "rep/" stays, and
// an empty name stays empty instead of becoming the root.
std::string AsFolder(std::string_view source) {
  std::string folder(source);
  if (!folder.empty() && !IsSeparator(folder.back())) folder += '/';
  return folder;
}

HostKind KindOf(const std::string& path) {
  return KindOfHostPath(HostPathForReading(path));
}

// Whether the folder holds the form, by the file that tells it.
bool Holds(const std::string& folder, HistoryForm form) {
  // One file stands for the whole form: the default file, or else the first of the folder's files.
  // A form that has neither is never found here.
  const FormFacts& facts = Facts(form);
  std::string_view file = !facts.default_file.empty()   ? facts.default_file
                          : !facts.folder_files.empty() ? facts.folder_files[0]
                                                        : std::string_view();
  return !file.empty() && KindOf(folder + std::string(file)) == HostKind::kFile;
}

// The forms a folder may hold, the richest first: the game's and the
// player's names, the planets, the precision.
constexpr HistoryForm kRichestFirst[] = {HistoryForm::kGch, HistoryForm::kGvh,
                                         HistoryForm::kDbf, HistoryForm::kBin};

// The regular files of a folder whose names do not begin with ".", in
// name order; empty when it cannot be read.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(HostPathForReading(folder).c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::string name = entry->d_name;
    if (KindOf(folder + name) == HostKind::kFile) names.push_back(name);
  }
  ::closedir(dir);
  // readdir gives names in no set order; sorting makes the order of the parts, and so which of two
  // equal reports is the later, the same on each run.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

std::string StreamName(std::string_view given) {
  return given == "-" ? "standard input" : std::string(given);
}

// The operand's index is operands_.size() because Find pushes the operand only after its parts are
// in. The parts of one operand therefore lie side by side, from first_part on for part_count.
void SourceParts::Add(HistorySourcePath source, SourceOperand& operand,
                      std::string stream_path, bool in_folder) {
  if (operand.part_count == 0) operand.first_part = parts_.size();
  ++operand.part_count;
  parts_.push_back(
      {std::move(source), operands_.size(), std::move(stream_path), in_folder});
}

bool SourceParts::Find(std::string_view program, OutStream& err,
                       std::span<const std::string> operands,
                       std::string_view forced_form,
                       std::span<const HistoryForm> taken) {
  for (const std::string& given : operands) {
    SourceOperand operand;
    operand.given = given;
    bool found = false;
    if (given == "-") {
      found = FindStream(program, err, given, 0, forced_form, taken, operand);
    } else {
      switch (KindOf(given)) {
        case HostKind::kFolder:
          found = FindFolder(program, err, given, forced_form, taken, operand);
          break;
        case HostKind::kOther: {
          const int fd =
              ::open(HostPathForReading(given).c_str(), O_RDONLY | O_CLOEXEC);
          if (fd < 0) {
            ToolMessage(err, program, given + ": " + SystemErrorReason(errno));
            return false;
          }
          // The descriptor is needed only while FindStream copies from it; the part is read from
          // the copy later, so it can be closed right here.
          found =
              FindStream(program, err, given, fd, forced_form, taken, operand);
          ::close(fd);
          break;
        }
        case HostKind::kFile:
        // A missing path takes the same way as a file, which leaves the message about it to
        // FindHistorySource.
        case HostKind::kMissing:
          if (std::optional<HistorySourcePath> source =
                  FindHistorySource(program, err, given, forced_form, taken)) {
            operand.shown = *source;
            Add(std::move(*source), operand);
            found = true;
          }
          break;
      }
    }
    if (!found) return false;
    operands_.push_back(std::move(operand));
  }
  return true;
}

bool SourceParts::FindFolder(std::string_view program, OutStream& err,
                             const std::string& given,
                             std::string_view forced_form,
                             std::span<const HistoryForm> taken,
                             SourceOperand& operand) {
  const std::string folder = AsFolder(given);
  HistoryForm forced = HistoryForm::kTxt;
  // True when --form asks for text reports and the folder is no Maildir: its files are then taken
  // one by one, even if it also holds a file of another form.
  const bool reports_forced =
      !forced_form.empty() && ParseHistoryForm(forced_form, &forced) &&
      forced == HistoryForm::kTxt && !IsMaildir(HostPathForReading(folder));
  if (forced_form.empty()) {
    // Filled in the order of kRichestFirst, so held[0] is the one to read. A folder with the
    // Communicator file and the binary history gives one part, with the latter's description in
    // not_read.
    std::vector<HistoryForm> held;
    for (HistoryForm form : kRichestFirst) {
      if (Holds(folder, form)) held.push_back(form);
    }
    if (held.size() > 1) {
      // The richest is read, the others named.
      HistorySourcePath source = SourceOfForm(held[0], given);
      for (size_t i = 1; i < held.size(); ++i) {
        if (i > 1) operand.not_read += ", ";
        operand.not_read += Facts(held[i]).description;
      }
      operand.shown = source;
      Add(std::move(source), operand);
      return true;
    }
  }
  // A single form, a Maildir or a form forced by --form makes the folder one source, which
  // FindHistorySource resolves. Only what is left over is looked at file by file below.
  if (!reports_forced &&
      (!forced_form.empty() || Holds(folder, HistoryForm::kGch) ||
       Holds(folder, HistoryForm::kGvh) || Holds(folder, HistoryForm::kDbf) ||
       Holds(folder, HistoryForm::kBin) ||
       IsMaildir(HostPathForReading(folder)))) {
    std::optional<HistorySourcePath> source =
        FindHistorySource(program, err, given, forced_form, taken);
    if (!source) return false;
    operand.shown = *source;
    Add(std::move(*source), operand);
    return true;
  }
  // Report files, any names.
  for (const std::string& name : FilesIn(folder)) {
    HistorySourcePath found;
    std::string why;
    // The bytes decide, not the name, and this holds for forced reports too: a file of another
    // form is counted in passed_over and does not stop the run.
    if (DetectHistoryForm(folder + name, &found, &why) &&
        found.form == HistoryForm::kTxt) {
      Add(std::move(found), operand, {}, true);
    } else {
      ++operand.passed_over;
    }
  }
  operand.report_files = true;
  if (operand.part_count == 0) {
    // What the folder lacks, as for a folder of no form.
    return FindHistorySource(program, err, given, forced_form, taken)
        .has_value();
  }
  // Its path is its first file's, which the lister can read.
  operand.shown = {HistoryForm::kTxt, parts_[operand.first_part].source.path,
                   folder + ": " + std::to_string(operand.part_count) +
                       (operand.part_count == 1 ? " file" : " files"),
                   MailBox::kNone};
  return true;
}

// Copies the stream to its end before looking at it, since a pipe cannot be read twice, while
// telling the form and reading the history each need the bytes from the start.
bool SourceParts::FindStream(std::string_view program, OutStream& err,
                             const std::string& given, int fd,
                             std::string_view forced_form,
                             std::span<const HistoryForm> taken,
                             SourceOperand& operand) {
  const std::string name = StreamName(given);
  auto copy = std::make_unique<ScratchFile>();
  if (!copy->BeginUnnamed()) {
    ToolMessage(err, program,
                name +
                    ": no scratch file for it in the folder of "
                    "temporary files ($TMPDIR or /tmp)");
    return false;
  }
  // A terminal gives its text only as it is typed.
  if (::isatty(fd)) {
    ToolMessage(err, program,
                "reading " + name + " until end of file (Ctrl-D)");
  }
  std::unique_ptr<char[]> buffer(new char[64 * 1024]);
  uint64_t copied = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buffer.get(), 64 * 1024);
    // A signal that interrupts the read is no error; the same read is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ToolMessage(err, program, name + ": " + SystemErrorReason(errno));
      return false;
    }
    if (n == 0) break;
    copied += static_cast<uint64_t>(n);
    ProgressRead(name, copied, 0, static_cast<uint64_t>(n));
    if (!copy->Write(buffer.get(), static_cast<size_t>(n))) break;
  }
  if (!copy->Rewind()) {
    ToolMessage(err, program,
                name + ": cannot be kept in a scratch file (disk full?)");
    return false;
  }
  if (copied == 0) {
    ToolMessage(err, program, name + ": empty, not a history");
    return false;
  }
  // The copy has no name in any folder, so it is opened through this path, which works only while
  // the ScratchFile is held.
  const std::string path = copy->ProcPath();
  HistoryForm form = HistoryForm::kTxt;
  // An unknown form word fails the parse and falls through to FindHistorySource, which reports it.
  // The tables and the binary history are several files and cannot come through one stream.
  if (!forced_form.empty() && ParseHistoryForm(forced_form, &form) &&
      (form == HistoryForm::kDbf || form == HistoryForm::kBin)) {
    ToolMessage(err, program,
                name + ": --form " + std::string(HistoryFormWord(form)) +
                    " reads a folder of files, not a stream");
    return false;
  }
  HistorySourcePath source;
  if (forced_form.empty()) {
    std::string why;
    if (!DetectHistoryForm(path, &source, &why) ||
        source.form == HistoryForm::kDbf || source.form == HistoryForm::kBin) {
      // Detection may have succeeded with a form that needs a folder; `why` then says nothing of
      // that and is set here.
      if (source.form == HistoryForm::kDbf ||
          source.form == HistoryForm::kBin) {
        why = "not a history of any form read from a stream";
      }
      ToolMessage(err, program, name + ": " + why);
      return false;
    }
  } else {
    std::optional<HistorySourcePath> forced =
        FindHistorySource(program, err, path, forced_form, taken);
    if (!forced) return false;
    source = *forced;
  }
  // People are shown the stream's name as given; the scratch path stays in source.path for the
  // reader.
  source.files = name;
  operand.shown = source;
  Add(std::move(source), operand, path);
  // Ownership goes to streams_ so that the copy outlives this call; without it the path stored in
  // the part would lead nowhere.
  streams_.push_back(std::move(copy));
  return true;
}

std::vector<std::string> SourceParts::Files() const {
  std::vector<std::string> files;
  for (const SourcePart& part : parts_) {
    // A stream has no path of the user's that a target could be compared with, so it is left out.
    if (!part.stream_path.empty()) continue;
    for (std::string& file : SourceFiles(part.source)) {
      files.push_back(std::move(file));
    }
  }
  return files;
}

}  // namespace annals
