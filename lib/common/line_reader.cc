/*
 * Cuts lines out of the file's read buffer; the loop in Next gathers a line that spans several
 * buffers until an end mark or the end of input.
 */
#include "common/line_reader.h"

#include <algorithm>
#include <string_view>

namespace annals {

bool LineReader::Next(std::string& line) {
  line.clear();
  crlf_ = false;
  cut_ = false;
  if (ended_) return false;
  const std::string_view ends =
      ends_at_ctrl_z_ ? std::string_view("\r\n\x1A") : std::string_view("\r\n");
  bool begun = false;
  for (;;) {
    // Most lines end inside the read buffer and are taken from it whole.
    const std::string_view view = in_.Buffered();
    if (view.empty()) {
      ended_ = true;
      return begun;
    }
    const size_t end = std::min(view.find_first_of(ends), view.size());
    // line never outgrows max_length_, so this cannot wrap; at 0 the rest is consumed but dropped.
    const size_t room = max_length_ - line.size();
    line.append(view.data(), std::min(end, room));
    if (end > room) cut_ = true;
    begun = begun || end > 0;
    if (end == view.size()) {
      in_.Consume(end);
      continue;
    }
    const char mark = view[end];
    in_.Consume(end + 1);
    if (mark == '\x1A') {
      ended_ = true;
      ctrl_z_ = true;
      return begun;
    }
    // The LF may lie in the next buffer, so it is looked for after the CR is consumed.
    if (mark == '\r') {
      const std::string_view next = in_.Buffered();
      if (!next.empty() && next[0] == '\n') {
        in_.Consume(1);
        crlf_ = true;
      }
    }
    return true;
  }
}

}  // namespace annals
