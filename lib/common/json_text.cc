/*
 * Appends text to a JSON document in runs: bytes that need no escape are copied in one piece, and
 * only the bytes between runs are rewritten. The second function widens text inside its own
 * string.
 */
#include "common/json_text.h"

namespace annals {

void AppendJsonString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  size_t plain = 0;  // start of the run not yet appended
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.data() + plain, i - plain);
    plain = i + 1;
    out += '\\';
    switch (c) {
      case '"':
      case '\\':
        out += static_cast<char>(c);
        break;
      case '\n':
        out += 'n';
        break;
      case '\r':
        out += 'r';
        break;
      case '\t':
        out += 't';
        break;
      case '\b':
        out += 'b';
        break;
      case '\f':
        out += 'f';
        break;
      default:
        // A control character without a short form: 0x1B adds u00, 1 and b after the backslash
        // already written.
        out += "u00";
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
  }
  out.append(text.data() + plain, text.size() - plain);
  out += '"';
}

void MakeJsonScriptSafe(std::string& json, size_t from) {
  // In place from the end: only the text from `from` on is touched.
  size_t count = 0;
  for (size_t i = from; i < json.size(); ++i) count += json[i] == '<';
  if (count == 0) return;
  size_t read = json.size();
  json.resize(json.size() + 5 * count);
  size_t write = json.size();
  // write leads read by five bytes for each "<" still to come, so no unread byte is overwritten.
  while (read > from) {
    char c = json[--read];
    if (c == '<') {
      write -= 6;
      json.replace(write, 6, "\\u003c");
    } else {
      json[--write] = c;
    }
  }
}

}  // namespace annals
