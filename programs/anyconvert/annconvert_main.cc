/*
 * Starts annconvert by handing its Tool entry and the arguments to ToolMain.
 */
#include "anyconvert/annconvert.h"
#include "common/program.h"

int main(int argc, char** argv) {
  return annals::ToolMain(annals::kAnnconvert, argc, argv);
}
