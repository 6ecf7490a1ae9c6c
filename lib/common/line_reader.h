#ifndef COMMON_LINE_READER_H_
#define COMMON_LINE_READER_H_

// The lines of a text file of the old programs' kind: a line ends at CR,
// LF or CR LF, the last one also at the end of the file (an empty last line
// without an end is no line); where the text ends at a byte 26 (^Z), as
// DOS editors left it, a line begun there is the last and nothing after it
// is read. A line longer than the reader keeps is cut, and says so.

#include <cstddef>
#include <string>

#include "common/host_file.h"

namespace annals {

class LineReader {
 public:
  // `in` open for reading, and read by nothing else while this is in use.
  LineReader(InFile& in, size_t max_length, bool ends_at_ctrl_z)
      : in_(in), max_length_(max_length), ends_at_ctrl_z_(ends_at_ctrl_z) {}
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The next line, without its end, into `line`; false when there is none.
  bool Next(std::string& line);
  // Of the line last read: whether it ended with CR LF, and whether it
  // held more than `max_length` characters (the rest was dropped).
  bool EndedByCrLf() const { return crlf_; }
  bool WasCut() const { return cut_; }
  // Whether the text ended at a ^Z (only when that ends it).
  bool SawCtrlZ() const { return ctrl_z_; }

 private:
  InFile& in_;
  size_t max_length_;
  bool ends_at_ctrl_z_;
  bool ended_ = false;
  bool crlf_ = false;
  bool cut_ = false;
  bool ctrl_z_ = false;
};

}  // namespace annals

#endif  // COMMON_LINE_READER_H_
