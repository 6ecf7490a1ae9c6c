#ifndef BINARY_NAME_LIST_H_
#define BINARY_NAME_LIST_H_

// The race names of a binary history, numbered from 0 in the order they were
// first seen. Races in "races.bin" refer to their names by these numbers.
// Entry 0 stands for the empty name and is never written out; entries 1
// upward each own a copy of their name. A hash index beside the list finds a
// name in constant time, with the numbers a front-to-back search would give.
//
// Contract:
//   FindOrAddName  the empty name is 0 and is never added; a name already
//                  present gives its number; a new one is appended and gets
//                  the previous entry count. Growing past kMaxEntries
//                  (entry 0 included) is run-time error 214.
//   NameAt         numbers 0 .. Count() - 1; any other is run-time error 213.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace annals {

class OutFile;

class NameList {
 public:
  static constexpr int kMaxEntries = 16380;

  // `where` names the list in the run-time error lines ("names.txt").
  explicit NameList(std::string where = "name list");
  NameList(const NameList&) = delete;
  NameList& operator=(const NameList&) = delete;

  int FindOrAddName(std::string_view name);
  std::string_view NameAt(int number) const;
  // Entries, entry 0 included.
  int Count() const { return static_cast<int>(by_number_.size()); }
  // The list as "names.txt" holds it: entries 1 upward, each a line ended
  // by CR LF.
  void WriteLines(OutFile& out) const;

 private:
  std::string where_;
  // Invariant: by_number_[k] points at the key of index_ whose value is k,
  // except by_number_[0], which points at empty_. Node keys do not move.
  std::unordered_map<std::string, int> index_;
  std::vector<const std::string*> by_number_;
  std::string empty_;
};

}  // namespace annals

#endif  // BINARY_NAME_LIST_H_
