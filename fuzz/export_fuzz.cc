// anninfo and annexport on any bytes of any form. Byte 0 chooses the form
// (gch, gvh, dbf, bin, txt); the rest is the file, or for the folder forms
// the files split at FF FE (races.dbf, planets.dbf, shiptypes.dbf; or
// races.bin, names.txt, planets.bin, shiptype.bin; a missing part is an
// empty file). Checked:
//   - every run ends with exit code 0 or 1, and the summary, the JSON
//     summary and every format of the export agree on which;
//   - the summary's --json is one JSON value; every JSON line is one;
//   - the CSV files parse (RFC 4180) to the column count of their header
//     in every row, the TSV files too, and CSV, TSV, JSON Lines and the
//     database hold the same number of rows of each table;
//   - a failed run leaves the old targets as they were and nothing else.

#include <sqlite3.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "common/program.h"
#include "export/annexport.h"
#include "fuzz/fuzz_util.h"
#include "info/anninfo.h"

using annals::fuzz::Require;
using annals::fuzz::RunTool;
using annals::fuzz::ToolOutcome;

namespace {

constexpr std::string_view kOld = "old target";

// anninfo and annexport as the programs' frame runs them, their messages to
// standard error.
int Info(std::span<const std::string> args, annals::OutStream& out) {
  annals::StringOutStream err;
  int code = annals::RunTool(annals::kAnninfo, args, out, err);
  if (!err.Text().empty()) annals::SayOnStandardError(err.Text());
  return code;
}

int Export(std::span<const std::string> args, annals::OutStream& out) {
  annals::StringOutStream err;
  int code = annals::RunTool(annals::kAnnexport, args, out, err);
  if (!err.Text().empty()) annals::SayOnStandardError(err.Text());
  return code;
}
constexpr std::array<const char*, 3> kTables = {"races", "planets",
                                                "shiptypes"};
constexpr std::array<size_t, 3> kColumns = {12, 14, 7};

std::string Slurp(const std::string& name) {
  std::ifstream in(annals::fuzz::Sandbox() + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

// The rows of an RFC 4180 text after its header, each checked to have
// `columns` fields; -1 when it does not parse so.
int64_t CsvRows(std::string_view text, size_t columns) {
  int64_t records = 0;
  size_t fields = 1;
  bool in_quotes = false, quoted = false, field_start = true;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_quotes) {
      if (c != '"') continue;
      if (i + 1 < text.size() && text[i + 1] == '"') {
        ++i;
        continue;
      }
      in_quotes = false;
      continue;
    }
    if (c == '"') {
      if (!field_start) return -1;  // a quote inside a bare field
      in_quotes = quoted = true;
      field_start = false;
    } else if (c == ',') {
      ++fields;
      field_start = true;
      quoted = false;
    } else if (c == '\n') {
      if (fields != columns) return -1;
      ++records;
      fields = 1;
      field_start = true;
      quoted = false;
    } else {
      if (quoted) return -1;  // text after a closing quote
      field_start = false;
    }
  }
  if (in_quotes || !field_start || fields != 1) return -1;  // no final LF
  return records - 1;
}

// The same for tab-separated lines (escapes keep tabs and line ends out).
int64_t TsvRows(std::string_view text, size_t columns) {
  int64_t records = 0;
  size_t fields = 1;
  for (char c : text) {
    if (c == '\t') ++fields;
    if (c == '\r') return -1;
    if (c == '\n') {
      if (fields != columns) return -1;
      ++records;
      fields = 1;
    }
  }
  if (!text.empty() && text.back() != '\n') return -1;
  return records - 1;
}

int64_t DatabaseRows(const std::string& path, const char* table) {
  sqlite3* db = nullptr;
  int64_t rows = -1;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
      SQLITE_OK) {
    std::string sql = std::string("SELECT count(*) FROM ") + table;
    sqlite3_stmt* count = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &count, nullptr) == SQLITE_OK &&
        sqlite3_step(count) == SQLITE_ROW) {
      rows = sqlite3_column_int64(count, 0);
    }
    sqlite3_finalize(count);
  }
  sqlite3_close(db);
  return rows;
}

void WriteOldTargets() {
  annals::fuzz::MakeDir("out");
  annals::fuzz::PutFile("out/races.csv", kOld);
  annals::fuzz::PutFile("out/races.tsv", kOld);
  annals::fuzz::PutFile("lines.jsonl", kOld);
  annals::fuzz::PutFile("game.sqlite", kOld);
}

