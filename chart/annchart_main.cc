/*
 * Runs AnnchartMain through ToolMain and returns its result as the exit status.
 */
#include "chart/annchart.h"
#include "common/program.h"

int main(int argc, char** argv) {
  return annals::ToolMain("annchart", annals::AnnchartMain, argc, argv);
}
