/*
 * Exports one or several histories as delimited text, JSON Lines or an SQLite database. The
 * command line becomes a checked Request; from it the sources of each game are found, and the
 * targets are compared with them before they are opened. Each game is then read once, its records
 * going both to a row writer and to the collectors of its facts. Files and database are committed
 * only after the last game was read, so a return on the way leaves them uncommitted.
 */
#include "export/annexport.h"

#include <array>
#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

#include "common/fatal.h"
#include "common/host_file.h"
#include "common/new_file.h"
#include "common/path.h"
#include "common/program.h"
#include "common/progress.h"
#include "common/target_folder.h"
#include "common/tool_args.h"
#include "export/database.h"
#include "export/export_tables.h"
#include "export/sqlite_writer.h"
#include "export/text_writers.h"
#include "history/game_facts.h"
#include "history/history_summary.h"
#include "history/tool_source.h"
#include "sources/history_sources.h"
#include "sources/source_options.h"

namespace annals {
namespace {

constexpr std::string_view kProgram = "annexport";

// The defaults and the forbidden combinations told here are enforced in ParseRequest, so a change
// to one needs the other changed too.
constexpr std::string_view kHelp =
    "Usage: annexport [-t csv|tsv|jsonl|sqlite] [-o TARGET] [--table T]\n"
    "                 [--bom] [--overwrite] [--form F] [--codepage NAME]\n"
    "                 [--player NAME] [--deleted] SOURCE...\n"
    "       annexport [OPTION...] --games SOURCE...\n"
    "       annexport -t sqlite --append -o FILE SOURCE\n"
    "Writes a whole Galaxy PLUS history as tables, one row per record:\n"
    "races, planets and shiptypes.\n"
    "\n"
    "  -t csv     (default) races.csv, planets.csv and shiptypes.csv in the\n"
    "             folder -o DIR names (made when missing), or the --table\n"
    "             one to -o FILE or standard output\n"
    "  -t tsv     the same, tab-separated (.tsv)\n"
    "  -t jsonl   one JSON object a row, every table (or the --table one)\n"
    "             in one stream, to -o FILE or standard output\n"
    "  -t sqlite  one SQLite database -o FILE, with a table games of the\n"
    "             facts anninfo shows; an existing FILE is replaced only\n"
    "             when it is a database of annexport's holding one game\n"
    "             and nothing else\n"
    "  --games    each SOURCE a game of its own: every row begins with the\n"
    "             column game (its number), and the facts of each game are\n"
    "             a table games (games.csv, or rows of JSON Lines)\n"
    "  --append   add the game to the database FILE (made when missing);\n"
    "             the same game there already is replaced\n"
    "  -o TARGET  the folder, file or database written (- for standard\n"
    "             output; a folder gets the --table one's file there, as\n"
    "             races.csv); a file is replaced only after a complete run\n"
    "  --table T  only the table T: races, planets or shiptypes\n"
    "  --bom      begin each csv or tsv file with a UTF-8 byte-order mark\n"
    "  --overwrite  replace the FILE of -t sqlite whatever it holds\n"
    "  --form F   read SOURCE as form F: gch, gvh, dbf, bin or txt\n"
    "  --codepage NAME   the code page of the names (also --encoding; by\n"
    "                    default $ANNALS_CODEPAGE, a table's language byte\n"
    "                    or .cpg file, else UTF-8 where valid and CP437\n"
    "                    otherwise)\n"
    "  --player NAME     the player's race, for sources that do not name it\n"
    "  --verbose         say on standard error how the names are read\n"
    "  --deleted         read the rows of dBase tables marked deleted (left\n"
    "                    out by default, and counted on standard error)\n"
    "  -q, --quiet       no progress line on a terminal\n"
    "  --help, --version\n"
    "\n"
    "SOURCE is any form anninfo reads; its form is found from its content.\n"
    "Several SOURCEs are read as one history, turn by turn (with --games,\n"
    "each is a game of its own).\n";

enum class Format { kCsv, kTsv, kJsonl, kSqlite };

// A file target: OutFile, replaced at Commit. A write that fails ends the
// run as the target's fault, named by the frame (kAnnexport).
class FileTarget final : public ByteTarget {
 public:
  explicit FileTarget(std::string name) : name_(std::move(name)) {
    // TryCreate returns a code rather than ending the run, which leaves room for a message with
    // the target's name and the reason.
    if (int code = file_.TryCreate(name_); code != 0) {
      FailWith(
          kExitFailure,
          "Cannot write " + name_ + ": " + CreateFailureReason(name_, code),
          FaultSide::kTarget);
    }
  }
  void Write(std::string_view bytes) override {
    file_.Write(bytes.data(), bytes.size());
  }
  // Lets CommitFiles gather the files of several targets into one set.
  OutFile& File() { return file_; }

