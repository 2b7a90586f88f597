/*
 * Pads key and data texts with zeros, turns hex digit pairs into 8-byte blocks, and runs one
 * single DES or two-key triple DES operation on them. It also gives the strength verdict of each
 * key half.
 */
#include "tools/des_tool_logic.h"

#include <array>
#include <cstdint>

#include "common/hex_text.h"
#include "link/des.h"

namespace {

// Text at or above width comes back unchanged; "ABC" at width 16 gives thirteen zeros followed by
// "ABC".
std::string PadLeft(std::string_view text, size_t width) {
  std::string out;
  if (text.size() < width) out.assign(width - text.size(), '0');
  out.append(text);
  return out;
}

// Bytes from digit pairs first..first+7 of the text; missing pairs give 0.
std::array<uint8_t, 8> PairsToBytes(std::string_view text, size_t first) {
  std::array<uint8_t, 8> out{};
  for (size_t i = 0; i < 8; ++i) {
    // With first set to 8, reading starts at character 16, where the second half of a 32-digit key
    // begins.
    const size_t at = 2 * (first + i);
    if (at >= text.size()) break;
    out[i] = static_cast<uint8_t>(ParseHexText(text.substr(at, 2)) & 0xFF);
  }
  return out;
}

}  // namespace

std::string FormatDesKeyText(std::string_view key) { return PadLeft(key, key.size() > 16 ? 32 : 16); }

std::string FormatDesDataText(std::string_view data) { return PadLeft(data, 16); }

std::string DesToolCrypt(std::string_view keyText, std::string_view dataText, bool encrypt) {
  const auto k1 = PairsToBytes(keyText, 0);
  auto block = PairsToBytes(dataText, 0);
  // Any other length, such as 16 or an unpadded 20, uses single DES with the first 16 digits.
  if (keyText.size() == 32) {
    const auto k2 = PairsToBytes(keyText, 8);
    encrypt ? TripleDesEncrypt(k1, k2, block) : TripleDesDecrypt(k1, k2, block);
  } else {
    encrypt ? DesEncrypt(k1, block) : DesDecrypt(k1, block);
  }
  return BytesToHex(block);
}

DesKeyStrength DesToolKeyStrength(std::string_view keyText) {
  DesKeyStrength strength;
  strength.left = std::string(ClassifyDesKey(PairsToBytes(keyText, 0)));
  strength.right = keyText.size() == 32 ? std::string(ClassifyDesKey(PairsToBytes(keyText, 8))) : "N/A";
  return strength;
}
