/*
 * Converts between bytes and hex text for display and input. ParseHexText reads digits from the
 * right, and HexPairsToBytes feeds it two characters at a time. BytesToHex writes upper-case
 * pairs, and FilterHexText removes everything but hex digits.
 */
#include "common/hex_text.h"

#include <cctype>

uint32_t ParseHexText(std::string_view text) {
  uint32_t value = 0;
  const size_t n = text.size();
  // Walking from the end, k is the digit's power of 16. For "1G3", the '3' gives 3, the 'G' counts
  // 0 and the '1' adds 0x100, so the value is 0x103.
  for (size_t k = 0; k < n && k < 8; ++k) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[n - 1 - k])));
    uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<uint32_t>(c - 'a' + 10);
    }
    value |= digit << (4 * k);
  }
  return value;
}

std::string BytesToHex(std::span<const uint8_t> bytes, std::string_view separator) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * (2 + separator.size()));
  for (uint8_t b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0x0F]);
    out.append(separator);
  }
  return out;
}

std::string HexPairsToBytes(std::string_view text) {
  std::string out;
  const size_t n = text.size() / 2;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    // A two-character pair is at most 0xFF, so the mask only narrows the type. With "12A", n is 1
    // and the lone 'A' is dropped.
    out.push_back(static_cast<char>(ParseHexText(text.substr(2 * i, 2)) & 0xFF));
  }
  return out;
}

std::string FilterHexText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'F')) out.push_back(u);
  }
  return out;
}
