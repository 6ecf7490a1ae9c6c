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
// C0 control character and DEL, and every byte that is not part of a valid
// UTF-8 character, reads \xHH; a C1 control (U+0080 to U+009F) and a
// bidirectional mark (U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069),
// which a terminal would act on or which would turn the text around them,
// read \uHHHH. After kMaxQuotedCharacters characters the rest is left out
// and "..." stands in its place.
std::string EscapedInput(std::string_view text);
// The same in quotation marks: "text".
std::string QuotedInput(std::string_view text);

// A whole message line that names input (a path, say) made safe for a
// terminal: control characters, bidirectional marks and bytes that are not
// part of a valid UTF-8 character escaped as above; backslashes, quotation
// marks and the length left as they are.
std::string EscapedLine(std::string_view text);

// `text` as one shell word: as it is when every character is safe
// (letters, digits, non-ASCII text but a no-break space, and
// _ - . , / + = : @ %), else in
// single quotes ('Red Giants', with ' as '\''), or as $'...' when it holds a
// control character or a bidirectional mark (as above), each of their bytes
// escaped as \xhh ($'Evil\xe2\x80\xaeEmpire'), which bash reads back to the
// same bytes in every locale. The empty text is ''.
std::string ShellWord(std::string_view text);

// The command that lists the race `name` (UTF-8, as shown) of the history
// at `path` (empty: the form's default) in the form `form` ("dbf"), to be
// pasted into a shell:
//   annals /Fdbf /It/ 'Red Giants'
// annals matches the typed name byte for byte unless ANNALS_CODEPAGE names
// a page, into which it then encodes it. A name stored in another page than
// UTF-8 is therefore typed with `codepage` (its page, "CP437") set:
//   ANNALS_CODEPAGE=cp437 annals /Fdbf /It/ 'Red Giants'
std::string AnnalsCommand(std::string_view form, std::string_view path,
                          std::string_view name, std::string_view codepage);

}  // namespace annals

#endif  // COMMON_MESSAGE_TEXT_H_
