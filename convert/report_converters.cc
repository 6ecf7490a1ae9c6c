#include "convert/report_converters.h"

#include "comm/gch_history.h"
#include "common/fatal.h"
#include "common/new_file.h"
#include "common/path.h"
#include "convert/converter_args.h"
#include "report/txt_history.h"
#include "view/gvh_history.h"

namespace annals {
namespace {

// Creates the report of the history already open as `history_name`: the
// file `target`, or standard output for the empty target.
void CreateReport(TxtHistory& report, std::string_view target,
                  std::string_view history_name, OutStream& out) {
  if (!target.empty() && IsSameFile(history_name, target)) {
    std::string line = "Report file ";
    line += target;
    line += " is the history file being read";
    FailWith(kReportIsSourceExitCode, line);
  }
  report.Create(target, out);
}

}  // namespace

int Comm2RepMain(std::span<const std::string> args, OutStream& out) {
  auto arguments =
      ReadConverterArguments(args, "COMM2REP", kComm2RepUsage, out);
  if (!arguments) return kHelpExitCode;

  GchHistory history;
  history.OpenRead(arguments->source);
  TxtHistory report;
  CreateReport(report, arguments->target, history.FileName(), out);

  ShortString game_name;
  ShortString race_name;
  history.ReadString(game_name);
  history.ReadString(race_name);

  RaceRecord race;
  PlanetRecord planet;
  ShipTypeRecord ship_type;
  const int turns = history.ReadInteger();
  for (int block = 0; block < turns; ++block) {
    const int16_t turn = history.ReadInteger();
    history.Turn = turn;
    report.Turn = turn;
    report.WriteTitle(race_name, game_name, history.Turn);
    report.ResetSection();
    const int planets = history.ReadInteger();
    for (int i = 0; i < planets; ++i) {
      history.ReadPlanet(planet);
      report.WritePlanet(planet);
    }
    report.WritePlayersHeading();
    const int races = history.ReadInteger();
    for (int i = 0; i < races; ++i) {
      history.ReadRace(race);
      report.WriteRace(race);
    }
  }
  report.ResetSection();
  const int ship_types = history.ReadInteger();
  for (int i = 0; i < ship_types; ++i) {
    history.ReadShipType(ship_type);
    report.WriteShipType(ship_type);
  }

  report.Close();
  history.Close();
  return 0;
}

int View2RepMain(std::span<const std::string> args, OutStream& out) {
  auto arguments =
      ReadConverterArguments(args, "VIEW2REP", kView2RepUsage, out);
  if (!arguments) return kHelpExitCode;

  GvhHistory history;
  history.OpenRead(arguments->source);
  TxtHistory report;
  CreateReport(report, arguments->target, history.FileName(), out);

  RaceRecord race;
  PlanetRecord planet;
  const int turns = history.ReadInt16();
  for (int block = 0; block < turns; ++block) {
    const int16_t turn = history.ReadInt16();
    history.Turn = turn;
    report.Turn = turn;
    report.WriteTitle(kUnknownName, kUnknownName, history.Turn);
    report.WritePlayersHeading();
    const int races = history.ReadInt16();
    for (int i = 0; i < races; ++i) {
      history.ReadRace(race);
      report.WriteRace(race);
    }
    report.ResetSection();
    const int planets = history.ReadInt16();
    for (int i = 0; i < planets; ++i) {
      history.ReadPlanet(planet);
      report.WritePlanet(planet);
    }
  }

  report.Close();
  history.Close();
  return 0;
}

}  // namespace annals
