/*
 * Hands the command line to AnnexportMain through the shared frame ToolMain.
 */
#include "common/program.h"
#include "export/annexport.h"

int main(int argc, char** argv) {
  return annals::ToolMain("annexport", annals::AnnexportMain, argc, argv);
}
