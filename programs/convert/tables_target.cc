/*
 * Checks the path of each table, and with a code page the page file beside it, against the history
 * file being read, and only then has the tables created, so a refusal comes before the first of
 * them is touched.
 */
#include "convert/tables_target.h"

namespace annals {

void CreateTablesFrom(HistoryTables& tables, std::string_view directory_path,
                      const std::string& source, const CodePage* page) {
  const std::string sources[] = {source};
  for (std::string_view table :
       {HistoryTables::kRaceTableName, HistoryTables::kPlanetTableName,
        HistoryTables::kShipTypeTableName}) {
    const std::string path = HistoryTables::TablePath(directory_path, table);
    RefuseSourceAsTarget(path, "Table", sources, "history file");
    // The code page marks written beside the tables.
    if (page != nullptr) {
      RefuseSourceAsTarget(HistoryTables::CodePageFileName(path),
                           "Code page file", sources, "history file");
    }
  }
  CreateTargetTables(tables, directory_path, page);
}

}  // namespace annals
