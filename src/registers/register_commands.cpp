/*
 * Sends register reads and writes to a reader, through ExecuteCommand or through SendCommand
 * followed by ReceiveAnswer. The whole-map reads and writes walk RegisterLocations for the family,
 * so reads and writes always use the same register order.
 */
#include "registers/register_commands.h"

#include "common/hex_text.h"

namespace {

void Exchange(CReaderDevice* device, std::string_view name, const std::string& parameters) {
  std::string answer;
  // The answer is collected and then dropped.
  ExecuteCommand(parameters, name, device, answer);
}

}  // namespace

uint8_t RegisterValueFromAnswer(bool asciiMode, std::string_view answer) {
  if (asciiMode) return static_cast<uint8_t>(ParseHexText(answer) & 0xFF);
  // In binary mode the value is the byte at index 1 of the answer; an answer shorter than two
  // bytes gives 0.
  return answer.size() >= 2 ? static_cast<uint8_t>(answer[1]) : 0;
}

uint8_t ReadRegister(CReaderDevice* device, bool asciiMode, uint8_t address) {
  if (!device || !device->port) return 0;
  std::string answer;
  const std::string parameters = ReadRegisterParameters(asciiMode, address);
  if (asciiMode) {
    ExecuteCommand(parameters, "read register", device, answer);
  } else {
    // Sent and collected in two steps; Normal read mode so that a polling port cannot swallow
    // the answer.
    const ReadModeGuard normal(device->port);
    if (SendCommand(device, parameters, "read register") != 0) ReceiveAnswer(device, answer);
  }
  // In binary mode, an answer left empty by a failed send gives 0.
  return RegisterValueFromAnswer(asciiMode, answer);
}

void WriteRegister(CReaderDevice* device, bool asciiMode, uint8_t address, uint8_t value) {
  Exchange(device, "write register", WriteRegisterParameters(asciiMode, address, value));
}

void SetRegisterImmediately(CReaderDevice* device, bool asciiMode, uint8_t number, uint8_t value) {
  Exchange(device, "og", ImmediateParameters(asciiMode, number, value));
}

void SetFlagImmediately(CReaderDevice* device, bool asciiMode, uint8_t number, uint8_t state) {
  Exchange(device, "of", ImmediateParameters(asciiMode, number, state));
}

RegisterValues ReadAllRegisters(CReaderDevice* device, bool asciiMode, int family) {
  RegisterValues values;
  for (const RegisterLocation& where : RegisterLocations(family))
    ValueAt(values, where) = ReadRegister(device, asciiMode, where.address);
  return values;
}

void WriteAllRegisters(CReaderDevice* device, bool asciiMode, int family, const RegisterValues& values) {
  // Addresses and values come in RegisterLocations order, the same order ReadAllRegisters reads
  // in.
  for (auto [address, value] : RegisterWrites(family, values)) WriteRegister(device, asciiMode, address, value);
}

bool ApplyRegisterSection(CReaderDevice* device, bool asciiMode, int family, std::string_view settingsText,
                          RegisterValues* written) {
  if (!device || !device->port) return false;
  // The registers are read first so that those the section does not name keep the reader's current
  // values.
  RegisterValues values = ReadAllRegisters(device, asciiMode, family);
  if (!ReadRegisterSection(settingsText, values)) return false;
  ResyncAscii(device->port);
  WriteAllRegisters(device, asciiMode, family, values);
  // Filled only on success, with the full map exactly as it was written.
  if (written) *written = values;
  return true;
}
