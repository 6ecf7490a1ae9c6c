/*
 * Runs AnnalsMain, then writes any kept hint without changing the exit code.
 */
#include "annals/annals.h"
#include "annals/listing_hints.h"
#include "common/program.h"

int main(int argc, char** argv) {
  int code = annals::ProgramMain(annals::AnnalsMain, argc, argv);
  annals::SayWhatWasKept();
  return code;
}
