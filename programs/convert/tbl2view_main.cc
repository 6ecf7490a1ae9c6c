/*
 * Runs Tbl2ViewMain under ProgramMain, whose result becomes the exit code.
 */
#include "common/program.h"
#include "convert/tbl2view.h"

int main(int argc, char** argv) {
  return annals::ProgramMain(annals::Tbl2ViewMain, argc, argv);
}
