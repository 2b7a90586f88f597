#pragma once
// Builds encrypted firmware files (.efw) for tests and demonstrations.
//
// The file: one header block (the marker 55 FE AC 11 BC 00 80 and a free eighth byte) encrypted
// with two-key triple DES under the password key (the password's bytes, zero-padded to 16), then
// the image in 8-byte blocks, each encrypted under the current key pair. After every block the
// pair moves on: K1 := K1 xor K2 and K2 := plain block xor the old K2, byte by byte.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "link/des.h"

namespace efw {

inline std::vector<uint8_t> Build(const std::vector<uint8_t>& plain, const std::string& password,
                                  uint8_t headerByte7 = 0x00) {
  std::array<uint8_t, 16> key{};
  for (size_t i = 0; i < password.size() && i < key.size(); ++i) key[i] = static_cast<uint8_t>(password[i]);
  std::array<uint8_t, 8> k1{}, k2{};
  for (int i = 0; i < 8; ++i) {
    k1[i] = key[i];
    k2[i] = key[8 + i];
  }
  std::vector<uint8_t> out;
  std::array<uint8_t, 8> header{0x55, 0xFE, 0xAC, 0x11, 0xBC, 0x00, 0x80, headerByte7};
  TripleDesEncrypt(k1, k2, header);
  out.insert(out.end(), header.begin(), header.end());
  for (size_t at = 0; at + 8 <= plain.size(); at += 8) {
    std::array<uint8_t, 8> block;
    for (int i = 0; i < 8; ++i) block[i] = plain[at + i];
    std::array<uint8_t, 8> cipher = block;
    TripleDesEncrypt(k1, k2, cipher);
    out.insert(out.end(), cipher.begin(), cipher.end());
    for (int i = 0; i < 8; ++i) {
      const uint8_t oldK2 = k2[i];
      k1[i] ^= oldK2;
      k2[i] = block[i] ^ oldK2;
    }
  }
  return out;
}

// A recognisable plain image of n 256-byte chunks: byte j of chunk i is (i * 31 + j * 7) & FFh.
inline std::vector<uint8_t> SampleImage(int chunks) {
  std::vector<uint8_t> plain;
  for (int i = 0; i < chunks; ++i) {
    for (int j = 0; j < 256; ++j) plain.push_back(static_cast<uint8_t>(i * 31 + j * 7));
  }
  return plain;
}

// What the bootloader should receive for a plain image: 249 of every 256 bytes, and the first
// payload byte replaced by 06h (07h with EEPROM data).
inline std::vector<uint8_t> ExpectedPayloads(const std::vector<uint8_t>& plain, bool eeprom) {
  std::vector<uint8_t> out;
  for (size_t at = 0; at + 256 <= plain.size(); at += 256) {
    out.insert(out.end(), plain.begin() + static_cast<long>(at), plain.begin() + static_cast<long>(at) + 249);
  }
  if (!out.empty()) out[0] = eeprom ? 0x07 : 0x06;
  return out;
}

}  // namespace efw
