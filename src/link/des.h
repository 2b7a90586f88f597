#pragma once
// DES and two-key triple DES on one 8-byte block, in place. Byte 0 holds the most significant
// bits; the parity bit (bit 0) of each key byte is ignored.
#include <cstdint>
#include <span>
#include <string_view>

using DesBlock = std::span<uint8_t, 8>;
using DesKey = std::span<const uint8_t, 8>;

void DesEncrypt(DesKey key, DesBlock block);
void DesDecrypt(DesKey key, DesBlock block);
// E(K1, D(K2, E(K1, block))).
void TripleDesEncrypt(DesKey k1, DesKey k2, DesBlock block);
// D(K1, E(K2, D(K1, block))).
void TripleDesDecrypt(DesKey k1, DesKey k2, DesBlock block);

// "WEAK", "SEMI WEAK" or "GOOD"; parity bits are cleared before the comparison.
std::string_view ClassifyDesKey(DesKey key);
