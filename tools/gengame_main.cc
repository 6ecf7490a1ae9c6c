/*
 * Hands the command line to ToolMain with kGenGame; its result becomes the exit status.
 */
#include "common/program.h"
#include "tools/sample_game.h"

int main(int argc, char** argv) {
  return annals::ToolMain(annals::kGenGame, argc, argv);
}
