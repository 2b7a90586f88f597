/*
 * Builds register command parameters: hex text of the bytes in ASCII mode, or the raw bytes passed
 * to MakeCounted in binary mode.
 */
#include "link/register_parameters.h"

#include "common/hex_text.h"
#include "common/reader_buffer.h"

std::string ReadRegisterParameters(bool asciiMode, uint8_t address) {
  const uint8_t bytes[] = {address};
  return asciiMode ? BytesToHex(bytes) : MakeCounted(std::string(1, static_cast<char>(address)));
}

std::string WriteRegisterParameters(bool asciiMode, uint8_t address, uint8_t value) {
  const uint8_t bytes[] = {address, value};
  return asciiMode ? BytesToHex(bytes)
                   : MakeCounted(std::string{static_cast<char>(address), static_cast<char>(value)});
}

// Same two-byte layout as a register write, with the number in the address position and then the
// value.
std::string ImmediateParameters(bool asciiMode, uint8_t number, uint8_t value) {
  return WriteRegisterParameters(asciiMode, number, value);
}
