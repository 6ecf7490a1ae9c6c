/*
 * Keeps each race name once and finds those closest to a wanted one: Learn fills the list, and
 * Closest ranks it by EditDistance, which compares letters through Fold.
 */
#include "annals/race_hints.h"

#include <algorithm>
#include <utility>

namespace annals {
namespace {

char Fold(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

}  // namespace

void RaceHints::Learn(std::string_view name) {
  auto [it, added] = known_.emplace(name);
  // known_ only tells whether a name is new; names_ keeps the order met, which breaks ties in
  // Closest.
  if (added) names_.push_back(*it);
}

size_t EditDistance(std::string_view a, std::string_view b) {
  // One row of the edit table is enough: `diagonal` saves the value of the row before that row[j]
  // is about to overwrite.
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t above = row[j];
      size_t change = diagonal + (Fold(a[i - 1]) == Fold(b[j - 1]) ? 0 : 1);
      row[j] = std::min({above + 1, row[j - 1] + 1, change});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::vector<std::string> RaceHints::Closest(std::string_view wanted,
                                            size_t count) const {
  // (rank, position): rank 0 for the same letters in another case, else
  // one more than the edits.
  std::vector<std::pair<size_t, size_t>> ranked;
  ranked.reserve(names_.size());
  for (size_t i = 0; i < names_.size(); ++i) {
    size_t edits = EditDistance(names_[i], wanted);
    ranked.emplace_back(edits == 0 ? 0 : edits + 1, i);
  }
  size_t n = std::min(count, ranked.size());
  // Equal ranks compare by position, so the first met wins; n never passes the end of the list.
  std::partial_sort(ranked.begin(), ranked.begin() + static_cast<long>(n),
                    ranked.end());
  std::vector<std::string> closest;
  for (size_t i = 0; i < n; ++i) closest.push_back(names_[ranked[i].second]);
  return closest;
}

}  // namespace annals
