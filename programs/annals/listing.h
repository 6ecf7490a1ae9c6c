#ifndef ANNALS_LISTING_H_
#define ANNALS_LISTING_H_

// The race listing of `annals`: what a scan routine is given, and the one
// line it prints for every matching record. Every source (BIN, DBF, GCH, GVH,
// TXT) is a scan routine of the signature `ScanRoutine`: it opens its
// source, calls WriteRaceLine for each record that Matches, in the order the
// source delivers them, and closes the source before it returns.

#include <cstdint>
#include <string>

#include "annals/race_hints.h"
#include "common/out_stream.h"
#include "records/history_sink.h"
#include "records/records.h"

namespace annals {

struct ListRequest {
  std::string history_path;  // as typed after /I; its meaning is the source's
  std::string race_name;     // exactly as typed
  int16_t first_turn = 0;
  int16_t last_turn = 9999;

  // The races of the range met until one matched, for the hint after an
  // empty listing (see race_hints.h); null for none.
  RaceHints* hints = nullptr;
  // Whether a record matched.
  mutable bool listed = false;

  // The matching rule of every source: the turn within the range, both ends
  // included, and the name equal byte for byte. Every source asks it of
  // every race record it reads.
  bool Matches(int16_t turn, std::string_view name) const {
    if (!InRange(turn)) return false;
    if (name == race_name) {
      listed = true;
      return true;
    }
    if (!listed && hints != nullptr) hints->Learn(name);
    return false;
  }
  bool InRange(int16_t turn) const {
    return first_turn <= turn && turn <= last_turn;
  }
};

using ScanRoutine = void (*)(const ListRequest& request, OutStream& out);

// "T D W S C P I # R V": the turn, the six reals with two decimals, the
// planets, the relation letter ("?" for an unknown code) and the votes,
// separated by single blanks, ended by CR LF.
void WriteRaceLine(OutStream& out, int16_t turn, const RaceRecord& race);

// The lister as the target of a whole history: a line for every race that
// matches the request, in the source's order. It takes no planets and no
// ship types: read it with kListingPlan, so that readers pass over the
// first and stop before the second.
// Like the lister's own reading of the tables, it reads every row, also
// those marked deleted.
inline constexpr ReadPlan kListingPlan{.planets = ReadPlan::Planets::kNone,
                                       .ship_types = false,
                                       .deleted_rows = true};
class RaceLister final : public HistorySink {
 public:
  RaceLister(const ListRequest& request, OutStream& out)
      : request_(request), out_(out) {}
  void Turn(int16_t turn) override { turn_ = turn; }
  void Race(const RaceRecord& race) override {
    if (request_.Matches(turn_, race.Name)) WriteRaceLine(out_, turn_, race);
  }

 private:
  const ListRequest& request_;
  OutStream& out_;
  int16_t turn_ = 0;
};

}  // namespace annals

#endif  // ANNALS_LISTING_H_
