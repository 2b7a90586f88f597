/*
 * Plain computations behind the shell's dialogs: which baud button to check, station ID entries
 * and back, timeout clamping, the macro file path, the About text and hex input filtering. Only
 * standard strings and vectors are used, so the dialogs keep just the widget work.
 */
#include "app/dialog_logic.h"

#include "app/settings_format.h"
#include "common/hex_text.h"

// A linear search over the seven rates; a rate not in the table, such as 14400, falls back to
// index 0.
int BaudButtonIndex(int32_t baudRate) {
  for (size_t i = 0; i < kManualBaudRates.size(); ++i) {
    if (kManualBaudRates[i] == baudRate) return static_cast<int>(i);
  }
  return 0;
}

// The list ends at the first zero byte, so {3, 7, 0, 9} yields "3" and "7", and a list starting
// with 0 yields none.
std::vector<std::string> StationIdEntries(const std::vector<uint8_t>& list) {
  std::vector<std::string> entries;
  for (uint8_t id : list) {
    if (id == 0) break;
    entries.push_back(std::to_string(static_cast<unsigned>(id)));
  }
  return entries;
}

// Only the low byte survives, so "300" gives 44.
uint8_t StationIdFromEntry(std::string_view text) {
  return static_cast<uint8_t>(settings::ToInt(text) & 0xFF);
}

void StoreChosenStationId(std::vector<uint8_t>& list, uint8_t id) {
  if (list.empty()) list.push_back(id);
  else list[0] = id;
}

int ClampTimeout(int ms) {
  if (ms < kMinTimeoutMs) return kMinTimeoutMs;
  if (ms > kMaxTimeoutMs) return kMaxTimeoutMs;
  return ms;
}

int TimeoutFromText(std::string_view text) { return ClampTimeout(settings::ToInt(text)); }

std::string MacroFilePath(std::string_view currentDirectory) {
  std::string path(currentDirectory);
  if (path.empty() || path.back() != '/') path.push_back('/');
  path.append("Quillon.mac");
  return path;
}

std::string AboutText(std::string_view productName, std::string_view productVersion, std::string_view legalNotice,
                      std::string_view companyName, std::string_view linkVersion) {
  std::string text;
  text.append(" ").append(productName).append(" Version ").append(productVersion).append("\n\n ");
  text.append(legalNotice).append("\n ").append(companyName).append("\n\n Reader DLL Version ");
  text.append(linkVersion).append(" used.");
  return text;
}

// The caret moves left by the number of dropped characters and is kept within 0 and the new
// length: "1G2" with selection start 3 becomes "12" with caret 2. An upper-cased letter drops
// nothing but still sets rewrite.
HexFieldEdit FilterHexField(std::string_view typed, int selectionStart) {
  HexFieldEdit result;
  result.text = FilterHexText(typed);
  const int dropped = static_cast<int>(typed.size() - result.text.size());
  result.rewrite = result.text != typed;
  int caret = selectionStart - dropped;
  if (caret < 0) caret = 0;
  if (caret > static_cast<int>(result.text.size())) caret = static_cast<int>(result.text.size());
  result.caret = caret;
  return result;
}
