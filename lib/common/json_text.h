#ifndef COMMON_JSON_TEXT_H_
#define COMMON_JSON_TEXT_H_

// JSON text of our own programs' output: strings quoted and escaped as
// JSON requires ('"', '\' and every control character below U+0020, the
// latter as \n, \r, \t, \b, \f or \u00XX), everything else as it is. The
// text given is UTF-8 (names decoded by their code page); bytes are not
// checked here.

#include <string>
#include <string_view>

namespace annals {

// `"text"`, escaped, appended to `out`.
void AppendJsonString(std::string& out, std::string_view text);

// Rewrites every "<" of the JSON text in `json` from `from` on as \u003c,
// so that it can stand inside an HTML <script> element ("</script>" would
// end it). Any JSON text stays valid and means the same: a "<" can only
// stand inside a string.
void MakeJsonScriptSafe(std::string& json, size_t from = 0);

}  // namespace annals

#endif  // COMMON_JSON_TEXT_H_
