#ifndef ANNALS_RACE_HINTS_H_
#define ANNALS_RACE_HINTS_H_

// The races a scan met whose names differ from the one asked for, kept
// once each (memory grows with the number of races only), and the few
// whose names come closest to it: those equal to it in another letter case
// first, then by the fewest edits (insertions, deletions, changes of one
// character, letter case aside), ties in the order first met.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace annals {

class RaceHints {
 public:
  void Learn(std::string_view name);
  size_t Count() const { return names_.size(); }
  // The names, in the order first met.
  const std::vector<std::string>& Names() const { return names_; }
  // Up to `count` names closest to `wanted`.
  std::vector<std::string> Closest(std::string_view wanted, size_t count) const;

 private:
  std::unordered_set<std::string> known_;
  std::vector<std::string> names_;  // in the order first met
};

// The edits between `a` and `b` ignoring ASCII letter case.
size_t EditDistance(std::string_view a, std::string_view b);

}  // namespace annals

#endif  // ANNALS_RACE_HINTS_H_
