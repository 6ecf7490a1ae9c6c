/*
 * Carries a command-line run from its arguments to a history that has been read, turning failures
 * into one "PROGRAM: text" line on descriptor 2. ToolArgs steps through the arguments with state
 * that Is and Value read, so Next must come first, then Is, then Value. FindSource's result feeds
 * ChooseNames and ReadSource. An empty optional or false means the message has already been
 * written, and the caller has only to choose the exit code.
 */
#include "info/tool_frame.h"

#include <unistd.h>

#include <new>

#include "common/fatal.h"

namespace annals {
namespace {

void WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    // A failed write drops the rest of the message without a report.
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

void ToolMessage(std::string_view program, std::string_view text) {
  std::string line(program);
  line += ": ";
  line += text;
  line += '\n';
  WriteAll(2, line);
}

bool ToolArgs::Next() {
  if (next_ >= args_.size()) return false;
  arg_ = args_[next_++];
  attached_.reset();
  name_.clear();
  short_ = false;
  // A lone "-" is an operand, and so is everything after "--".
  operand_ = !options_ || arg_.size() < 2 || arg_[0] != '-';
  if (operand_) return true;
  if (arg_ == "--") {
    options_ = false;
    // The "--" itself is not handed out; as the last argument it makes this call return false.
    return Next();
  }
  if (arg_[1] == '-') {
    size_t equals = arg_.find('=');
    // In "--table=NAME" the "=" is at 7, so 5 characters from 2 give "table" and the rest "NAME";
    // "--table=" attaches an empty value, which differs from none.
    name_ = arg_.substr(
        2, equals == std::string::npos ? std::string::npos : equals - 2);
    if (equals != std::string::npos) attached_ = arg_.substr(equals + 1);
  } else {
    short_ = true;
    name_ = arg_.substr(1, 1);
    if (arg_.size() > 2) attached_ = arg_.substr(2);
  }
  return true;
}

bool ToolArgs::Is(char short_name, std::string_view long_name) const {
  if (operand_) return false;
  if (short_) return short_name != 0 && name_[0] == short_name;
  return !long_name.empty() && name_ == long_name;
}

bool ToolArgs::Value(std::string* value) {
  if (attached_) {
    *value = *attached_;
    return true;
  }
  // The following argument is taken as it stands, even with a leading dash, and Next will not see
  // it again; a second call would take one more.
  if (next_ >= args_.size()) return false;
  *value = args_[next_++];
  return true;
}

std::optional<HistorySourcePath> FindSource(std::string_view program,
                                            std::string_view source,
                                            std::string_view forced_form,
                                            bool* usage) {
  *usage = false;
  if (!forced_form.empty()) {
    HistoryForm form;
    if (!ParseHistoryForm(forced_form, &form)) {
      ToolMessage(program, "unknown form \"" + std::string(forced_form) +
                               "\" (gch, gvh, dbf, bin or txt)");
      *usage = true;
      return std::nullopt;
    }
    // A forced form skips detection.
    return SourceOfForm(form, source);
  }
  HistorySourcePath found;
  std::string why;
  if (!DetectHistoryForm(source, &found, &why)) {
    ToolMessage(program, std::string(source) + ": " + why);
    return std::nullopt;
  }
  return found;
}

std::optional<NameDecoder> ChooseNames(
    std::string_view program, const HistorySourcePath& source,
    const std::optional<std::string>& codepage, bool verbose) {
  std::string error;
  std::optional<NameDecoder> names =
      NameDecoder::Choose(NameRequest(source, codepage), error);
  if (!names) {
    ToolMessage(program, error);
  } else if (verbose) {
    ToolMessage(program, names->Choice());
  }
  return names;
}

bool ReadSource(std::string_view program, const HistorySourcePath& source,
                HistorySink& sink, const HistorySummary& progress) {
  std::string line;
  // Only these two exceptions become messages; others, such as a TargetError thrown by the sink,
  // pass through to the caller.
  try {
    ReadHistory(source.form, source.path, sink, CutRecords::kRefused);
    return true;
  } catch (const FatalError& error) {
    line = error.Line();
  } catch (const std::bad_alloc&) {
    line = "out of memory";
  }
  std::string text = source.files + ": " + line;
  // A failure before the first turn or record adds no progress note.
  if (progress.Records() > 0 || progress.CurrentTurn()) {
    text += " (read as far as ";
    if (progress.CurrentTurn()) {
      text += "turn " + std::to_string(*progress.CurrentTurn()) + ", ";
    }
    text += std::to_string(progress.Records()) +
            " records; nothing of it is "
            "taken as the whole history)";
  }
  ToolMessage(program, text);
  return false;
}

void GiveNameHint(std::string_view program, NameDecoder& names) {
  if (std::optional<std::string> hint = names.TakeHint()) {
    ToolMessage(program, *hint);
  }
}

}  // namespace annals
