/*
 * Writes a real as the shortest decimal text that reads back as the same value at the chosen
 * precision.
 */
#include "common/real_text.h"

#include <charconv>

namespace annals {

// The buffer must hold kShortestBufferSize characters; no terminator is written, so the returned
// length is needed.
size_t FormatShortest(char* buffer, const ExtendedReal& x,
                      RealPrecision precision) {
  char* end = buffer + kShortestBufferSize;
  std::to_chars_result result;
  switch (precision) {
    case RealPrecision::kSingle:
      // Narrowing comes first because the shortest digits depend on the type.
      result = std::to_chars(buffer, end, static_cast<float>(x));
      break;
    case RealPrecision::kDouble:
      result = std::to_chars(buffer, end, static_cast<double>(x));
      break;
    case RealPrecision::kExtended:
    default:
      result = std::to_chars(buffer, end, x);
      break;
  }
  return static_cast<size_t>(result.ptr - buffer);
}

}  // namespace annals
