#ifndef CHART_XML_TEXT_H_
#define CHART_XML_TEXT_H_

// Text of the users' (race names, titles) put into an XML document. The
// text is shown as typed: the five markup characters become their entity
// references, valid UTF-8 is kept as it is, and what XML cannot hold is made
// visible instead of making the document ill-formed: a control character
// (bytes 0 to 31 and 127) becomes its control picture (U+2400 + code, U+2421
// for 127), and a byte that is not part of valid UTF-8 (names from old
// 8-bit code pages) becomes the character of that byte in ISO 8859-1.

#include <cstddef>
#include <string>
#include <string_view>

namespace annals {

// Appends `text` escaped for element content and attribute values.
void AppendXmlText(std::string& out, std::string_view text);

// The number of characters AppendXmlText shows for `text` (for layout).
size_t XmlTextLength(std::string_view text);

}  // namespace annals

#endif  // CHART_XML_TEXT_H_
