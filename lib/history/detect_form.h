#ifndef HISTORY_DETECT_FORM_H_
#define HISTORY_DETECT_FORM_H_

// Which of the five forms a history source is, told from its content, for
// the programs that take any form (the summary, the exporter, the atlas).
//
// A folder (a path naming a directory, with or without its last
// separator) holds the three tables ("races.dbf") or a binary history
// ("races.bin"); a folder holding both is ambiguous. A folder holding
// neither, but a Communicator file ("gcomm.his") or a GalaxyView file
// ("gv.his"), stands for that file. A file is told by its first bytes: the
// Communicator file's header (DE DA AD 1B), the GalaxyView file's header
// ("[GV+ History file]" after its length byte), a dBase table (its
// folder's tables, when the file is one of the three), a file of the binary
// history (its folder), mail (a saved message or an mbox, by its first
// lines: mail/mail_box.h) holding text reports, or text holding a report
// title line ("... Report for Galaxy PLUS ...") or a "Status of Players"
// table in its first 64 KiB. A folder holding none of the forms but the
// folders of a Maildir (cur/, new/, tmp/) is mail holding text reports.
// DOS-style paths and the case-blind lookup work as everywhere.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/codepage.h"
#include "history/history_source.h"
#include "mail/mail_box.h"

namespace annals {

struct HistorySourcePath {
  HistoryForm form = HistoryForm::kGch;
  // The path to hand to ReadHistory: a folder ends with its separator.
  std::string path;
  // What is read, for people: "game/gcomm.his", or "tables/races.dbf,
  // planets.dbf, shiptypes.dbf" (the tables as the folder spells them:
  // "DOS/RACES.DBF, PLANETS.DBF, SHIPTYPE.DBF"; "tables/races.dbf,
  // planets.dbf, no ship table" where the folder has none).
  std::string files;
  // For text reports: the mail they are in, if any.
  MailBox mail = MailBox::kNone;
  // For the tables: the ship table that the folder held when the source
  // was found, by its name there ("SHIPTYPE.DBF"), or "" when it held
  // none; nothing where it was not looked for (it is then looked for
  // where needed).
  std::optional<std::string> ship_table = std::nullopt;
};

// The form of a form word ("gch", "gvh", "dbf", "bin", "txt", any case);
// false for any other word.
bool ParseHistoryForm(std::string_view word, HistoryForm* form);

// Finds the form of `source` from its content. False, with `*why` set to
// a reason for people ("no such file or folder", "a folder holding neither
// history tables nor a binary history", "not a history of any form"), when
// it cannot be told. Without `take_mail`, mail is not looked for: the
// lister, which reads no mail, tells a source as it always did.
bool DetectHistoryForm(std::string_view source, HistorySourcePath* found,
                       std::string* why, bool take_mail = true);

// The path and files of `source` read as the form given (--form): a
// folder gets its separator for the tables and the binary history, and
// stands for its "gcomm.his" or "gv.his" for the two history files; text
// reports are read from the mail `source` is, if it is mail.
HistorySourcePath SourceOfForm(HistoryForm form, std::string_view source);

// Whether the content of `source`, given with --form as `forced` (its
// SourceOfForm), fits that form: a file whose header is that of the
// Communicator or the GalaxyView file is read as that form only; a
// history file to read begins with its own header (a file shorter than
// the header may hold a part of it: its reader then says where it ends);
// a folder read as tables or as a binary history holds no other form
// alone. What is missing is left to the reader to say. False with `*why`
// set ("not a GalaxyView history file (looks like a Communicator history
// file)").
bool FitsForcedForm(std::string_view source, const HistorySourcePath& forced,
                    std::string* why);

// What one source holds: its form's facts, but a folder of tables without
// a ship table (HistoryTables::FindShipTypeTable, or as found with the
// source: ship_table) holds no ship types.
struct SourceContents {
  bool names;       // the game's and the player's names
  bool planets;     // planet records
  bool ship_types;  // ship type records
};
SourceContents ContentsOf(const HistorySourcePath& source);

// Every file a run reads for `source`, as the user's paths: the file
// itself; the messages of a Maildir; the folder's four binary history
// files; or the folder's tables
// (the ship table where there is one) and the race table's code page mark
// ("races.cpg").
std::vector<std::string> SourceFiles(const HistorySourcePath& source);

// What chooses how the names of `source` are read (NameDecoder::Choose):
// `option`, the value of --codepage if given; ANNALS_CODEPAGE; and for the
// tables the language byte of races.dbf.
CodePageRequest NameRequest(const HistorySourcePath& source,
                            const std::optional<std::string>& option);

}  // namespace annals

#endif  // HISTORY_DETECT_FORM_H_
