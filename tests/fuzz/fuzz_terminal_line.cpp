// Typed terminal lines ("Command:Data (remark)") and hex text, for a binary and an ASCII reader
// and with no reader open. Nothing may throw or read out of bounds, and the pieces of a line
// come from the line.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/hex_text.h"
#include "common/reader_buffer.h"
#include "link/reader_link.h"
#include "terminal/terminal_line_parser.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // Hex text: only the last eight characters count.
  const uint32_t value = ParseHexText(text);
  if (text.size() > 8) Check(value == ParseHexText(text.substr(text.size() - 8)));
  const std::string bytes = HexPairsToBytes(text);
  Check(bytes.size() == text.size() / 2);
  const std::string filtered = FilterHexText(text);
  Check(filtered.size() <= text.size());
  for (char c : filtered) Check((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'));
  // Hex of bytes reads back as the same bytes.
  const std::string hex = BytesToHex(AsBytes(text));
  Check(HexPairsToBytes(hex) == text);

  static CDeviceGimlet2 device;  // without a port: translation only
  for (const bool ascii : {true, false}) {
    for (const CReaderDevice* reader : {static_cast<const CReaderDevice*>(&device), static_cast<const CReaderDevice*>(nullptr)}) {
      const ParsedTerminalLine line = ParseTerminalLine(text, reader, ascii, false);
      Check(line.command.size() <= text.size());
      if (!ascii) Check(line.data.empty() || static_cast<uint8_t>(line.data[0]) + 1u == line.data.size());
      if (line.hasRemark) Check(text.find(line.remark) != std::string_view::npos);
      IsResetLine(line.command, line.data, ascii);
      IsEmptyLine(line.command, line.data, ascii);
      const ParsedTerminalLine hidden = ParseTerminalLine(text, reader, ascii, true);
      Check(hidden.command == line.command && hidden.data == line.data);
    }
  }
  return 0;
}
