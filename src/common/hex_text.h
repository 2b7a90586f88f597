#pragma once
// Hexadecimal text helpers shared by the link, the pages and the tools.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Hex text to a number, read from the last character to the first. Characters that are not
// hex digits count as 0 but keep their place; only the last eight characters matter.
uint32_t ParseHexText(std::string_view text);

// Two upper-case hex digits per byte; `separator` goes after every byte when not empty.
std::string BytesToHex(std::span<const uint8_t> bytes, std::string_view separator = {});

// One byte as two upper-case hex digits.
inline std::string HexByte(uint8_t byte) { return BytesToHex(std::span<const uint8_t>(&byte, 1)); }

// Hex pairs to bytes through ParseHexText; a last odd digit is ignored.
std::string HexPairsToBytes(std::string_view text);

// Keeps only 0-9 and A-F, upper-cased. Used by the hex input fields.
std::string FilterHexText(std::string_view text);
