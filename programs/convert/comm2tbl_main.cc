/*
 * Runs Comm2TblMain through ProgramMain and returns its result as exit code.
 */
#include "common/program.h"
#include "convert/comm2tbl.h"

int main(int argc, char** argv) {
  return annals::ProgramMain(annals::Comm2TblMain, argc, argv);
}
