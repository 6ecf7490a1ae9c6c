#ifndef RECORDS_RACE_LISTING_H_
#define RECORDS_RACE_LISTING_H_

// The lines of a race listing, as annals prints it and annchart reads it:
//
//   "Race " NAME " History"
//   ""
//   "T D W S C P I # R V"
//   a line for each turn of the race, then an empty line; or, where the
//   form asked for is no form, "Unknown format: " WORD in place of them.

#include <string>
#include <string_view>

namespace annals {

inline constexpr std::string_view kListingHeadStart = "Race ";
inline constexpr std::string_view kListingHeadEnd = " History";
inline constexpr std::string_view kListingColumns = "T D W S C P I # R V";
// Followed by a blank and the word.
inline constexpr std::string_view kListingUnknownForm = "Unknown format:";

// The first line of the listing of `name`.
inline std::string ListingHeadLine(std::string_view name) {
  std::string line(kListingHeadStart);
  line += name;
  line += kListingHeadEnd;
  return line;
}

// Whether `line` (without its line end) is the first line of a listing.
inline bool IsListingHeadLine(std::string_view line) {
  return line.size() >= kListingHeadStart.size() + kListingHeadEnd.size() &&
         line.starts_with(kListingHeadStart) && line.ends_with(kListingHeadEnd);
}

// The name in a first line of a listing (IsListingHeadLine).
inline std::string_view ListingHeadName(std::string_view line) {
  return line.substr(
      kListingHeadStart.size(),
      line.size() - kListingHeadStart.size() - kListingHeadEnd.size());
}

}  // namespace annals

#endif  // RECORDS_RACE_LISTING_H_