 private:
  std::string name_;
  OutFile file_;
};

// Standard output, written as it goes.
class StreamTarget final : public ByteTarget {
 public:
  explicit StreamTarget(OutStream& out) : out_(out) {}
  void Write(std::string_view bytes) override {
    out_.Write(bytes);
    // Standard output has no commit at the end, so each write is passed on at once.
    out_.Flush();
  }

 private:
  OutStream& out_;
};

bool IsFolder(std::string_view path) {
  return KindOfHostPath(HostPathForReading(path)) == HostKind::kFolder;
}

// The file name extension of a table in a folder.
std::string_view ExtensionOf(Format format) {
  switch (format) {
    case Format::kCsv:
      return ".csv";
    case Format::kTsv:
      return ".tsv";
    case Format::kJsonl:
      return ".jsonl";
    // Named instead of covered by a default, so that a compiler can warn when a new format is
    // given no extension; the return below serves this case.
    case Format::kSqlite:
      break;
  }
  return ".sqlite";
}

// A target that is a file of the sources would replace the history read.
void RefuseSourceAsTarget(const HistorySources& sources,
                          const std::string& target) {
  // The value, when there is one, is the reason the target is refused and goes into the message as
  // it is.
  if (std::optional<std::string> being_read =
          TargetBeingRead(sources.Files(), target)) {
    FailWith(kExitFailure, "Cannot write " + target + ": " + *being_read,
             FaultSide::kTarget);
  }
}

// After ParseRequest the later steps rely on this much: there is at least one source, sqlite has a
// file as its target, csv and tsv to standard output have a table chosen, and `append` and
// `overwrite` are not both set.
struct Request {
  Format format = Format::kCsv;
  // Unset and "-" both mean standard output; an empty name is refused on the command line.
  std::optional<std::string> target;
  // Unset means all the tables.
  std::optional<RecordTable> table;
  bool bom = false;
  bool overwrite = false;
  bool append = false;
  bool games = false;  // each source a game of its own
  SourceOptions options;
  std::vector<std::string> sources;
};

// Reads the command line; nullopt when it ended in an answer (help,
// version). A usage error ends the run (UsageError).
std::optional<Request> ParseRequest(std::span<const std::string> args,
                                    OutStream& out) {
  Request request;
  ToolArgs arg(args);
  // The first branch that matches takes the argument, and a repeated -t, -o or --table replaces
  // the earlier value. Help and version answer as soon as they are reached: a wrong option before
  // them still ends in a usage error, one after them is not looked at.
  while (arg.Next()) {
    std::string value;
    if (arg.IsHelp()) {
      out.Write(kHelp);
      return std::nullopt;
    } else if (arg.IsOperand()) {
      // The order is kept because with --games the text formats number the games by it, from 1.
      request.sources.push_back(arg.Arg());
    } else if (TakeSourceOption(arg, request.options)) {
    } else if (arg.Is(0, "version")) {
      WriteToolVersion(kProgram, out);
      return std::nullopt;
    } else if (arg.Is('t', "type")) {
      if (!arg.Value(&value)) {
        UsageError("-t needs a format");
      }
      if (value == "csv") {
        request.format = Format::kCsv;
      } else if (value == "tsv") {
        request.format = Format::kTsv;
      } else if (value == "jsonl") {
        request.format = Format::kJsonl;
      } else if (value == "sqlite") {
        request.format = Format::kSqlite;
      } else {
        UsageError("unknown format \"" + value +
                   "\" (csv, tsv, jsonl or sqlite)");
      }
    } else if (arg.Is('o', "output")) {
      // Refusing the empty value here lets the later code take any target that is set as a name.
      if (!arg.Value(&value) || value.empty()) {
        UsageError("-o needs a target");
      }
      request.target = value;
    } else if (arg.Is(0, "table")) {
      // Without a value until ParseRecordTable accepts the name; a refused name ends the run
      // before `table` is read.
      RecordTable table;
      if (!arg.Value(&value) || !ParseRecordTable(value, &table)) {
        UsageError("--table needs races, planets or shiptypes");
      }
      request.table = table;
    } else if (arg.Is('q', "quiet")) {
      if (arg.FlagHasValue()) {
        UsageError("--quiet takes no value");
      }
      // Takes effect at once and leaves no trace in the Request.
      QuietProgress();
    } else if (arg.Is(0, "bom")) {
      if (arg.FlagHasValue()) {
        UsageError("--bom takes no value");
      }
      request.bom = true;
    } else if (arg.Is(0, "overwrite")) {
      if (arg.FlagHasValue()) {
        UsageError("--overwrite takes no value");
      }
      request.overwrite = true;
    } else if (arg.Is(0, "append")) {
      if (arg.FlagHasValue()) {
        UsageError("--append takes no value");
      }
      request.append = true;
    } else if (arg.Is(0, "games")) {
      if (arg.FlagHasValue()) {
        UsageError("--games takes no value");
      }
      request.games = true;
    } else {
      UsageError("unknown option " + arg.Arg());
    }
  }
  // Combinations are checked only after the last argument, so the order of the options does not
  // matter: --append before -t sqlite is as good as after it.
  if (request.sources.empty()) {
    UsageError("no source given");
  }
  bool to_stdout = !request.target || *request.target == "-";
  switch (request.format) {
    case Format::kCsv:
    case Format::kTsv:
      // A delimited stream holds one table. A bare "annexport SOURCE" ends here, since csv is the
      // default and neither a target nor a table was named.
      if (!request.table && to_stdout) {
        UsageError(
            "csv and tsv write a file for each table: name a folder with "
            "-o DIR, or one table with --table");
      }
      break;
    case Format::kSqlite:
      if (to_stdout) {
        UsageError("a database is written to a file: name it with -o FILE");
      }
      break;
    // One stream can hold the rows of all tables, so no combination of target and table is
    // refused.
    case Format::kJsonl:
      break;
  }
  if (request.overwrite && request.format != Format::kSqlite) {
    UsageError(
        "--overwrite is for sqlite (the other formats replace their "
        "files)");
  }
  if (request.append && request.format != Format::kSqlite) {
    UsageError("--append is for sqlite (a database takes games added)");
  }
  if (request.append && request.overwrite) {
    UsageError(
        "--append adds to the database, --overwrite replaces it: "
        "give one");
  }
  if (request.bom && request.format != Format::kCsv &&
      request.format != Format::kTsv) {
    UsageError("--bom is for csv and tsv");
  }
  return request;
}

// The result is a mask to be tested with TableBit: the bit of the --table one, or the three lowest
// bits for all tables.
unsigned WantedTables(const Request& request) {
  if (request.table) return TableBit(*request.table);
  return 7u;
}

// A game of the run: its sources, read as one history, and how its names
// are read.
struct Game {
  // Held by pointer, so that a Game can move into a vector while its sources stay at the same
  // address.
  std::unique_ptr<HistorySources> sources;
  // Chosen once in FindGame; the reading, the rows and the facts all use this one decoder, so they
  // agree on how a name is read.
  NameDecoder names;
  const HistorySourcePath& Source() const { return sources->Shown(); }
};

// Finds the game that `operands` make; nullopt after the message. This and
// ReadGame are the one place that knows what a game's sources are.
std::optional<Game> FindGame(const Request& request,
                             std::span<const std::string> operands,
                             OutStream& err) {
  auto sources =
      std::make_unique<HistorySources>(kProgram, err, request.options);
  // The message is out by now, so callers only have to turn the nullopt into an exit code.
  if (!sources->Find(operands)) return std::nullopt;
  NameDecoder names = sources->ChooseNames();
  return Game{std::move(sources), std::move(names)};
}

// Reads the whole game into `writer` as its rows (each first with `id`,
// when given) and gives its facts, numbered `id` (0 when none); nullopt
// after the message when a source cannot be read.
std::optional<GameFacts> ReadGame(const Request& request, Game& game,
                                  std::optional<int64_t> id, RowWriter& writer,
                                  OutStream& err) {
  HistorySummary summary;
  LargestRaces largest;
  ExportSink rows(game.Source().form, game.names, writer,
                  WantedTables(request));
  rows.SetGame(id);
  // Two tees in a chain let one reading feed three sinks: the rows, and through `facts` both the
  // summary and the largest races.
  TeeSink facts(summary, largest);
  TeeSink all(rows, facts);
  // Rows may have reached `writer` before a failure, so the caller must not commit after a
  // nullopt.
  if (!game.sources->Read(ReadPlan{}, all, summary, game.names)) {
    return std::nullopt;
  }
  GiveNameHint(kProgram, err, game.names);
  // The facts are taken last because the summary and the largest races are complete only after the
  // whole read.
  return FactsOfGame(id.value_or(0), summary, largest, game.Source(),
                     game.names);
}

// The database: one file, written by SQLite beside its target, or added to.
int ExportToDatabase(const Request& request, std::vector<Game>& games,
                     OutStream& err) {
  // The target can be used without a test: ParseRequest lets no sqlite request through without
  // one.
  if (IsFolder(*request.target)) {
    FailWith(kExitFailure,
             "Cannot write " + *request.target +
                 ": a folder (name the database file)",
             FaultSide::kTarget);
  }
  // The sources of all games are compared before the database is opened, so a clash with the last
  // one is found while the file is untouched.
  for (const Game& game : games) {
    RefuseSourceAsTarget(*game.sources, *request.target);
  }
  // The order of the two tests has no effect, as ParseRequest refuses --append together with
  // --overwrite.
  SqliteWriter database(*request.target,
                        request.append      ? SqliteWriter::Mode::kAppend
                        : request.overwrite ? SqliteWriter::Mode::kOverwrite
                                            : SqliteWriter::Mode::kNew);
  if (std::optional<uint32_t> from = database.MigratedFrom()) {
    ToolMessage(err, kProgram,
                *request.target + ": brought from schema " +
                    std::to_string(*from) + " to schema " +
                    std::to_string(kSchemaVersion) +
                    " (its game is game 1 of the table games)");
  }
  for (Game& game : games) {
    // The number has to come from the database before the reading, because each row carries it;
    // the facts are known only afterwards and close the game in EndGame.
    int64_t id = database.BeginGame(game.sources->Precision());
    std::optional<GameFacts> facts = ReadGame(request, game, id, database, err);
    // Leaves without Commit, which also holds back the games of this run that were read
    // completely.
    if (!facts) return kExitFailure;
    for (const std::string& replaced : database.EndGame(*facts)) {
      ToolMessage(err, kProgram,
                  *request.target + ": " + replaced + " replaced by game " +
                      std::to_string(id) + " from " +
                      ValidUtf8(game.Source().files));
    }
  }
  // One commit for the whole run: the games are added together.
  database.Commit();
  return 0;
}

// Where each table of a text format goes (null for a table not written),
// made before the source is read, so that a target that cannot be made
// stops the run first: standard output, a file a table in a folder (made
// when missing, into `made`), or one file.
struct TextTargets {
  // Members are destroyed in reverse order of declaration, so this one has to stay above `files`.
  NewFolder made;  // outlives the files in it
  std::vector<std::unique_ptr<FileTarget>> files;
  // Indexed by the value of RecordTable. The pointers own nothing: they lead into `files` or to
  // the standard output target, and several may be the same.
  std::array<ByteTarget*, 3> tables = {};
  ByteTarget* games = nullptr;  // the delimited table games of a league
};

// A target that is a file of a game's source would replace the history.
void RefuseSourcesAsTarget(const std::vector<Game>& games,
                           const std::string& target) {
  for (const Game& game : games) RefuseSourceAsTarget(*game.sources, target);
}

constexpr std::string_view kGamesTable = "games";

void OpenTextTargets(const Request& request, const std::vector<Game>& games,
                     StreamTarget& stream, TextTargets& targets) {
  const unsigned wanted = WantedTables(request);
  // Points each wanted table at the one target and leaves the others null.
  auto all_to = [&](ByteTarget* target) {
    for (RecordTable table : kRecordTables) {
      if (wanted & TableBit(table)) {
        targets.tables[static_cast<size_t>(table)] = target;
      }
    }
  };
  // No file is made here, and Export takes the empty `files` as the sign for standard output.
  if (!request.target || *request.target == "-") return all_to(&stream);
  // Several delimited tables need a folder, even one that does not exist yet; JSON Lines and a
  // single table go on to the part below.
  if (request.format != Format::kJsonl && !request.table) {
    PrepareTargetFolder(*request.target, targets.made, kAnnexport.cannot_write,
                        "-o names the folder of the three tables");
    std::string_view extension = ExtensionOf(request.format);
    // The tables come first, in the order of kRecordTables, and the games file last. The loop that
    // opens the files tells them apart by this position: with --games the indexes 0 to 2 are
    // tables and 3 is the games file.
    std::vector<std::string> paths;
    for (RecordTable table : kRecordTables) {
      paths.push_back(InFolder(*request.target, std::string(TableName(table)) +
                                                    std::string(extension)));
    }
    if (request.games) {
      paths.push_back(InFolder(
          *request.target, std::string(kGamesTable) + std::string(extension)));
    }
    // A separate loop, so that all paths are compared before the first file is created.
    for (const std::string& path : paths) RefuseSourcesAsTarget(games, path);
    for (size_t i = 0; i < paths.size(); ++i) {
      targets.files.push_back(std::make_unique<FileTarget>(paths[i]));
      if (i < std::size(kRecordTables)) {
        targets.tables[static_cast<size_t>(kRecordTables[i])] =
            targets.files.back().get();
      } else {
        targets.games = targets.files.back().get();
      }
    }
    return;
  }
  // One table into a folder: the folder's file of that table.
  std::string path = *request.target;
  if (IsFolder(path)) {
    // Only JSON Lines can arrive here without a table, since csv and tsv without one took the
    // branch above.
    if (!request.table) {
      FailWith(kExitFailure,
               "Cannot write " + path +
                   ": a folder (every table as JSON Lines goes to "
                   "one file: name it, or one table with --table)",
               FaultSide::kTarget);
    }
    // With a folder "out", "-o out --table races" as csv gives the file races.csv in it.
    path = InFolder(path, std::string(TableName(*request.table)) +
                              std::string(ExtensionOf(request.format)));
  }
  // Compared only now, when a folder has been replaced by the name of the file really written.
  RefuseSourcesAsTarget(games, path);
  targets.files.push_back(std::make_unique<FileTarget>(path));
  // For JSON Lines of all tables, the three entries point to this same file.
  all_to(targets.files.back().get());
}

// The files put in place together, or none of them.
void CommitFiles(const std::vector<std::unique_ptr<FileTarget>>& files) {
  // Committing the files one by one could leave new tables beside old ones when a later file
  // fails.
  FileSet set;
  for (const std::unique_ptr<FileTarget>& file : files) set.Add(file->File());
  std::string failed;
  if (int code = set.TryCommit(&failed); code != 0) {
    // The set reports only a name and a code; the system's own error is kept by the file, which is
    // therefore looked up by its name. When it has none, the code chooses between the two general
    // reasons.
    int system_error = 0;
    for (const std::unique_ptr<FileTarget>& file : files) {
      if (file->File().Name() == failed) {
        system_error = file->File().SystemError();
      }
    }
    FailWith(kExitFailure,
             "Cannot write " + failed + ": " +
                 (system_error != 0          ? SystemErrorReason(system_error)
                  : code == kErrAccessDenied ? "access denied"
                                             : "a write failed"),
             FaultSide::kTarget);
  }
}

// Everything after the command line.
int Export(const Request& request, OutStream& out, OutStream& err) {
  // One game of all the sources, or with --games one a source.
  std::vector<Game> games;
  const std::span<const std::string> all = request.sources;
  // With --games each source is passed alone as a span of one, otherwise the loop runs once with
  // the whole span: three sources make three games or a single one.
  for (size_t i = 0; i < (request.games ? all.size() : 1); ++i) {
    std::optional<Game> game =
        FindGame(request, request.games ? all.subspan(i, 1) : all, err);
    // All games are found before a target is opened, so a source that cannot be found ends the run
    // with the targets untouched.
    if (!game) return kExitFailure;
    games.push_back(std::move(*game));
  }
  if (request.format == Format::kSqlite) {
    return ExportToDatabase(request, games, err);
  }

  // Declared ahead of `targets` and the writers, which keep pointers to it.
  StreamTarget stream(out);
  TextTargets targets;
  OpenTextTargets(request, games, stream, targets);
  // The rows of a league carry the game's number.
  auto id_of = [&](size_t i) {
    // The first source is game 1. Without --games there is no number at all.
    return request.games ? std::optional<int64_t>(static_cast<int64_t>(i + 1))
                         : std::nullopt;
  };
  if (request.format != Format::kJsonl) {
    DelimitedWriter writer(request.format == Format::kCsv
                               ? DelimitedWriter::Style::kCsv
                               : DelimitedWriter::Style::kTsv,
                           request.bom, RealPrecision::kDouble, targets.tables,
                           request.games, targets.games);
    for (size_t i = 0; i < games.size(); ++i) {
      // Sources of different games can differ in precision, so it is set again before the rows of
      // each game; the kDouble given above is only a start.
      writer.SetPrecision(games[i].sources->Precision());
      std::optional<GameFacts> facts =
          ReadGame(request, games[i], id_of(i), writer, err);
      if (!facts) return kExitFailure;
      // Reached without --games as well, in which case `targets.games` is null.
      writer.Game(*facts);
    }
    writer.Finish();
  } else {
    // Every table to the one target.
    ByteTarget* target = targets.files.empty()
                             ? static_cast<ByteTarget*>(&stream)
                             : targets.files.front().get();
    // The target is the only file there is, since JSON Lines never takes the folder branch of
    // OpenTextTargets, or standard output when no file was opened.
    JsonLinesWriter writer(RealPrecision::kDouble, *target, !request.table,
                           request.games);
    for (size_t i = 0; i < games.size(); ++i) {
      writer.SetPrecision(games[i].sources->Precision());
      std::optional<GameFacts> facts =
          ReadGame(request, games[i], id_of(i), writer, err);
      if (!facts) return kExitFailure;
      // The facts join the stream only when all tables do; with --table it holds the rows of that
      // table alone.
      if (request.games && !request.table) writer.Game(*facts);
    }
    writer.Finish();
  }
  // Comes after the writer's Finish, so the files are complete. For standard output the list is
  // empty and there is nothing to put in place.
  CommitFiles(targets.files);
  // The new folder is kept only once its files are in place; a failed commit does not get this
  // far.
  targets.made.Keep();
  return 0;
}

}  // namespace

// Its last text is also handed to PrepareTargetFolder, for a folder that cannot be made.
const Tool kAnnexport = {kProgram, AnnexportMain, "Cannot write "};

int AnnexportMain(std::span<const std::string> args, OutStream& out,
                  OutStream& err) {
  std::optional<Request> request = ParseRequest(args, out);
  // Help or version was answered, which counts as success.
  if (!request) return 0;
  return Export(*request, out, err);
}

}  // namespace annals
