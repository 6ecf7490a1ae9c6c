/*
 * Picks the reader for a history's form and runs it once, so that the records go from the source
 * straight into the sink. Each case builds its own source object, opens it, hands it with the plan
 * to the form's read function and returns by itself. Options that a case does not name have no
 * effect there: exact_path counts for gch and gvh alone, and mail for txt alone.
 */
#include "history/history_source.h"

#include "binary/bin_history.h"
#include "comm/gch_history.h"
#include "comm/gch_reader.h"
#include "dbase/history_tables.h"
#include "dbase/table_reader.h"
#include "mail/mail_reader.h"
#include "report/txt_history.h"
#include "report/txt_reader.h"
#include "view/gvh_history.h"
#include "view/gvh_reader.h"

namespace annals {

void ReadHistory(HistoryForm form, std::string_view path, const ReadPlan& plan,
                 HistorySink& sink, CutRecords cut, ReadNotes* notes,
                 const MailSource& mail, bool exact_path) {
  switch (form) {
    case HistoryForm::kGch: {
      GchHistory history;
      if (exact_path) {
        history.OpenReadExact(path);
      } else {
        history.OpenRead(path);
      }
      ReadGchHistory(history, plan, sink);
      history.Close();
      return;
    }
    case HistoryForm::kGvh: {
      GvhHistory history;
      if (exact_path) {
        history.OpenReadExact(path);
      } else {
        history.OpenRead(path);
      }
      ReadGvhHistory(history, plan, sink);
      history.Close();
      return;
    }
    case HistoryForm::kDbf: {
      HistoryTables tables;
      OpenHistoryTables(tables, path);
      // Must stand between the open and the read: after ReadTableHistory the sink would already
      // hold records.
      if (cut == CutRecords::kRefused) tables.RequireWholeRecords();
      ReadTableHistory(tables, plan, sink, notes);
      tables.Close();
      return;
    }
    case HistoryForm::kBin: {
      // Not closed: Close would write "names.txt" back cleaned, which is
      // the lister's business; the files close with the object.
      BinHistory history(path);
      if (cut == CutRecords::kRefused) history.RequireWholeRecords();
      ReadBinHistory(history, plan, sink);
      return;
    }
    case HistoryForm::kTxt: {
      // ReadMailHistory gets the path and not an open TxtHistory, since the reports lie inside a
      // container.
      if (mail.box != MailBox::kNone) {
        ReadMailHistory(mail.box, path, plan, sink, cut == CutRecords::kRefused,
                        mail.names, mail.tally, notes, mail.report_required);
        return;
      }
      TxtHistory text;
      text.OpenRead(path);
      ReadTxtHistory(text, plan, sink, cut == CutRecords::kRefused, notes);
      text.Close();
      return;
    }
  }
}

}  // namespace annals
