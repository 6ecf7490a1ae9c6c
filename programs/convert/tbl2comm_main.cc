/*
 * Runs Tbl2CommMain under ProgramMain, whose result becomes the exit code.
 */
#include "common/program.h"
#include "convert/tbl2comm.h"

int main(int argc, char** argv) {
  return annals::ProgramMain(annals::Tbl2CommMain, argc, argv);
}
