#ifndef ATLAS_PAGE_H_
#define ATLAS_PAGE_H_

// The atlas page around its data: the template of atlas/web with the
// style sheet and the script put in at build time (atlas_web.cc, made by
// embed.cmake). The data comes from AtlasData between the two halves.

#include <span>
#include <string>
#include <string_view>

#include "common/out_stream.h"

namespace annals {

// The page up to the opening of the data element, with `title` (shown
// until the script sets the page's title) written as HTML text.
void WritePageHead(std::string_view title, OutStream& out);
// The rest of the page after the data.
void WritePageTail(OutStream& out);

// What the head of every page annatlas writes carries (the atlas pages'
// and the index's), within its first kGeneratorMarkWithin bytes: a file
// that does is one of ours.
inline constexpr std::string_view kGeneratorMark =
    "<meta name=\"generator\" content=\"annatlas\">";
inline constexpr size_t kGeneratorMarkWithin = 1024;

// Appends `text` as HTML text or a quoted attribute's value: "<", ">",
// "&" and '"' as references, a control character as a blank.
void AppendHtmlText(std::string& out, std::string_view text);

// The embedded files in pieces (atlas_web.cc).
extern const std::span<const std::string_view> kAtlasTemplate;
extern const std::span<const std::string_view> kAtlasStyle;
extern const std::span<const std::string_view> kAtlasScript;

}  // namespace annals

#endif  // ATLAS_PAGE_H_
