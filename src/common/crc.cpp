/*
 * CrcA and CrcB share one reflected CRC-16 loop that takes each byte in least significant bit
 * first. They differ only in the preset value and in whether the result is inverted.
 */
#include "common/crc.h"

namespace {
uint16_t Crc16Reflected(std::span<const uint8_t> data, uint16_t crc) {
  for (uint8_t byte : data) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0x8408) : static_cast<uint16_t>(crc >> 1);
    }
  }
  return crc;
}
}  // namespace

uint16_t CrcB(std::span<const uint8_t> data) {
  return static_cast<uint16_t>(~Crc16Reflected(data, 0xFFFF));
}

uint16_t CrcA(std::span<const uint8_t> data) { return Crc16Reflected(data, 0x6363); }
