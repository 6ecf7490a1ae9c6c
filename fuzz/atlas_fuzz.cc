// annatlas on any bytes of the forms it takes. Byte 0 chooses the form
// (gch, gvh, dbf); the rest is the file, or for the tables the three files
// split at FF FE (races.dbf, planets.dbf, shiptypes.dbf; a missing part is
// an empty file). Checked:
//   - every run ends with exit code 0 or 1;
//   - a page holds its data as one JSON value with no "<" in it, so that
//     nothing in the history can end the element it stands in, and the
//     page ends as the template does;
//   - the same bytes give the same page to standard output and to a file;
//   - a failed run leaves the old page as it was;
//   - as a league of one game (--games), the folder holds the same page
//     and an index with no element made of the history's names, or, after
//     a failed run, is not made at all.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "atlas/annatlas.h"
#include "common/out_stream.h"
#include "common/program.h"
#include "fuzz/fuzz_util.h"

using annals::fuzz::Require;
using annals::fuzz::RunTool;
using annals::fuzz::ToolOutcome;

namespace {

constexpr std::string_view kOld = "old page";
constexpr std::string_view kDataOpen =
    "<script type=\"application/json\" id=\"atlas-data\">";

// annatlas as the programs' frame runs it, its messages to standard error.
int Atlas(std::span<const std::string> args, annals::OutStream& out) {
  annals::StringOutStream err;
  int code = annals::RunTool(annals::kAnnatlas, args, out, err);
  if (!err.Text().empty()) annals::SayOnStandardError(err.Text());
  return code;
}

std::string Slurp(const std::string& name) {
  std::ifstream in(annals::fuzz::Sandbox() + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

void CheckPage(std::string_view page) {
  size_t open = page.find(kDataOpen);
  Require(open != std::string_view::npos, "a page without its data");
  size_t from = open + kDataOpen.size();
  size_t close = page.find("</script>", from);
  Require(close != std::string_view::npos, "the data element never ends");
  std::string_view data = page.substr(from, close - from);
  Require(data.find('<') == std::string_view::npos, "a \"<\" in the data");
  Require(annals::fuzz::IsOneJsonValue(data), "the data is not one JSON value");
  Require(page.substr(close).find(kDataOpen) == std::string_view::npos,
          "the data twice");
  Require(page.ends_with("</html>\n"), "the page does not end as it should");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  annals::fuzz::ResetSandbox();
  static constexpr const char* kForms[] = {"gch", "gvh", "dbf"};
  const std::string form = kForms[data[0] % 3];
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string source = "source";
  if (form == "dbf") {
    const char* names[] = {"races.dbf", "planets.dbf", "shiptypes.dbf"};
    std::vector<std::string_view> parts =
        annals::fuzz::SplitInput(rest, "\xFF\xFE", 3);
    annals::fuzz::MakeDir("source");
    for (size_t i = 0; i < 3; ++i) {
      annals::fuzz::PutFile("source/" + std::string(names[i]),
                            i < parts.size() ? parts[i] : std::string_view());
    }
    source = "source/";
  } else {
    annals::fuzz::PutFile(source, rest);
  }
  annals::fuzz::PutFile("atlas.html", kOld);

  ToolOutcome piped = RunTool(Atlas, {"--quiet", "--form", form, source});
  Require(piped.code == 0 || piped.code == 1, "annatlas: a usage error");
  ToolOutcome file =
      RunTool(Atlas, {"--quiet", "--form", form, "-o", "atlas.html", source});
  Require(file.code == piped.code, "annatlas: the file read otherwise");
  std::string page = Slurp("atlas.html");
  if (file.code == 0) {
    CheckPage(piped.out);
    Require(page == piped.out, "the page differs from standard output");
  } else {
    Require(piped.out.empty(), "a failed run wrote a page out");
    Require(page == kOld, "a failed run changed the old page");
  }

  ToolOutcome league = RunTool(
      Atlas, {"--quiet", "--games", "--form", form, "-o", "league", source});
  Require(league.code == piped.code,
          "annatlas --games: the file read otherwise");
  const std::filesystem::path folder =
      std::filesystem::path(annals::fuzz::Sandbox()) / "league";
  if (league.code != 0) {
    Require(!std::filesystem::exists(folder), "a failed run made the folder");
    return 0;
  }
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    files.push_back(entry.path().filename().string());
  }
  Require(files.size() == 2, "not one page and the index");
  std::string index = Slurp("league/index.html");
  std::string game =
      Slurp("league/" + (files[0] == "index.html" ? files[1] : files[0]));
  Require(game == piped.out, "the league's page differs from the single one");
  Require(index.find("<li class=\"game\">") != std::string::npos &&
              index.find("<script") == std::string::npos &&
              index.ends_with("</ul>\n</main>\n</body>\n</html>\n"),
          "the index is not a page of one game");
  size_t title = index.find("<h2><a href=");
  size_t end = index.find("</bdi></a></h2>", title);
  Require(title != std::string::npos && end != std::string::npos &&
              index.find('<', index.find("<bdi>", title) + 5) == end,
          "the game's name made markup");
  return 0;
}
