# Writes OUTPUT, a C++ source defining the atlas page's template (with the
# glossary of docs/glossary.txt in place of @GLOSSARY@), style sheet and
# script, each as an array of raw string literals of at most
# 8,000 bytes (compilers warn about longer strings).
#   cmake -DWEB=<dir> -DOUTPUT=<file> -P embed.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/glossary.cmake)

function(literal var file end)
  file(READ ${file} text)
  # The help on the history's fields, from the one glossary of the suite.
  if(text MATCHES "@GLOSSARY@")
    glossary_render(html glossary)
    string(REPLACE "@GLOSSARY@" "${glossary}" text "${text}")
  endif()
  string(FIND "${text}" ")web\"" bad)
  if(NOT bad EQUAL -1)
    message(FATAL_ERROR "${file} holds the end of a raw string")
  endif()
  if(NOT end STREQUAL "")
    string(TOLOWER "${text}" lower)
    string(FIND "${lower}" "${end}" bad)
    if(NOT bad EQUAL -1)
      message(FATAL_ERROR "${file} holds \"${end}\", which ends its element")
    endif()
  endif()
  string(LENGTH "${text}" length)
  set(out "")
  set(at 0)
  while(at LESS length)
    string(SUBSTRING "${text}" ${at} 8000 piece)
    string(APPEND out "    R\"web(${piece})web\",\n")
    math(EXPR at "${at} + 8000")
  endwhile()
  set(${var} "${out}" PARENT_SCOPE)
endfunction()

literal(page ${WEB}/page.html "")
literal(style ${WEB}/atlas.css "</style")
literal(script ${WEB}/atlas.js "</script")
file(WRITE ${OUTPUT}.new
"// Made by programs/atlas/embed.cmake from programs/atlas/web/: do not edit.
#include \"atlas/page.h\"

namespace annals {
namespace {

constexpr std::string_view kTemplate[] = {
${page}};
constexpr std::string_view kStyle[] = {
${style}};
constexpr std::string_view kScript[] = {
${script}};

}  // namespace

const std::span<const std::string_view> kAtlasTemplate = kTemplate;
const std::span<const std::string_view> kAtlasStyle = kStyle;
const std::span<const std::string_view> kAtlasScript = kScript;

}  // namespace annals
")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
