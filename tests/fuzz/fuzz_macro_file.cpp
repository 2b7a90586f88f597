// The macro file reader on arbitrary text: parse, format, parse gives the same table, and
// formatting is then stable.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "terminal/macro_file.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const MacroTable first = ParseMacroText(text);
  const std::string formatted = FormatMacroText(first);
  const MacroTable second = ParseMacroText(formatted);
  Check(second == first);
  Check(FormatMacroText(second) == formatted);
  for (const auto& entry : first) {
    ExpandMacro(first, "\"" + entry.first + "\"");
  }
  return 0;
}
