/*
 * Splits one argument at a time into an option name and an attached value, state that Is, IsHelp
 * and Value then read, so Next must come first.
 */
#include "common/tool_args.h"

namespace annals {

bool ToolArgs::Next() {
  if (next_ >= args_.size()) return false;
  arg_ = args_[next_++];
  attached_.reset();
  name_.clear();
  short_ = false;
  operand_ = !options_ || arg_.size() < 2 || arg_[0] != '-';
  if (operand_) return true;
  if (arg_ == "--") {
    options_ = false;
    // Recurses once at most, since with options_ off each later argument is an operand.
    return Next();
  }
  if (arg_[1] == '-') {
    size_t equals = arg_.find('=');
    // For "--table=NAME" the "=" is at 7, so the name is the 5 characters from 2.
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

bool ToolArgs::IsHelp() const {
  if (operand_) return options_ && arg_ == "/?";
  return arg_ == "-h" || arg_ == "-?" || arg_ == "--help";
}

bool ToolArgs::Value(std::string* value) {
  if (attached_) {
    *value = *attached_;
    return true;
  }
  if (next_ >= args_.size()) return false;
  *value = args_[next_++];
  return true;
}

}  // namespace annals
