// anninfo on any bytes as mail: byte 0 chooses a saved message, an mbox or
// a Maildir holding the rest (split at FF FE into its messages). Checked:
//   - every run ends with exit code 0 or 1, the text and the JSON summary
//     agreeing on which, a failure with one message line naming the
//     source and nothing on standard output;
//   - a run that succeeds on mail counts a message with a report; an mbox
//     and a Maildir are always read as mail.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/out_stream.h"
#include "common/program.h"
#include "fuzz/fuzz_util.h"
#include "info/anninfo.h"

using annals::fuzz::Require;
using annals::fuzz::RunTool;
using annals::fuzz::ToolOutcome;

namespace {

// anninfo as the programs' frame runs it, its messages to standard error.
int Info(std::span<const std::string> args, annals::OutStream& out) {
  annals::StringOutStream err;
  int code = annals::RunTool(annals::kAnninfo, args, out, err);
  if (!err.Text().empty()) annals::SayOnStandardError(err.Text());
  return code;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  annals::fuzz::ResetSandbox();
  std::string source;
  switch (data[0] % 3) {
    case 0:
      source = "m.eml";
      // Always read as a message: the header block that tells one.
      annals::fuzz::PutFile(source, "From: a@b\r\n" + std::string(bytes));
      break;
    case 1:
      source = "m.mbox";
      annals::fuzz::PutFile(source, "From a\n" + std::string(bytes));
      break;
    default: {
      source = "md";
      for (const char* sub : {"md", "md/cur", "md/new", "md/tmp"}) {
        annals::fuzz::MakeDir(sub);
      }
      std::vector<std::string_view> messages =
          annals::fuzz::SplitInput(bytes, "\xFF\xFE", 8);
      for (size_t i = 0; i < messages.size(); ++i) {
        annals::fuzz::PutFile(
            std::string(i % 2 ? "md/cur/" : "md/new/") + std::to_string(i),
            messages[i]);
      }
      break;
    }
  }
  ToolOutcome text = RunTool(Info, {"--form", "txt", source});
  ToolOutcome json = RunTool(Info, {"--form", "txt", "--json", source});
  Require(text.code == 0 || text.code == 1, "anninfo ends with 0 or 1");
  Require(text.code == json.code, "the text and the JSON agree");
  if (text.code == 1) {
    Require(text.out.empty(), "a failed run prints nothing");
    Require(text.err.starts_with("anninfo: " + source) &&
                text.err.find("\nanninfo: ") == std::string::npos,
            "one message line naming the source");
  } else {
    // A message whose header block breaks off is read as a report file.
    const bool mail = text.out.find("\nMail:") != std::string::npos;
    Require(mail || data[0] % 3 == 0, "an mbox and a Maildir are mail");
    Require(!mail || json.out.find("\"with_report\":0") == std::string::npos,
            "a whole read of mail holds a report");
  }
  return 0;
}
