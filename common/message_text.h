#ifndef COMMON_MESSAGE_TEXT_H_
#define COMMON_MESSAGE_TEXT_H_

// Input quoted in a message of a program of our own, so that a message stays
// one short line of UTF-8 whatever the input held.

#include <cstddef>
#include <string>
#include <string_view>

namespace annals {

// At most this many characters of the input are quoted.
inline constexpr size_t kMaxQuotedCharacters = 60;

// The text escaped: a backslash and a quotation mark get a backslash before
// them; tab, line feed and carriage return read \t, \n and \r; every other
// control character, and every byte that is not part of a valid UTF-8
// character, reads \xHH. After kMaxQuotedCharacters characters the rest is
// left out and "..." stands in its place.
std::string EscapedInput(std::string_view text);
// The same in quotation marks: "text".
std::string QuotedInput(std::string_view text);

}  // namespace annals

#endif  // COMMON_MESSAGE_TEXT_H_
