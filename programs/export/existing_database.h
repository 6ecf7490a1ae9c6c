#ifndef EXPORT_EXISTING_DATABASE_H_
#define EXPORT_EXISTING_DATABASE_H_

// What an existing target of a database holds, looked at before a new
// database of annexport replaces it, so that nothing of the user's is lost
// without --overwrite. It may be replaced when it is empty, or when it is
// a database annexport wrote that holds nothing else:
//   - its header bears annexport's mark (database.h), or no mark at all
//     (databases written before there was one);
//   - its schema is annexport's of one version, object for object and
//     statement for statement (a table the user made, a view, a trigger,
//     an index, a column added to a table of ours: none of them);
//   - it holds one game (one row of its table games, or game before the
//     league): a league is added to (--append), not replaced.
// Anything else is kept: a file that is no SQLite database (a text or a
// history file, say), a database of another program, one in WAL mode
// (annexport never writes one) or with a journal or WAL file beside it
// (changes not yet in it), a damaged one, one locked by another program.
//
// The file is opened for reading only, SQLite by its descriptor
// (database.h), and read without a change: no journal is rolled back, no
// file made beside it.

#include <cstdint>
#include <optional>
#include <string>

struct sqlite3;

namespace annals {

// Why the file `name` in the folder open as `folder_fd` must not give way
// to a new database ("it holds what annexport did not write: table notes,
// view best"); nullopt when it may, or when there is no such file.
std::optional<std::string> WhyKeepDatabase(int folder_fd,
                                           const std::string& name);

// Why the file `name` in the folder open as `folder_fd` takes no game
// added to it (--append), from its start, before SQLite opens it: it is no
// SQLite database, one of another program or of a newer annexport, one in
// WAL mode, or damaged in its header; nullopt when it may, with *version
// its schema version (0 for one written before the mark). A journal beside
// it is no reason: SQLite rolls back what it holds when it opens the file.
std::optional<std::string> WhyNotAppend(int folder_fd, const std::string& name,
                                        uint32_t* version);

// Why the open database `db` (whose header gave `version`), in a
// transaction, takes no game: its schema is not annexport's of that
// version (one of today's may hold more objects, but every one of ours,
// unchanged); one of an older schema, which is brought to today's, must be
// that schema exactly and hold one game. nullopt when it may, with
// *version the schema's version (an unmarked one's found by its schema).
std::optional<std::string> WhyNotAppendSchema(sqlite3* db, uint32_t* version);

}  // namespace annals

#endif  // EXPORT_EXISTING_DATABASE_H_
