#ifndef EXPORT_EXISTING_DATABASE_H_
#define EXPORT_EXISTING_DATABASE_H_

// What an existing target of a database holds, looked at before a new
// database of annexport replaces it, so that nothing of the user's is lost
// without --overwrite. It may be replaced when it is empty, or when it is
// a database annexport wrote that holds nothing else:
//   - its header bears annexport's mark (database.h), or no mark at all
//     (databases written before there was one);
//   - its schema is annexport's, object for object and statement for
//     statement (a table the user made, a view, a trigger, an index, a
//     column added to a table of ours: none of them);
//   - its table game holds one row: one game.
// Anything else is kept: a file that is no SQLite database (a text or a
// history file, say), a database of another program, one in WAL mode
// (annexport never writes one) or with a journal or WAL file beside it
// (changes not yet in it), a damaged one, one locked by another program.
//
// The file is opened for reading only, SQLite by its descriptor
// (database.h), and read without a change: no journal is rolled back, no
// file made beside it.

#include <optional>
#include <string>

namespace annals {

// Why the file `name` in the folder open as `folder_fd` must not give way
// to a new database ("it holds what annexport did not write: table notes,
// view best"); nullopt when it may, or when there is no such file.
std::optional<std::string> WhyKeepDatabase(int folder_fd,
                                           const std::string& name);

}  // namespace annals

#endif  // EXPORT_EXISTING_DATABASE_H_
