/*
 * Walks a text one shown character at a time: markup and control bytes are replaced, whole UTF-8
 * sequences are copied, and any other byte becomes a numeric reference. AppendXmlText and
 * XmlTextLength both step by Utf8Length, which keeps the count in line with the text written.
 */
#include "chart/xml_text.h"

#include <cstdint>

#include "common/codepage.h"
#include "common/numbers.h"

namespace annals {
namespace {

// The length of the valid UTF-8 sequence at the start of `text` that XML
// may hold, or 0: U+FFFE and U+FFFF are valid UTF-8 but not XML.
size_t Utf8Length(std::string_view text) {
  char32_t code = 0;
  size_t length = Utf8SequenceLength(text, &code);
  return code == 0xFFFE || code == 0xFFFF ? 0 : length;
}

void AppendReference(std::string& out, uint32_t code) {
  out += "&#";
  AppendInteger(out, code);
  out += ';';
}

}  // namespace

void AppendXmlText(std::string& out, std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '&':
        out += "&amp;";
        ++i;
        continue;
      case '<':
        out += "&lt;";
        ++i;
        continue;
      case '>':
        out += "&gt;";
        ++i;
        continue;
      case '"':
        out += "&quot;";
        ++i;
        continue;
      case '\'':
        out += "&apos;";
        ++i;
        continue;
      default:
        break;
    }
    // Tab and line feed are replaced too: byte 9 gives 0x2409, written as &#9225;.
    if (c < 0x20 || c == 0x7F) {
      AppendReference(out, c == 0x7F ? 0x2421 : 0x2400 + c);
      ++i;
      continue;
    }
    size_t length = Utf8Length(text.substr(i));
    if (length == 0) {
      // Only this byte is used up, since a valid sequence may start at the next one.
      AppendReference(out, c);
      ++i;
      continue;
    }
    out.append(text.substr(i, length));
    i += length;
  }
}

size_t XmlTextLength(std::string_view text) {
  size_t count = 0;
  size_t i = 0;
  while (i < text.size()) {
    size_t length = Utf8Length(text.substr(i));
    // A byte outside valid UTF-8 is shown as one character; stepping by its length of 0 would
    // never end the loop.
    i += length == 0 ? 1 : length;
    ++count;
  }
  return count;
}

}  // namespace annals
