#pragma once
// The parts of the shell's dialogs and texts that are plain computation. No Qt here.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Open Reader manual: the seven baud rates of the radio group, top to bottom.
inline constexpr std::array<int32_t, 7> kManualBaudRates{9600, 19200, 38400, 57600, 115200, 230400, 460800};
// Index of the baud button to check; 0 ("9600") for a rate not in the list.
int BaudButtonIndex(int32_t baudRate);
// Any protocol other than 0 checks "Binary Mode".
inline bool BinaryModeChecked(int protocol) { return protocol != 0; }

// Select Station ID: entries for the bytes up to the first 00h, as unsigned decimal numbers.
std::vector<std::string> StationIdEntries(const std::vector<uint8_t>& list);
// The ID an entry text stands for (the low byte of its decimal value).
uint8_t StationIdFromEntry(std::string_view text);
// Stores `id` as the first byte of the list (the dialog's result), growing an empty list.
void StoreChosenStationId(std::vector<uint8_t>& list, uint8_t id);

// Set Communication Timeout.
inline constexpr int kMinTimeoutMs = 100;
inline constexpr int kMaxTimeoutMs = 10000;
int ClampTimeout(int ms);
// The edit field's text (digits only) converted and clamped.
int TimeoutFromText(std::string_view text);

// current directory + separator (unless already there) + "Quillon.mac".
std::string MacroFilePath(std::string_view currentDirectory);

// The About box text.
std::string AboutText(std::string_view productName, std::string_view productVersion, std::string_view legalNotice,
                      std::string_view companyName, std::string_view linkVersion);

// The hex input fields: keeps only 0-9 and A-F (upper-cased); the caret goes back where the
// selection started, one place further left for every dropped character, not before the start.
struct HexFieldEdit {
  std::string text;
  int caret = 0;
  bool rewrite = false;  // the text differs from what was typed
};
HexFieldEdit FilterHexField(std::string_view typed, int selectionStart);
