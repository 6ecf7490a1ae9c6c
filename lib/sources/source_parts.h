#ifndef SOURCES_SOURCE_PARTS_H_
#define SOURCES_SOURCE_PARTS_H_

// The SOURCE operands of a program of our own, each made into the parts
// it is read as (one history source each, read by ReadHistory):
//   - a file is itself, its form told from its bytes;
//   - a folder is what it holds: a history form (the Communicator file,
//     the GalaxyView file, the tables or the binary history; of several,
//     the richest in that order, the others named as not read), a
//     Maildir, or else every file in it that holds text turn reports,
//     in name order;
//   - "-" (standard input), a named pipe or any other stream ("<(...)",
//     /dev/fd/N) is read once, front to back, into a scratch file of no
//     name, and its form told from its first bytes; messages name it as
//     it was given ("-" as "standard input").

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/out_stream.h"
#include "common/scratch_file.h"
#include "history/detect_form.h"

namespace annals {

struct SourcePart {
  HistorySourcePath source;  // as ReadHistory takes it; `files` for people
  size_t operand = 0;        // the operand it comes from
  // For a stream: the path the reader is given in place of its name.
  std::string stream_path;
  // One of the files of a folder: mail in it that holds no report is
  // passed over (and counted).
  bool in_folder = false;
};

struct SourceOperand {
  std::string given;  // as on the command line
  // What the operand is, for a summary: the one part it is read as, or for
  // a folder of report files the folder (its `files` "rep/: 12 files", its
  // `path` that of its first file).
  HistorySourcePath shown;
  // The other forms a folder holds and that were not read ("binary
  // history, dBase tables"), empty for none.
  std::string not_read;
  size_t first_part = 0;
  size_t part_count = 0;
  // For a folder of report files: the files in it that hold none.
  size_t passed_over = 0;
  bool report_files = false;
};

class SourceParts {
 public:
  // Expands every operand; false after the message on `err` ("PROGRAM:
  // text"). `forced_form` is --form (empty for none: the content tells),
  // `taken` the forms the program reads; an unknown form word is a usage
  // error (FindHistorySource).
  bool Find(std::string_view program, OutStream& err,
            std::span<const std::string> operands, std::string_view forced_form,
            std::span<const HistoryForm> taken);

  const std::vector<SourcePart>& Parts() const { return parts_; }
  const std::vector<SourceOperand>& Operands() const { return operands_; }
  // Every file the run reads, as the user's paths (SourceFiles).
  std::vector<std::string> Files() const;

 private:
  bool FindFolder(std::string_view program, OutStream& err,
                  const std::string& given, std::string_view forced_form,
                  std::span<const HistoryForm> taken, SourceOperand& operand);
  bool FindStream(std::string_view program, OutStream& err,
                  const std::string& given, int fd,
                  std::string_view forced_form,
                  std::span<const HistoryForm> taken, SourceOperand& operand);
  void Add(HistorySourcePath source, SourceOperand& operand,
           std::string stream_path = {}, bool in_folder = false);

  std::vector<SourcePart> parts_;
  std::vector<SourceOperand> operands_;
  std::vector<std::unique_ptr<ScratchFile>> streams_;
};

// How a stream operand is named in messages: "standard input" for "-".
std::string StreamName(std::string_view given);

}  // namespace annals

#endif  // SOURCES_SOURCE_PARTS_H_
