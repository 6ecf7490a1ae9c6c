/*
 * Writes an atlas page in two halves around its data, copying the template and putting the title,
 * style sheet and script where their marks stand. A caller writes the head, then the data, then
 * the tail. The halves share only the joined template: the tail finds its own start by searching
 * for the data mark again.
 */
#include "atlas/page.h"

#include <string>

namespace annals {
namespace {

// The places in the template where the parts go, in their order.
constexpr std::string_view kTitleMark = "@TITLE@";
constexpr std::string_view kStyleMark = "@STYLE@";
constexpr std::string_view kDataMark = "@DATA@";
constexpr std::string_view kScriptMark = "@SCRIPT@";

std::string Join(std::span<const std::string_view> pieces) {
  std::string text;
  for (std::string_view piece : pieces) text += piece;
  return text;
}

// The template from `from` up to `mark` (or its end); `from` moves past it.
std::string_view Upto(std::string_view page, std::string_view mark,
                      size_t& from) {
  // An empty mark asks for all that is left. A mark that is not found does the same, and later
  // calls then return nothing.
  size_t at = mark.empty() ? std::string_view::npos : page.find(mark, from);
  if (at == std::string_view::npos) at = page.size();
  std::string_view part = page.substr(from, at - from);
  from = at == page.size() ? at : at + mark.size();
  return part;
}

const std::string& Template() {
  // Joined once, at the first use, so that a mark split between two pieces is still found; views
  // into it stay valid between calls.
  static const std::string page = Join(kAtlasTemplate);
  return page;
}

void WritePieces(std::span<const std::string_view> pieces, OutStream& out) {
  for (std::string_view piece : pieces) out.Write(piece);
}

}  // namespace

void AppendHtmlText(std::string& out, std::string_view text) {
  // Bytes from 0x80 up pass unchanged, which keeps UTF-8 sequences whole.
  for (char c : text) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        // A control character has no place in a page's text: a blank.
        out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? ' ' : c;
    }
  }
}

void WritePageHead(std::string_view title, OutStream& out) {
  std::string_view page = Template();
  size_t from = 0;
  out.Write(Upto(page, kTitleMark, from));
  std::string text;
  AppendHtmlText(text, title);
  out.Write(text);
  out.Write(Upto(page, kStyleMark, from));
  WritePieces(kAtlasStyle, out);
  out.Write(Upto(page, kDataMark, from));
}

void WritePageTail(OutStream& out) {
  std::string_view page = Template();
  size_t from = page.find(kDataMark);
  from = from == std::string_view::npos ? page.size() : from + kDataMark.size();
  out.Write(Upto(page, kScriptMark, from));
  WritePieces(kAtlasScript, out);
  out.Write(Upto(page, "", from));
}

}  // namespace annals
