/*
 * Turns a converter's arguments into source and target names, and holds two checks that end the
 * run through FailWith: a target that is also a source, and a code page name that is not known.
 */
#include "convert/converter_args.h"

#include "common/codepage.h"
#include "common/fatal.h"
#include "common/new_file.h"

namespace annals {
namespace {

bool IsHelpSwitch(std::string_view arg) {
  return arg == "/?" || arg == "/h" || arg == "/H" || arg == "--help";
}

std::string Positional(std::span<const std::string> args, size_t index) {
  if (index >= args.size() || args[index] == "-") return {};
  return args[index];
}

}  // namespace

std::string ConverterBanner(std::string_view program_name) {
  std::string banner(program_name);
  banner += "  Version 1.00  Galaxy PLUS history tools";
  return banner;
}

std::optional<ConverterArguments> ReadConverterArguments(
    std::span<const std::string> args, std::string_view program_name,
    std::string_view usage, OutStream& out) {
  // The whole list is searched before any name is taken, so a help switch counts even behind the
  // second argument.
  for (const std::string& arg : args) {
    if (IsHelpSwitch(arg)) {
      out.Line(ConverterBanner(program_name));
      out.Line(usage);
      return std::nullopt;
    }
  }
  return ConverterArguments{Positional(args, 0), Positional(args, 1)};
}

void RefuseSourceAsTarget(std::string_view target, std::string_view target_kind,
                          std::span<const std::string> sources,
                          std::string_view source_kind) {
  for (const std::string& source : sources) {
    // The names are compared as files, not as text. The first source that matches ends the run, so
    // the message names that one.
    if (!IsSameFile(source, target)) continue;
    std::string line(target_kind);
    line += ' ';
    line += target;
    line += " is the ";
    line += source_kind;
    line += ' ';
    line += source;
    line += " being read";
    FailWith(kTargetIsSourceExitCode, line);
  }
}

const CodePage* TargetCodePage() {
  std::string error;
  const CodePage* page = CodePageFromVariable(error);
  // The error text, not the null pointer, marks a failure: a null page without a text means that
  // the variable is not set.
  if (!error.empty()) {
    error[0] = 'U';  // "unknown code page ..."
    FailWith(kExitFailure, error);
  }
  return page;
}

}  // namespace annals
