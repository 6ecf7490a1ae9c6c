/*
 * Runs Comm2RepMain through ProgramMain and returns its result as exit code.
 */
#include "common/program.h"
#include "convert/report_converters.h"

int main(int argc, char** argv) {
  return annals::ProgramMain(annals::Comm2RepMain, argc, argv);
}
