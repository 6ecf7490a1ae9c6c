#ifndef VIEW_GVH_WRITER_H_
#define VIEW_GVH_WRITER_H_

// A GalaxyView file as the target of a whole history read from any form,
// in one pass. The file's race name table and planet table come before its
// first turn and must hold every race and planet of the history, so the
// turn blocks go to a scratch file beside the target while the tables
// fill, and follow the tables into the file at the end. A block's records
// are held until it ends (the file puts its races before its planets, a
// Communicator file the other way round), so memory grows with the largest
// turn and the tables, never with the number of turns.
//
// The tables are filled as TBL2VIEW fills them: every race's name (cut to
// the 20 characters the file keeps) in the order the races come, every
// planet in the order the planets come, matched to the entries as the
// GalaxyView file matches them (gvh_history.h). A planet's owner is looked
// up in the complete name table, so an owner whose race comes only in a
// later turn is found; an owner that is no race's name is stored as none.
// Names and ship types, which the file has no place for, are dropped.
//
// A planet with a value beyond single precision, a count that a 16-bit
// integer cannot hold, or a target beside which no scratch file can be
// made ends the run with a message before anything is put in place.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/scratch_file.h"
#include "records/history_sink.h"
#include "records/records.h"
#include "view/gvh_history.h"

namespace annals {

class GvhHistoryWriter final : public HistorySink {
 public:
  // `history` created (GvhHistory::Create), nothing written after its
  // header.
  explicit GvhHistoryWriter(GvhHistory& history);

  void Turn(int16_t turn) override;
  void Race(const RaceRecord& race) override;
  void Planet(const PlanetRecord& planet) override;
  // Writes the tables and the blocks; the caller then closes the history,
  // which puts it in place.
  void End() override;

 private:
  void EndBlock();
  // The owner field of a planet: the owner's entry when the name table
  // holds it already, else a mark (-2 and below) of the name, looked up
  // again at the end.
  int16_t OwnerField(std::string_view owner);
  // The blocks from the scratch file into the history, owners looked up.
  void CopyBlocks();
  void ReadScratch(void* data, size_t size);

  GvhHistory& history_;
  ScratchFile blocks_;
  bool in_block_ = false;
  int16_t turn_ = 0;
  int64_t turns_ = 0;
  // The records of the open block as the file holds them.
  std::vector<uint8_t> races_;
  std::vector<uint8_t> planets_;
  // Owners not in the name table when their planet came, by their mark.
  std::vector<std::string> late_owners_;
  std::unordered_map<std::string, int16_t> late_marks_;
  RaceRecord race_;
  PlanetRecord planet_;
};

}  // namespace annals

#endif  // VIEW_GVH_WRITER_H_
