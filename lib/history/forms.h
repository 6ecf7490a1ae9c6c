#ifndef HISTORY_FORMS_H_
#define HISTORY_FORMS_H_

// The five forms a history is kept in, and everything a program asks of a
// form, one row each. A field a form lacks is delivered by its reader as
// the record's default and must not be shown as a value; which columns of
// the three tables a form lacks is said by the columns themselves
// (history/columns.h).
//
//   gch  Communicator file: game and race names, every field of every
//        record, reals at 80-bit precision.
//   gvh  GalaxyView file: races and planets; no relations (always "P"), no
//        Full, no planet numbers (-1), no Producing, Capital, Materials or
//        Colonists; no ship types; reals at single precision.
//   dbf  the three tables: every field, reals as the cells' two decimals,
//        texts cut to the column widths.
//   bin  binary history: races (values in hundredths, turns modulo 256),
//        planets and ship types.
//   txt  text reports: races, planets and ship types, every field the
//        report shows (an unowned planet's line shows no population,
//        industry, production or colonists: 0 and empty); planet numbers
//        "-" (reports made from a GalaxyView file) are -1; the game and
//        race names of each title line; numbers at two decimals, a
//        negative one shown as "-" and read as 0.
//
// Mail is no form of its own but a container of text reports: a saved
// message, an mbox or a Maildir holds the same reports as a report file
// and so has the txt row's facts; the source's path says which container
// it is (HistorySourcePath::mail), and the reading of the txt form takes
// the reports out of it (mail/mail_reader.h).
//
// Adding a form is a row here, its reader (history_source.cc) and its
// writer.

#include <span>
#include <string_view>

#include "binary/bin_history.h"
#include "comm/gch_history.h"
#include "common/real_text.h"
#include "dbase/history_tables.h"
#include "view/gvh_history.h"

namespace annals {

enum class HistoryForm { kGch, kGvh, kDbf, kBin, kTxt };

inline constexpr int kAllDecimals = -1;

struct FormFacts {
  HistoryForm form;
  std::string_view word;  // as the programs take it: "gch"
  // As a message names it: "a Communicator history file".
  std::string_view name;
  // As a summary shows it: "Communicator history file".
  std::string_view description;
  bool names;               // the game's and the player's names
  bool planets;             // planet records
  bool ship_types;          // ship type records
  RealPrecision precision;  // of its reals as stored
  // The decimals its numbers are shown with, where the form holds them
  // only so (kAllDecimals where the precision keeps them all).
  int decimals;
  // Whether its reader, passing over planets (ReadPlan::Planets::kCounted),
  // checks all that reading them checks, so that a plan that only counts
  // them finds the same damage.
  bool checks_passed_planets;
  // The file a folder stands for ("gcomm.his"), for the history files;
  // empty for the others.
  std::string_view default_file;
  // The files a folder of this form may hold, the one that tells it first;
  // empty for the forms kept in one file.
  std::span<const std::string_view> folder_files;
};

namespace form_detail {
// The ship table under either of its names.
inline constexpr std::string_view kTableFiles[] = {
    HistoryTables::kRaceTableName, HistoryTables::kPlanetTableName,
    HistoryTables::kShipTypeTableNames[0],
    HistoryTables::kShipTypeTableNames[1]};
inline constexpr std::string_view kBinFiles[] = {
    kBinRaceFile, kBinNameFile, kBinPlanetFile, kBinShipTypeFile};
}  // namespace form_detail

// In the order of HistoryForm.
inline constexpr FormFacts kForms[] = {
    {HistoryForm::kGch,
     "gch",
     "a Communicator history file",
     "Communicator history file",
     true,
     true,
     true,
     RealPrecision::kExtended,
     kAllDecimals,
     true,
     GchHistory::kDefaultFileName,
     {}},
    {HistoryForm::kGvh,
     "gvh",
     "a GalaxyView history file",
     "GalaxyView history file",
     false,
     true,
     false,
     RealPrecision::kSingle,
     kAllDecimals,
     false,
     GvhHistory::kDefaultFileName,
     {}},
    {HistoryForm::kDbf, "dbf", "dBase history tables", "dBase tables", false,
     true, true, RealPrecision::kDouble, kAllDecimals, false, "",
     form_detail::kTableFiles},
    {HistoryForm::kBin, "bin", "a binary history", "binary history", false,
     true, true, RealPrecision::kDouble, kAllDecimals, false, "",
     form_detail::kBinFiles},
    {HistoryForm::kTxt,
     "txt",
     "text turn reports",
     "text turn reports",
     true,
     true,
     true,
     RealPrecision::kDouble,
     2,
     true,
     "",
     {}},
};

constexpr const FormFacts& Facts(HistoryForm form) {
  return kForms[static_cast<size_t>(form)];
}

static_assert([] {
  for (size_t i = 0; i < std::size(kForms); ++i) {
    if (static_cast<size_t>(kForms[i].form) != i) return false;
  }
  return true;
}());

// The form's word as the programs take it ("gch", "gvh", "dbf", "bin",
// "txt").
constexpr std::string_view HistoryFormWord(HistoryForm form) {
  return Facts(form).word;
}

}  // namespace annals

#endif  // HISTORY_FORMS_H_
