#ifndef COMM_GCH_HISTORY_H_
#define COMM_GCH_HISTORY_H_

// The history file of the Galaxy Communicator client ("gcomm.his"): a fixed
// 12-byte header, then a stream of tagged values read and written strictly
// in order. (Interface agreed by the team; the implementation and its
// documentation of the layout live here too.)

#include <cstdint>
#include <string>
#include <string_view>

#include "common/host_file.h"
#include "records/records.h"

namespace annals {

class GchHistory {
 public:
  int16_t Turn = 0;  // stored by the main routine; unused by the operations

  GchHistory();
  virtual ~GchHistory();  // releases the file; an unfinished writer is discarded
  GchHistory(const GchHistory&) = delete;
  GchHistory& operator=(const GchHistory&) = delete;

  // "gcomm" for an empty base name, ".his" for an empty extension.
  void OpenRead(std::string_view name);
  void Create(std::string_view name);
  // A reader closes its file; a writer flushes and puts the new file in
  // place of the old one (run-time error 101 on failure).
  void Close();
  // The composed file name, as shown in error lines.
  const std::string& FileName() const { return file_name_; }

  int16_t ReadInteger();
  ExtendedReal ReadReal();
  void ReadString(ShortString& text);
  bool ReadBoolean();
  void WriteInteger(int16_t value);
  void WriteReal(ExtendedReal value);
  void WriteString(std::string_view text);
  void WriteBoolean(bool flag);

  void ReadPlanet(PlanetRecord& planet);
  void ReadRace(RaceRecord& race);
  void ReadShipType(ShipTypeRecord& ship_type);
  void WritePlanet(const PlanetRecord& planet);
  void WriteRace(const RaceRecord& race);
  void WriteShipType(const ShipTypeRecord& ship_type);

 private:
  std::string file_name_;
  InFile in_;
  OutFile out_;
};

}  // namespace annals

#endif  // COMM_GCH_HISTORY_H_
