/*
 * Hands the command line to ToolMain, with kAnnexport as the program.
 */
#include "common/program.h"
#include "export/annexport.h"

int main(int argc, char** argv) {
  return annals::ToolMain(annals::kAnnexport, argc, argv);
}
