#ifndef HISTORY_HISTORY_SOURCE_H_
#define HISTORY_HISTORY_SOURCE_H_

// A whole history read from any of the five forms into a HistorySink: the
// entry point of the programs that take every form (the summary, the
// exporter, the atlas).
//
// The forms and what each holds: history/forms.h.

#include <string_view>

#include "history/forms.h"
#include "mail/mail_reader.h"
#include "records/history_sink.h"

namespace annals {

// What a table or a binary history file that ends inside a record is
// taken for. A history file that ends early is always a short read. The
// strict reading (kRefused) also refuses text reports with a race line
// that cannot be read or no title line (report/txt_reader.h).
enum class CutRecords {
  kDropped,  // the records before the cut, as the old programs read it
  kRefused,  // damage: run-time error 100 at the file and its size, before
             // anything is read
};

// Reads the whole history at `path` (a file, or for dbf and bin a folder;
// DOS-style paths and case-blind lookup as everywhere) into `sink`, as
// `plan` says. Errors end the program as the form's reader ends it. What the
// reader tells of the source beside the records goes into `notes`, when
// given. Text reports in mail (`mail`, when its box is one) are read from
// their container: a message or an mbox at `path`, or the Maildir folder
// there (mail/mail_reader.h). With `exact_path`, a history file is read
// at `path` as it stands, without the default name or extension a path
// without them gets (a copy of a stream, "/proc/self/fd/N").
void ReadHistory(HistoryForm form, std::string_view path, const ReadPlan& plan,
                 HistorySink& sink, CutRecords cut = CutRecords::kDropped,
                 ReadNotes* notes = nullptr, const MailSource& mail = {},
                 bool exact_path = false);

}  // namespace annals

#endif  // HISTORY_HISTORY_SOURCE_H_
