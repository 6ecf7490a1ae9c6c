/*
 * Hands the command line to AnnalsMain through ProgramMain and returns its result.
 */
#include "annals/annals.h"
#include "common/program.h"

int main(int argc, char** argv) {
  return annals::ProgramMain(annals::AnnalsMain, argc, argv);
}
