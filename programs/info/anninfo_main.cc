/*
 * Runs kAnninfo through ToolMain, whose result becomes the exit code.
 */
#include "common/program.h"
#include "info/anninfo.h"

int main(int argc, char** argv) {
  return annals::ToolMain(annals::kAnninfo, argc, argv);
}
