#include "chart/annchart.h"
#include "common/program.h"

int main(int argc, char** argv) {
  return annals::ProgramMain(annals::AnnchartMain, argc, argv);
}
