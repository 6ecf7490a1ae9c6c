#ifndef SOURCES_TURN_SPOOL_H_
#define SOURCES_TURN_SPOOL_H_

// Many parts read as one history. Each part is read once, front to back,
// into a scratch file of compact records (lengths and bytes), one chunk a
// turn block, with a small index of the chunks in memory (part, turn,
// offset, length, order). Then the turns are handed on in ascending order,
// each merged in memory from its chunks, then the ship types, then End:
// memory holds one turn and the index, whatever the order of the parts.
//
// The merge of a turn: races matched by name; planets by number, and a
// planet without one (-1) by name and place, with a numbered or another
// unnumbered planet of another chunk (places equal within what two
// decimals against single precision leave); ship types, over all turns,
// by owner and name. Of records matched, the one of the chunk of highest
// priority is kept: the part's rank (the more exact form), then the later
// part, then the later chunk of the part. A merged turn holds the records
// of its highest chunk in their order, then those that only lower chunks
// hold, in theirs; its planets come before its races when they do so in
// the highest chunk. A kept record of a form that lacks some fields (a
// GalaxyView file's planets have no production) takes them, and a
// planet its number, from a matched one that has them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/scratch_file.h"
#include "records/history_sink.h"

namespace annals {

class TurnSpool {
 public:
  TurnSpool();
  ~TurnSpool();
  TurnSpool(const TurnSpool&) = delete;
  TurnSpool& operator=(const TurnSpool&) = delete;

  // Begins the scratch file (of no name, ScratchFile::BeginUnnamed); false
  // when there is none.
  bool Begin();

  // What a part's form does not hold (its records have the defaults
  // there): a record kept from it takes these from a record it was
  // matched with that holds them.
  enum Lacks : uint8_t {
    kLacksNothing = 0,
    kLacksPlanetDetails = 1,  // producing, capital, materials, colonists
    kLacksRelation = 2,
    kLacksFull = 4,
  };

  // The sink that part `part` is read into; `rank` orders the parts' forms
  // (higher wins). Parts are read one after the other, each to its End.
  HistorySink& Part(size_t part, int rank, uint8_t lacks = kLacksNothing);

  // The names part `part` gave first (Names), if any.
  struct PartNames {
    std::string game;
    std::string race;
  };
  const std::optional<PartNames>& NamesOf(size_t part) const;

  // Whether two parts hold one turn (its records are then matched).
  bool PartsShareATurn() const;

  // False when the scratch file failed (a full disk): its bytes cannot be
  // had back.
  bool Good() const { return good_; }

  // Hands the merged turns, the ship types and End to `sink`, the planets
  // as `plan` says (ship types unless plan.ship_types is false). `twice`
  // is told of each turn a part holds twice, once each (a record of the
  // turn matched in two of the part's chunks), before the turn is handed
  // on. False when the scratch file failed.
  bool Merge(const ReadPlan& plan, HistorySink& sink,
             const std::function<void(size_t part, int16_t turn)>& twice);

 private:
  class PartSink;
  struct Chunk {
    uint64_t offset = 0;
    uint64_t length = 0;
    uint32_t part = 0;
    uint32_t sequence = 0;  // within the part
    int32_t rank = 0;
    int16_t turn = 0;
    uint8_t lacks = 0;
    bool ship_types = false;
    bool planets_first = false;
  };
  friend class PartSink;

  void Put(const void* data, size_t size);
  void EndChunk();

  ScratchFile file_;
  bool good_ = true;
  uint64_t written_ = 0;
  std::vector<Chunk> chunks_;
  std::vector<std::optional<PartNames>> names_;
  std::unique_ptr<PartSink> sink_;
};

}  // namespace annals

#endif  // SOURCES_TURN_SPOOL_H_
