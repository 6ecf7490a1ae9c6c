/*
 * Runs one table of texts through AppendXmlText and XmlTextLength, comparing the escaped text and
 * the number of characters shown.
 */
#include "chart/xml_text.h"

#include <gtest/gtest.h>

#include <string>

namespace annals {
namespace {

TEST(XmlTextTest, EscapesMarkupAndKeepsOrReplacesTheRest) {
  struct Case {
    std::string text;
    std::string xml;
    size_t length;
  };
  // The literals holding \x01 and a following b are split because a hex escape would take the b as
  // another digit. The text with a zero byte is given its length, or it would end at that byte.
  const Case cases[] = {
      {"Red Giants", "Red Giants", 10},
      {"<&>\"'", "&lt;&amp;&gt;&quot;&apos;", 5},
      {"&amp;", "&amp;amp;", 5},
      {"\xD0\x9A\xD0\xBE\xD1\x82", "\xD0\x9A\xD0\xBE\xD1\x82", 3},  // UTF-8
      {"\xF0\x9F\x9A\x80", "\xF0\x9F\x9A\x80", 1},
      {"Caf\xE9", "Caf&#233;", 4},                // a Latin-1 byte
      {"\x8A\xAE\xE2", "&#138;&#174;&#226;", 3},  // CP866, not UTF-8
      {"a\x01"
       "b\x7F",
       "a&#9217;b&#9249;", 4},  // control pictures
      {std::string("a\0b", 3), "a&#9216;b", 3},
      {"\tx\n", "&#9225;x&#9226;", 3},
      {"\xC0\xAF", "&#192;&#175;", 2},                      // overlong "/"
      {"\xED\xA0\x80", "&#237;&#160;&#128;", 3},            // a surrogate
      {"\xEF\xBF\xBE", "&#239;&#191;&#190;", 3},            // U+FFFE
      {"\xF4\x90\x80\x80", "&#244;&#144;&#128;&#128;", 4},  // > U+10FFFF
      {"\xE2\x82", "&#226;&#130;", 2},                      // cut short
  };
  for (const Case& c : cases) {
    // The bracket put in first shows that the text is appended and does not replace what the
    // string holds.
    std::string out = "[";
    AppendXmlText(out, c.text);
    EXPECT_EQ(out, "[" + c.xml) << c.text;
    EXPECT_EQ(XmlTextLength(c.text), c.length) << c.text;
  }
}

}  // namespace
}  // namespace annals
