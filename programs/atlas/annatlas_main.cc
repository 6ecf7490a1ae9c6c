/*
 * Hands the process arguments to ToolMain, with kAnnatlas as the program.
 */
#include "atlas/annatlas.h"
#include "common/program.h"

int main(int argc, char** argv) {
  return annals::ToolMain(annals::kAnnatlas, argc, argv);
}