// After a failure: the old targets as they were, and nothing new.
void RequireOldTargets() {
  for (const char* name :
       {"out/races.csv", "out/races.tsv", "lines.jsonl", "game.sqlite"}) {
    Require(Slurp(name) == kOld, "a failed run changed its target");
  }
  size_t files = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(annals::fuzz::Sandbox() + "/out")) {
    (void)entry;
    ++files;
  }
  Require(files == 2, "a failed run left a file");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  annals::fuzz::ResetSandbox();
  static constexpr const char* kForms[] = {"gch", "gvh", "dbf", "bin", "txt"};
  const std::string form = kForms[data[0] % 5];
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string source = "source";
  if (form == "dbf" || form == "bin") {
    const std::vector<std::string_view> names =
        form == "dbf"
            ? std::vector<std::string_view>{"races.dbf", "planets.dbf",
                                            "shiptypes.dbf"}
            : std::vector<std::string_view>{"races.bin", "names.txt",
                                            "planets.bin", "shiptype.bin"};
    std::vector<std::string_view> parts =
        annals::fuzz::SplitInput(rest, "\xFF\xFE", names.size());
    annals::fuzz::MakeDir("source");
    for (size_t i = 0; i < names.size(); ++i) {
      annals::fuzz::PutFile("source/" + std::string(names[i]),
                            i < parts.size() ? parts[i] : std::string_view());
    }
    source = "source/";
  } else {
    annals::fuzz::PutFile(source, rest);
  }
  WriteOldTargets();
  const std::vector<std::string> read = {"-q", "--form", form, source};
  auto with = [&](std::vector<std::string> args) {
    args.insert(args.end(), read.begin(), read.end());
    return args;
  };

  ToolOutcome info = RunTool(Info, with({}));
  Require(info.code == 0 || info.code == 1, "anninfo: a usage error");
  Require((info.code == 0) == !info.out.empty(),
          "anninfo: facts with a failure, or none without");
  ToolOutcome json = RunTool(Info, with({"--json"}));
  Require(json.code == info.code, "anninfo --json read otherwise");
  if (json.code == 0) {
    Require(annals::fuzz::IsOneJsonValue(json.out),
            "anninfo --json: not one JSON value");
  }

  ToolOutcome csv = RunTool(Export, with({"-o", "out/"}));
  ToolOutcome tsv = RunTool(Export, with({"-t", "tsv", "-o", "out/"}));
  ToolOutcome lines =
      RunTool(Export, with({"-t", "jsonl", "-o", "lines.jsonl"}));
  // The old target is no database of annexport's: it is kept, unless
  // --overwrite lets a run replace it.
  ToolOutcome kept =
      RunTool(Export, with({"-t", "sqlite", "-o", "game.sqlite"}));
  Require(kept.code == 1 && Slurp("game.sqlite") == kOld,
          "annexport replaced a file that is no database of its own");
  ToolOutcome database = RunTool(
      Export, with({"-t", "sqlite", "--overwrite", "-o", "game.sqlite"}));
  for (const ToolOutcome* run : {&csv, &tsv, &lines, &database}) {
    Require(run->code == info.code, "annexport read otherwise than anninfo");
    Require(run->out.empty(), "annexport wrote to standard output");
  }
  if (info.code != 0) {
    RequireOldTargets();
    return 0;
  }

  std::array<int64_t, 3> rows = {};
  for (size_t t = 0; t < kTables.size(); ++t) {
    std::string name = std::string("out/") + kTables[t];
    rows[t] = CsvRows(Slurp(name + ".csv"), kColumns[t]);
    Require(rows[t] >= 0, "a CSV file does not parse to its columns");
    Require(TsvRows(Slurp(name + ".tsv"), kColumns[t]) == rows[t],
            "the TSV file differs from the CSV file");
    Require(DatabaseRows(annals::fuzz::Sandbox() + "/game.sqlite",
                         kTables[t]) == rows[t],
            "the database differs from the CSV file");
  }
  std::string text = Slurp("lines.jsonl");
  int64_t count = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    Require(end != std::string::npos, "a JSON line without its line end");
    Require(annals::fuzz::IsOneJsonValue(
                std::string_view(text).substr(at, end - at)),
            "a JSON line that does not parse");
    ++count;
    at = end + 1;
  }
  Require(count == rows[0] + rows[1] + rows[2],
          "JSON Lines and CSV hold different numbers of rows");
  return 0;
}
