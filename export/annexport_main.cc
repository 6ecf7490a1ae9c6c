#include <span>
#include <string>

#include "common/program.h"
#include "export/annexport.h"

namespace {

// annexport writes its messages on standard error itself; the frame of our
// own programs catches what escapes it (memory that runs out).
int Routine(std::span<const std::string> args, annals::OutStream& out,
            annals::OutStream&) {
  return annals::AnnexportMain(args, out);
}

}  // namespace

int main(int argc, char** argv) {
  return annals::ToolMain("annexport", Routine, argc, argv);
}
