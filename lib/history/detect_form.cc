/*
 * Tells which history form a path holds and turns it into the path, file list and mail kind that a
 * reader needs. DetectHistoryForm hands a folder to DetectFolder, which goes by file names, and a
 * file to DetectFile, which tries headers, then names, then mail, then report lines. SourceOfForm
 * builds the same result for a form the user forces, without judging the content; FitsForcedForm
 * judges it afterwards. ContentsOf and SourceFiles work from that result, and a ship table
 * recorded in it spares them a second look at the folder. Paths go through HostPathForReading
 * before the disk is touched, while results keep the user's spelling of the folder.
 */
#include "history/detect_form.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>

#include "binary/bin_history.h"
#include "comm/gch_history.h"
#include "common/path.h"
#include "dbase/dbf_table.h"
#include "dbase/history_tables.h"
#include "view/gvh_history.h"

namespace annals {
namespace {

// The files each folder form holds; the first is the one that tells it.
constexpr std::span<const std::string_view> kTableFiles =
    Facts(HistoryForm::kDbf).folder_files;
constexpr std::span<const std::string_view> kBinFiles =
    Facts(HistoryForm::kBin).folder_files;
// What the list of the tables read says in place of a missing ship table.
constexpr std::string_view kNoShipTable = "no ship table";
// The files a folder stands for ("gcomm.his", "gv.his").
std::string GchFile() {
  return std::string(Facts(HistoryForm::kGch).default_file);
}
std::string GvhFile() {
  return std::string(Facts(HistoryForm::kGvh).default_file);
}

// Only the first kGchMagicSize bytes of the header are compared, so the bytes after them may
// differ from file to file.
constexpr const uint8_t* kGchMagic = GchHistory::kHeader;
constexpr size_t kGchMagicSize = GchHistory::kMagicSize;
// How much of a file is searched for mail and report lines. A title line that starts beyond it is
// not seen.
constexpr size_t kTextProbe = 64 * 1024;

// The colon counts, so AsFolder leaves "a:" as it is instead of making "a:/" of it.
bool IsSeparator(char c) { return c == '/' || c == '\\' || c == ':'; }

// `source` as a folder path, ending with a separator.
std::string AsFolder(std::string_view source) {
  std::string folder(source);
  // An empty path stays empty: a slash added to it would name the root folder instead of the
  // current one.
  if (!folder.empty() && !IsSeparator(folder.back())) folder += '/';
  return folder;
}

// The name may differ in case from the one on disk, since HostPathForReading looks it up; a folder
// of that name does not count.
bool HasFile(const std::string& folder, std::string_view name) {
  return KindOfHostPath(HostPathForReading(folder + std::string(name))) ==
         HostKind::kFile;
}

std::string FileList(const std::string& folder,
                     std::initializer_list<std::string_view> names) {
  // The folder is written once, before the first name only: "tables/" with two names gives
  // "tables/races.dbf, planets.dbf".
  std::string text = folder;
  bool first = true;
  for (std::string_view name : names) {
    if (!first) text += ", ";
    text += name;
    first = false;
  }
  return text;
}

// `name` as `folder` spells it ("RACES.DBF"); as given where it is missing.
std::string SpelledIn(const std::string& folder, std::string_view name) {
  const std::string_view names[] = {name};
  std::optional<FoundEntry> found = FindEntryForReading(folder, names);
  return found ? found->entry : std::string(name);
}

// The tables that are read, by the names the folder holds them under: the
// ship table only where there is one.
HistorySourcePath TablesIn(const std::string& folder) {
  // Must live until the return below, because the list handed to FileList holds a view into its
  // entry.
  std::optional<FoundEntry> ship_types =
      HistoryTables::FindShipTypeTable(folder);
  const std::string races = SpelledIn(folder, HistoryTables::kRaceTableName);
  const std::string planets =
      SpelledIn(folder, HistoryTables::kPlanetTableName);
  // The last member is set even when no ship table was found: "" records that the folder was
  // looked at, which ShipTableOf keeps apart from an unset value.
  return {HistoryForm::kDbf, folder,
          FileList(folder, {races, planets,
                            ship_types ? std::string_view(ship_types->entry)
                                       : kNoShipTable}),
          MailBox::kNone, ship_types ? ship_types->entry : std::string()};
}

// The ship table of the tables `source`: as found with it, else looked
// for now.
std::optional<std::string> ShipTableOf(const HistorySourcePath& source) {
  // Three states: a name is the table found, "" means it was looked for and is not there, and
  // unset means nobody has looked. Only the last leads to a search, so a source that was detected
  // keeps its answer when the folder changes later.
  if (source.ship_table) {
    if (source.ship_table->empty()) return std::nullopt;
    return source.ship_table;
  }
  std::optional<FoundEntry> found =
      HistoryTables::FindShipTypeTable(source.path);
  if (!found) return std::nullopt;
  return found->entry;
}

HistorySourcePath MaildirIn(const std::string& folder) {
  return {HistoryForm::kTxt, folder, folder, MailBox::kMaildir};
}

HistorySourcePath BinIn(const std::string& folder) {
  return {HistoryForm::kBin, folder,
          FileList(folder,
                   {kBinFiles[0], kBinFiles[1], kBinFiles[2], kBinFiles[3]})};
}

char Lower(char c) {
  // Only the ASCII capitals are changed, whatever the locale: 'R' (82) becomes 'r' (114).
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// Up to `size` bytes from the start of the file; empty when it cannot be
// read.
std::string Head(const std::string& host_path, size_t size) {
  std::string bytes;
  int fd = ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  bytes.resize(size);
  size_t got = 0;
  // One read may return fewer bytes than asked for, so it is repeated until the buffer is full,
  // the file ends or a read fails. What was read before a failure is kept.
  while (got < size) {
    ssize_t n = ::read(fd, bytes.data() + got, size - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  // Cuts off the unread rest of the buffer, which resize filled with zero bytes; callers take the
  // size as the number of bytes the file gave.
  bytes.resize(got);
  return bytes;
}

bool LooksLikeReports(std::string_view text) {
  // Both searches heed case, and the first needs the spaces around the phrase, so a race name must
  // stand before it and a game name after it on the title line.
  return text.find(" Report for Galaxy PLUS ") != std::string_view::npos ||
         text.find("Status of Players") != std::string_view::npos;
}

bool DetectFolder(const std::string& folder, HistorySourcePath* found,
                  std::string* why, bool take_mail) {
  // The first file of each form decides, by its presence alone: an empty "races.bin" is enough.
  // The other files are not looked for here, so that their absence is left to the reader.
  bool tables = HasFile(folder, kTableFiles[0]);
  bool bin = HasFile(folder, kBinFiles[0]);
  if (tables && bin) {
    *why =
        "a folder holding both history tables and a binary history; "
        "say which with --form dbf or --form bin";
    return false;
  }
  if (tables) {
    *found = TablesIn(folder);
    return true;
  }
  if (bin) {
    *found = BinIn(folder);
    return true;
  }
  // Reached only without tables or a binary history. The first of the two files that exists
  // settles the matter, even if its content is then refused, and its own bytes give the form: the
  // name does not.
  for (const std::string& name : {GchFile(), GvhFile()}) {
    if (HasFile(folder, name)) {
      return DetectHistoryForm(folder + std::string(name), found, why,
                               take_mail);
    }
  }
  // Mail comes last, so a folder that has the three Maildir folders beside a history is taken as
  // the history.
  if (take_mail && IsMaildir(HostPathForReading(folder))) {
    *found = MaildirIn(folder);
    return true;
  }
  *why = "a folder holding no history (no " + std::string(kTableFiles[0]) +
         ", " + std::string(kBinFiles[0]) + ", " + GchFile() + " or " +
         GvhFile() + ")";
  return false;
}

bool DetectFile(std::string_view source, const std::string& host_path,
                HistorySourcePath* found, std::string* why, bool take_mail) {
  std::string head = Head(host_path, kTextProbe);
  // The size is checked first because memcmp would otherwise read past the end of a short file's
  // bytes.
  if (head.size() >= kGchMagicSize &&
      std::memcmp(head.data(), kGchMagic, kGchMagicSize) == 0) {
    *found = {HistoryForm::kGch, std::string(source), std::string(source)};
    return true;
  }
  // The text follows a byte holding its length: 18 characters, so the first byte must be 0x12 and
  // at least 19 bytes are needed. The cast to unsigned char keeps bytes from 0x80 up from turning
  // negative.
  if (head.size() >= 1 + kGvhHeaderText.size() &&
      static_cast<size_t>(static_cast<unsigned char>(head[0])) ==
          kGvhHeaderText.size() &&
      std::string_view(head).substr(1, kGvhHeaderText.size()) ==
          kGvhHeaderText) {
    *found = {HistoryForm::kGvh, std::string(source), std::string(source)};
    return true;
  }
  // From here the name decides and the bytes do not, so an empty "planets.dbf" still stands for
  // its folder's tables. The headers were tried before, so a history file that bears such a name
  // is still known by its content.
  PathParts parts = SplitPath(source);
  std::string file_name = parts.name + parts.extension;
  for (std::string_view name : kTableFiles) {
    if (SameIgnoringCase(file_name, name)) {
      *found = TablesIn(parts.directory);
      return true;
    }
  }
  for (std::string_view name : kBinFiles) {
    if (SameIgnoringCase(file_name, name)) {
      *found = BinIn(parts.directory);
      return true;
    }
  }
  // Must come before the search for report lines: a saved message with a report in it would match
  // there too and lose its mail kind. The mail is not checked for reports here.
  if (MailBox box = MailBoxOfHead(head); take_mail && box != MailBox::kNone) {
    *found = {HistoryForm::kTxt, std::string(source), std::string(source), box};
    return true;
  }
  if (LooksLikeReports(head)) {
    *found = {HistoryForm::kTxt, std::string(source), std::string(source)};
    return true;
  }
  *why = head.empty() ? "an empty file, not a history"
                      : "not a history of any form (no Communicator or "
                        "GalaxyView header, no report title line); say "
                        "which with --form";
  return false;
}

// The form a file's first bytes show by its header alone, if any.
std::optional<HistoryForm> HeaderForm(std::string_view head) {
  // The same two header tests as in DetectFile, but without the guesses by name or text, since a
  // forced form may be overruled only by a sure sign.
  if (head.size() >= kGchMagicSize &&
      std::memcmp(head.data(), kGchMagic, kGchMagicSize) == 0) {
    return HistoryForm::kGch;
  }
  if (head.size() >= 1 + kGvhHeaderText.size() &&
      static_cast<size_t>(static_cast<unsigned char>(head[0])) ==
          kGvhHeaderText.size() &&
      head.substr(1, kGvhHeaderText.size()) == kGvhHeaderText) {
    return HistoryForm::kGvh;
  }
  return std::nullopt;
}

// Whether `head`, all of a file or its start, agrees with the header of
// the history file `form` (gch or gvh) as far as it goes.
bool BeginsLikeHeader(HistoryForm form, std::string_view head) {
  // Builds the full header, then compares only the length both have. A file of the two bytes DE DA
  // agrees with the Communicator header, and so does an empty one.
  std::string header;
  if (form == HistoryForm::kGch) {
    header.assign(reinterpret_cast<const char*>(kGchMagic), kGchMagicSize);
  } else {
    header = static_cast<char>(kGvhHeaderText.size());
    header += kGvhHeaderText;
  }
  size_t n = std::min(head.size(), header.size());
  return head.substr(0, n) == std::string_view(header).substr(0, n);
}

std::string NotOfForm(HistoryForm form, std::string_view source,
                      std::string_view what) {
  std::string text = std::string(source) + ": not ";
  text += form == HistoryForm::kDbf ? "a folder of dBase history tables"
                                    : Facts(form).name;
  return text + " (" + std::string(what) + ")";
}

std::string LooksLike(HistoryForm form) {
  return "looks like " + std::string(Facts(form).name);
}

}  // namespace

// Returns true for whatever the reader can explain better itself, such as a missing file, and
// false only when the content shows something else. `forced` must be SourceOfForm of the same form
// and source, as its path and mail are relied on here.
bool FitsForcedForm(std::string_view source, const HistorySourcePath& forced,
                    std::string* why) {
  const HistoryForm form = forced.form;
  // The file named, by its header: a history file is nothing else.
  std::string host_source = HostPathForReading(source);
  // Looks at the path as the user gave it, since forced.path may already be the folder around it:
  // "game.his" forced to dbf has its directory as path, and its header would go unseen.
  if (KindOfHostPath(host_source) == HostKind::kFile) {
    std::optional<HistoryForm> shown =
        HeaderForm(Head(host_source, kGvhHeaderSize));
    if (shown && *shown != form) {
      *why = NotOfForm(form, source, LooksLike(*shown));
      return false;
    }
  }
  std::string host_path = HostPathForReading(forced.path);
  switch (form) {
    case HistoryForm::kGch:
    case HistoryForm::kGvh: {
      // A missing file passes: it may be a name without its extension, which the reader completes,
      // or one whose absence the reader reports.
      if (KindOfHostPath(host_path) != HostKind::kFile) return true;
      if (BeginsLikeHeader(form, Head(host_path, kGvhHeaderSize))) return true;
      // The content is wrong already; detection runs only to name what it is. When that fails too,
      // the message falls back on the header that was expected, and the reason left in `unknown`
      // is dropped.
      HistorySourcePath seen;
      std::string unknown;
      *why = NotOfForm(
          form, source,
          DetectHistoryForm(forced.path, &seen, &unknown)
              ? LooksLike(seen.form)
              : std::string(form == HistoryForm::kGch
                                ? "it does not begin with the Communicator "
                                  "header"
                                : "it does not begin with the GalaxyView "
                                  "header"));
      return false;
    }
    case HistoryForm::kDbf:
    case HistoryForm::kBin: {
      if (KindOfHostPath(host_path) != HostKind::kFolder) return true;
      HistorySourcePath seen;
      std::string unknown;
      // A folder with both tables and a binary history makes DetectFolder fail, and so passes: the
      // forced form is what settles that case. A folder with no history passes as well, for the
      // reader to report.
      if (DetectFolder(AsFolder(forced.path), &seen, &unknown, true) &&
          seen.form != form) {
        *why =
            NotOfForm(form, source,
                      "a folder holding " + std::string(Facts(seen.form).name));
        return false;
      }
      return true;
    }
    case HistoryForm::kTxt:
      // SourceOfForm sets a mail kind for a folder only when it is a Maildir; other folders cannot
      // be read as text.
      if (KindOfHostPath(host_path) == HostKind::kFolder &&
          forced.mail == MailBox::kNone) {
        HistorySourcePath seen;
        std::string unknown;
        *why = NotOfForm(
            form, source,
            DetectFolder(AsFolder(forced.path), &seen, &unknown, true)
                ? "a folder holding " + std::string(Facts(seen.form).name)
                : std::string("a folder"));
        return false;
      }
      break;
  }
  return true;
}

bool ParseHistoryForm(std::string_view word, HistoryForm* form) {
  // A word that matches none leaves `*form` untouched.
  for (HistoryForm f : {HistoryForm::kGch, HistoryForm::kGvh, HistoryForm::kDbf,
                        HistoryForm::kBin, HistoryForm::kTxt}) {
    if (SameIgnoringCase(word, HistoryFormWord(f))) {
      *form = f;
      return true;
    }
  }
  return false;
}

bool DetectHistoryForm(std::string_view source, HistorySourcePath* found,
                       std::string* why, bool take_mail) {
  std::string host_path = HostPathForReading(source);
  switch (KindOfHostPath(host_path)) {
    case HostKind::kFolder:
      return DetectFolder(AsFolder(source), found, why, take_mail);
    case HostKind::kFile:
      return DetectFile(source, host_path, found, why, take_mail);
    case HostKind::kOther:
      *why = "not a file or folder";
      return false;
    case HostKind::kMissing:
      break;
  }
  // A history file named without its extension, as the old programs take
  // it.
  static_assert(GchHistory::kDefaultExtension == GvhHistory::kDefaultExtension);
  // One extension serves both history files, as asserted above, so a single try is enough: "game"
  // becomes "game.his". A path ending in a separator names a folder and is not completed.
  if (SplitPath(source).extension.empty() && !source.empty() &&
      !IsSeparator(source.back())) {
    std::string with_extension =
        std::string(source) + std::string(GchHistory::kDefaultExtension);
    if (KindOfHostPath(HostPathForReading(with_extension)) == HostKind::kFile) {
      // Passes on the completed name, so that the path found is that of the file which exists; its
      // bytes still decide the form.
      return DetectFile(with_extension, HostPathForReading(with_extension),
                        found, why, take_mail);
    }
  }
  *why = "no such file or folder";
  return false;
}

HistorySourcePath SourceOfForm(HistoryForm form, std::string_view source) {
  // False for a missing path too, which is then handled like a file: for tables and binary
  // histories its directory part is used.
  bool folder = KindOfHostPath(HostPathForReading(source)) == HostKind::kFolder;
  switch (form) {
    case HistoryForm::kDbf:
      return TablesIn(folder ? AsFolder(source) : SplitPath(source).directory);
    case HistoryForm::kBin:
      return BinIn(folder ? AsFolder(source) : SplitPath(source).directory);
    case HistoryForm::kGch:
    case HistoryForm::kGvh:
      if (folder) {
        // The path is made whether or not the file is there; the reader finds out.
        std::string file = AsFolder(source) +
                           (form == HistoryForm::kGch ? GchFile() : GvhFile());
        return {form, file, file};
      }
      break;
    case HistoryForm::kTxt: {
      std::string host_path = HostPathForReading(source);
      if (folder && IsMaildir(host_path)) return MaildirIn(AsFolder(source));
      // Only a file is looked into: a pipe is read once, by its reader.
      if (KindOfHostPath(host_path) == HostKind::kFile) {
        return {form, std::string(source), std::string(source),
                MailBoxOfHead(Head(host_path, kTextProbe))};
      }
      break;
    }
  }
  // The path goes on as it was given, with no extension added and no mail.
  return {form, std::string(source), std::string(source)};
}

SourceContents ContentsOf(const HistorySourcePath& source) {
  const FormFacts& facts = Facts(source.form);
  SourceContents contents{facts.names, facts.planets, facts.ship_types};
  // Only the tables can lack ship types from one source to the next; for the other forms the facts
  // of the form stand.
  if (source.form == HistoryForm::kDbf && !ShipTableOf(source)) {
    contents.ship_types = false;
  }
  return contents;
}

std::vector<std::string> SourceFiles(const HistorySourcePath& source) {
  std::vector<std::string> files;
  auto in_folder = [&](std::span<const std::string_view> names) {
    for (std::string_view name : names) {
      // Plain joining works because a folder's path ends with its separator, as TablesIn and BinIn
      // are given it.
      files.push_back(source.path + std::string(name));
    }
  };
  switch (source.form) {
    case HistoryForm::kDbf: {
      const std::string races =
          HistoryTables::TablePath(source.path, HistoryTables::kRaceTableName);
      files.push_back(races);
      files.push_back(HistoryTables::TablePath(
          source.path, HistoryTables::kPlanetTableName));
      if (std::optional<std::string> ship_types = ShipTableOf(source)) {
        files.push_back(HistoryTables::TablePath(source.path, *ship_types));
      }
      // The mark of the names' code page (NameRequest).
      files.push_back(HistoryTables::CodePageFileName(races));
      // The mark is listed without checking that it exists.
      break;
    }
    case HistoryForm::kBin:
      in_folder(kBinFiles);
      break;
    case HistoryForm::kTxt:
      // The messages replace the list, since the Maildir folder itself is not a file that is read.
      if (source.mail == MailBox::kMaildir) return MaildirMessages(source.path);
      files.push_back(source.path);
      break;
    case HistoryForm::kGch:
    case HistoryForm::kGvh:
      files.push_back(source.path);
      break;
  }
  return files;
}

CodePageRequest NameRequest(const HistorySourcePath& source,
                            const std::optional<std::string>& option) {
  // Only gathers the candidates; which of them wins is decided by the code that takes the request.
  // The tables alone carry marks of their own.
  CodePageRequest request;
  request.option = option;
  request.variable = CodePageVariable();
  if (source.form == HistoryForm::kDbf) {
    HistoryTables::ReadCodePageMarks(source.path, request);
  }
  return request;
}

}  // namespace annals
