#pragma once
// CRCs of ISO/IEC 13239 as used by ISO/IEC 14443-3.
#include <cstdint>
#include <span>

// CRC_B (CRC-16 of ISO/IEC 13239): reflected polynomial 8408h, preset FFFFh, inverted result.
// Check value 906Eh over the ASCII digits "123456789". Sent least significant byte first.
uint16_t CrcB(std::span<const uint8_t> data);

// CRC_A of ISO/IEC 14443-3: same polynomial, preset 6363h, result not inverted.
uint16_t CrcA(std::span<const uint8_t> data);
