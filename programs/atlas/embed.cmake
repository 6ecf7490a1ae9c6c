# Writes OUTPUT, a C++ source defining the atlas page's template (with the
# glossary of docs/glossary.txt in place of @GLOSSARY@), style sheet and
# script, each as an array of raw string literals of at most
# 8,000 bytes (compilers warn about longer strings).
#   cmake -DWEB=<dir> -DMODULES=<a.mjs;b.mjs;...> -DOUTPUT=<file> -P embed.cmake
# The script is the modules of MODULES (web/*.mjs but their tests), each
# after those it imports, joined into one: their imports left out, their
# exports made plain declarations of one shared scope, and a call of
# startAtlas (main.mjs) at the end.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/glossary.cmake)

function(check_text file text end)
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
endfunction()

function(literal var text)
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

function(read_checked var file end)
  file(READ ${file} text)
  check_text(${file} "${text}" "${end}")
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

# Every module of the folder is in the list, once.
file(GLOB found RELATIVE ${WEB} ${WEB}/*.mjs)
list(FILTER found EXCLUDE REGEX "_test\\.mjs$")
foreach(module IN LISTS found)
  list(FIND MODULES ${module} at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${WEB}/${module} is not in the atlas's list of modules")
  endif()
endforeach()

set(script "\"use strict\";\n(() => {\n")
set(declared "")
set(joined "")
foreach(module IN LISTS MODULES)
  set(file ${WEB}/${module})
  read_checked(text ${file} "</script")
  set(text "\n${text}")
  # Each module after the modules it imports.
  string(REGEX MATCHALL "\nimport [^;]*" imports "${text}")
  foreach(import IN LISTS imports)
    if(NOT import MATCHES "from \"\\./([a-z_]+\\.mjs)\"$")
      message(FATAL_ERROR "${file}: an import not of a module of the page")
    endif()
    set(from ${CMAKE_MATCH_1})
    if(import MATCHES "[ ,{]as ")
      message(FATAL_ERROR "${file}: a name imported under another name")
    endif()
    list(FIND joined ${from} at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${file} imports ${from}, which comes later")
    endif()
  endforeach()
  string(REGEX REPLACE "\nimport [^;]*;" "" text "${text}")
  string(REGEX REPLACE "\nexport (function|const|let|class) " "\n\\1 " text
                       "${text}")
  if(text MATCHES "\n(import|export)[ {*]")
    message(FATAL_ERROR "${file}: an import or export of a form not joined")
  endif()
  # No two modules declare a name in the shared scope.
  string(REGEX MATCHALL "\n(function|const|let|class) [A-Za-z_$][A-Za-z0-9_$]*"
         names "${text}")
  foreach(name IN LISTS names)
    string(REGEX REPLACE "^\n[a-z]+ " "" name "${name}")
    list(FIND declared ${name} at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${file} declares ${name} again")
    endif()
    list(APPEND declared ${name})
  endforeach()
  string(APPEND script "// ---- ${module}${text}")
  list(APPEND joined ${module})
endforeach()
string(APPEND script "\nstartAtlas();\n})();\n")

read_checked(page ${WEB}/page.html "")
# The help on the history's fields, from the one glossary of the suite.
glossary_render(html glossary)
string(REPLACE "@GLOSSARY@" "${glossary}" page "${page}")
read_checked(style ${WEB}/atlas.css "</style")
if(DEFINED JOINED)
  file(WRITE ${JOINED} "${script}")
endif()
literal(page "${page}")
literal(style "${style}")
literal(script "${script}")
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
