/*
 * Runs View2RepMain under ProgramMain, whose result becomes the exit code.
 */
#include "common/program.h"
#include "convert/report_converters.h"

int main(int argc, char** argv) {
  return annals::ProgramMain(annals::View2RepMain, argc, argv);
}
