/*
 * Checks the path of each of the three tables against the file being read before any of them is
 * created, so a clash is found before the directory is changed.
 */
#include "convert/tables_target.h"

namespace annals {

void CreateTablesFrom(HistoryTables& tables, std::string_view directory_path,
                      const std::string& source, const CodePage* page) {
  const std::string sources[] = {source};
  for (std::string_view table :
       {HistoryTables::kRaceTableName, HistoryTables::kPlanetTableName,
        HistoryTables::kShipTypeTableName}) {
    RefuseSourceAsTarget(HistoryTables::TablePath(directory_path, table),
                         "Table", sources, "history file");
  }
  CreateTargetTables(tables, directory_path, page);
}

}  // namespace annals
