/*
 * Turns raw text into bytes that an XML document can hold, in content or in a quoted attribute
 * value. Both public functions walk the text in the same steps, one valid character or one stray
 * byte at a time. The count from XmlTextLength is therefore the number of characters a parser gets
 * back from the output of AppendXmlText.
 */
#include "chart/xml_text.h"

#include <cstdint>

#include "common/numbers.h"

namespace annals {
namespace {

// The length of the valid UTF-8 sequence at the start of `text` that XML
// may hold, or 0. Overlong forms, surrogates, U+FFFE, U+FFFF and values
// beyond U+10FFFF are not valid.
size_t Utf8Length(std::string_view text) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  // The text must not be empty, as its first byte is read unchecked.
  unsigned char lead = byte(0);
  size_t length;
  uint32_t code;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: C3 A9 starts with code 3 and gives 3 * 64 + 0x29 =
    // 0xE9.
    code = (code << 6) | (byte(i) & 0x3F);
  }
  if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) ||
      code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE ||
      code == 0xFFFF) {
    return 0;
  }
  return length;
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
    if (c < 0x20 || c == 0x7F) {
      // XML 1.0 bars most control characters even as references, so a visible symbol stands in: a
      // line feed (10) becomes character 9226, which is 0x240A.
      AppendReference(out, c == 0x7F ? 0x2421 : 0x2400 + c);
      ++i;
      continue;
    }
    size_t length = Utf8Length(text.substr(i));
    if (length == 0) {
      // A stray byte is written as the code point of the same number, so E9 alone gives character
      // 233. Only one byte is used up, as the next may start a valid sequence.
      AppendReference(out, c);
      ++i;
      continue;
    }
    out.append(text.substr(i, length));
    i += length;
  }
}

// Escapes do not add to the count: an ampersand is one here, though five bytes are written for it.
size_t XmlTextLength(std::string_view text) {
  size_t count = 0;
  size_t i = 0;
  while (i < text.size()) {
    size_t length = Utf8Length(text.substr(i));
    i += length == 0 ? 1 : length;
    ++count;
  }
  return count;
}

}  // namespace annals
