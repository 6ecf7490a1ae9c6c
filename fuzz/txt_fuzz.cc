// The text report scan on any bytes: `annals /Ftxt` over the file, for a
// race named in the input's first line when there is one. Reading a text
// never fails once the file is open.

#include <cstdint>
#include <string>
#include <string_view>

#include "annals/annals.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  annals::fuzz::ResetSandbox();
  annals::fuzz::PutFile("r.txt", text);
  std::string race = "Foo";
  size_t end = text.find_first_of("\r\n\x1a");
  if (end != std::string_view::npos && end > 0 && end < 40 &&
      text.substr(0, end).find('\0') == std::string_view::npos &&
      text[0] != '/' && text[0] != '-') {
    race = std::string(text.substr(0, end));
  }
  annals::fuzz::RequireCode(
      annals::fuzz::RunChecked(annals::AnnalsMain,
                               {"/Ftxt", "/Ir.txt", race, "0", "$7FFF"}),
      {0});
  return 0;
}
