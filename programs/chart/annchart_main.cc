/*
 * Runs annchart through the common frame, whose result becomes the exit code.
 */
#include "chart/annchart.h"
#include "common/program.h"

int main(int argc, char** argv) {
  return annals::ToolMain(annals::kAnnchart, argc, argv);
}
