/*
 * Runs AnnatlasMain as a process, with ToolMain supplying its output streams.
 */
#include "atlas/annatlas.h"
#include "common/program.h"

int main(int argc, char** argv) {
  return annals::ToolMain("annatlas", annals::AnnatlasMain, argc, argv);
}
