#ifndef COMMON_TOOL_ARGS_H_
#define COMMON_TOOL_ARGS_H_

// The command-line scan of the programs of our own: long and short
// options, their values, "--" ending them, and operands.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace annals {

// Walks a command line: options ("-o FILE", "-oFILE", "--table NAME",
// "--table=NAME", flags), "--" ending them, and operands.
class ToolArgs {
 public:
  explicit ToolArgs(std::span<const std::string> args) : args_(args) {}
  // The next argument; false at the end.
  bool Next();
  bool IsOperand() const { return operand_; }
  const std::string& Arg() const { return arg_; }
  // Whether the argument is the option named by `short_name` ('o', or 0
  // for none) or `long_name` ("table", or empty for none).
  bool Is(char short_name, std::string_view long_name) const;
  // The value of the option just matched by Is; false when there is none
  // (the option was the last argument, or a flag was given one).
  bool Value(std::string* value);
  // Whether the argument asks for the help text: "-h", "-?", "--help" (with
  // no value) or, as DOS programs take it, "/?" before any "--".
  bool IsHelp() const;
  // A flag matched by Is must not be given a value with "=".
  bool FlagHasValue() const { return attached_.has_value() && !short_; }
  // The option as given, without its value ("-o", "--table").
  std::string Option() const { return (short_ ? "-" : "--") + name_; }

 private:
  std::span<const std::string> args_;
  size_t next_ = 0;
  bool options_ = true;
  bool operand_ = false;
  bool short_ = false;
  std::string arg_;
  std::string name_;
  std::optional<std::string> attached_;
};

}  // namespace annals

#endif  // COMMON_TOOL_ARGS_H_
