#ifndef COMMON_ASCII_H_
#define COMMON_ASCII_H_

// Case folding of the suite's names: file names, switches and field names
// compare without regard to the case of ASCII letters only, whatever the
// locale; every other byte (a name in a code page, UTF-8) stands as it is.

#include <string>
#include <string_view>

namespace annals {

constexpr char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string AsciiUpper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = AsciiUpper(c);
  return upper;
}

constexpr bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

}  // namespace annals

#endif  // COMMON_ASCII_H_
