/*
 * Runs View2TblMain under ProgramMain, whose result becomes the exit code.
 */
#include "common/program.h"
#include "convert/view2tbl.h"

int main(int argc, char** argv) {
  return annals::ProgramMain(annals::View2TblMain, argc, argv);
}
