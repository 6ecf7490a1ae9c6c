#include <string>
#include <vector>

#include "atlas/annatlas.h"
#include "common/host_file.h"

int main(int argc, char** argv) {
  annals::InstallCleanupHandlers();
  std::vector<std::string> args(argv + 1, argv + argc);
  annals::FdOutStream out(1);
  annals::FdOutStream err(2, "standard error");
  int code = annals::AnnatlasMain(args, out, err);
  try {
    out.Flush();
  } catch (...) {
    code = 1;
  }
  try {
    err.Flush();
  } catch (...) {
  }
  return code;
}
