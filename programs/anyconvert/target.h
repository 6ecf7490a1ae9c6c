#ifndef ANYCONVERT_TARGET_H_
#define ANYCONVERT_TARGET_H_

// The target of annconvert and the form it is written in: the form asked
// with -t, else the form of a target that exists, else the form its name
// says:
//   "-" (standard output)            text turn reports
//   a folder, or a name ending in a  the history tables in it
//   separator
//   races.dbf, planets.dbf,          the history tables of its folder
//   shiptypes.dbf, shiptype.dbf
//   gv.his                           a GalaxyView history file
//   any other NAME.his               a Communicator history file
//   NAME.txt                         text turn reports
// (names in any letter case). An existing file tells its form by its
// content where it holds a history of a form annconvert writes.

#include <string>
#include <string_view>

#include "history/forms.h"

namespace annals {

inline constexpr HistoryForm kTargetForms[] = {
    HistoryForm::kGch, HistoryForm::kGvh, HistoryForm::kDbf, HistoryForm::kTxt};

struct ConvertTarget {
  HistoryForm form = HistoryForm::kTxt;
  // The path for the form's writer: empty for standard output; for the
  // tables, the folder ending with its separator.
  std::string path;
  // The tables' folder does not exist and is to be made.
  bool new_folder = false;
};

// The target `output` (-o; "-" for standard output) in the form of the
// word `forced` (-t; empty for none). Usage errors (UsageError): a word
// that names no form written ("unknown target form "bin" (gch, gvh, dbf or
// txt)"), a binary form to standard output, a target whose form cannot be
// told ("cannot tell the form of target "out" (give -t gch, gvh, dbf or
// txt)"), and the tables asked for a file.
ConvertTarget ChooseTarget(std::string_view output, std::string_view forced);

// The target's form from its name alone, as the table above says; false
// when the name tells none.
bool FormFromName(std::string_view output, HistoryForm* form);

}  // namespace annals

#endif  // ANYCONVERT_TARGET_H_
