/*
 * Decides what annconvert writes and where. ChooseTarget takes the form from -t, else from a
 * folder or file that exists, else from the name through FormFromName, then checks it against
 * standard output and turns it into the path the writer needs. TablesTarget handles the tables,
 * whose target is a folder and not a file.
 */
#include "anyconvert/target.h"

#include <algorithm>

#include "common/ascii.h"
#include "common/path.h"
#include "common/program.h"
#include "dbase/history_tables.h"
#include "history/detect_form.h"

namespace annals {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\' || c == ':'; }

// "gch, gvh, dbf or txt".
std::string TargetFormWords() {
  std::string words;
  for (size_t i = 0; i < std::size(kTargetForms); ++i) {
    // Four forms give a comma before the second and third and " or " before the last.
    if (i > 0) words += i + 1 == std::size(kTargetForms) ? " or " : ", ";
    words += HistoryFormWord(kTargetForms[i]);
  }
  return words;
}

bool IsTargetForm(HistoryForm form) {
  return std::find(std::begin(kTargetForms), std::end(kTargetForms), form) !=
         std::end(kTargetForms);
}

// The name after the last separator.
std::string_view BaseName(std::string_view path) {
  // A path that ends in a separator has an empty name, which FormFromName reads as a folder.
  const size_t slash = path.find_last_of("/\\:");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool IsTableName(std::string_view name) {
  for (std::string_view table :
       {HistoryTables::kRaceTableName, HistoryTables::kPlanetTableName,
        HistoryTables::kShipTypeTableNames[0],
        HistoryTables::kShipTypeTableNames[1]}) {
    if (EqualsIgnoringCase(name, table)) return true;
  }
  return false;
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view end) {
  // The length is tested first: on a shorter text the subtraction would wrap round and substr
  // would throw.
  return text.size() >= end.size() &&
         EqualsIgnoringCase(text.substr(text.size() - end.size()), end);
}

HostKind KindOf(std::string_view output) {
  return KindOfHostPath(HostPathForWriting(output));
}

// The tables' target for `output`: a table's name stands for its folder,
// anything else is the folder itself.
ConvertTarget TablesTarget(std::string_view output) {
  ConvertTarget target;
  target.form = HistoryForm::kDbf;
  if (IsTableName(BaseName(output))) {
    // new_folder stays false here, so ToTables makes no folder for a target named by its table.
    target.path = SplitPath(output).directory;
    return target;
  }
  const HostKind kind = KindOf(output);
  if (kind == HostKind::kFile || kind == HostKind::kOther) {
    UsageError("target \"" + std::string(output) +
               "\" is a file; history tables go to a folder");
  }
  target.path = std::string(output);
  // back() needs a text that is not empty; ParseOptions refuses an empty -o.
  if (!IsSeparator(target.path.back())) target.path += '/';
  target.new_folder = kind == HostKind::kMissing;
  return target;
}

// The form of an existing file's content, when it is one written here.
bool FormFromContent(std::string_view output, HistoryForm* form) {
  if (KindOf(output) != HostKind::kFile) return false;
  HistorySourcePath found;
  std::string why;
  if (!DetectHistoryForm(output, &found, &why, /*take_mail=*/false)) {
    return false;
  }
  // A form that can be read but not written counts as no answer, and ChooseTarget then tries the
  // name.
  if (!IsTargetForm(found.form)) return false;
  *form = found.form;
  return true;
}

}  // namespace

bool FormFromName(std::string_view output, HistoryForm* form) {
  if (output.empty()) return false;
  if (output == "-") {
    *form = HistoryForm::kTxt;
    return true;
  }
  const std::string_view base = BaseName(output);
  // The order matters: gv.his also ends in .his and must be taken as a GalaxyView file before the
  // Communicator test. A bare ".his" or ".txt" tells no form, since something must stand before
  // the ending.
  if (base.empty() || IsTableName(base)) {
    *form = HistoryForm::kDbf;
  } else if (EqualsIgnoringCase(base, GvhHistory::kDefaultFileName)) {
    *form = HistoryForm::kGvh;
  } else if (EndsWithIgnoringCase(base, GchHistory::kDefaultExtension) &&
             base.size() > GchHistory::kDefaultExtension.size()) {
    *form = HistoryForm::kGch;
  } else if (EndsWithIgnoringCase(base, ".txt") && base.size() > 4) {
    *form = HistoryForm::kTxt;
  } else {
    return false;
  }
  return true;
}

ConvertTarget ChooseTarget(std::string_view output, std::string_view forced) {
  HistoryForm form = HistoryForm::kTxt;
  if (!forced.empty()) {
    // bin is a known form word but not one written here, so it fails the second test.
    if (!ParseHistoryForm(forced, &form) || !IsTargetForm(form)) {
      UsageError("unknown target form \"" + std::string(forced) + "\" (" +
                 TargetFormWords() + ")");
    }
  } else if (output != "-" && KindOf(output) == HostKind::kFolder) {
    form = HistoryForm::kDbf;
  } else if (!FormFromContent(output, &form) && !FormFromName(output, &form)) {
    UsageError("cannot tell the form of target \"" + std::string(output) +
               "\" (give -t " + TargetFormWords() + ")");
  }
  // Reached with "-" also when only -t was given, as -o defaults to "-"; so -t gch alone is
  // refused here.
  if (output == "-") {
    if (form != HistoryForm::kTxt) {
      UsageError(std::string(Facts(form).name) +
                 " cannot go to standard output (give -o FILE)");
    }
    return ConvertTarget{form, "", false};
  }
  if (form == HistoryForm::kDbf) return TablesTarget(output);
  return ConvertTarget{form, std::string(output), false};
}

}  // namespace annals
