// DES and triple DES against the published known-answer results, and the key classification.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "common/hex_text.h"
#include "link/des.h"

namespace {

// Parses hex text into an 8-byte block. Bytes past the eighth are dropped and missing ones stay
// zero, so "0123" gives 01 23 00 00 00 00 00 00.
std::array<uint8_t, 8> Block(const std::string& hex) {
  std::array<uint8_t, 8> b{};
  const std::string bytes = HexPairsToBytes(hex);
  for (size_t i = 0; i < 8 && i < bytes.size(); ++i) b[i] = static_cast<uint8_t>(bytes[i]);
  return b;
}

// Blocks are compared as hex text so that a failing EXPECT_EQ prints readable values.
std::string Hex(const std::array<uint8_t, 8>& b) { return BytesToHex(b); }

// One known-answer triple: key, plaintext and expected ciphertext, all as 16 hex digits.
struct Vector {
  const char* key;
  const char* plain;
  const char* cipher;
};

// FIPS 46-3 / SP 800-17 known answers and the classic worked examples.
constexpr Vector kVectors[] = {
    {"0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},
    {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
    {"0101010101010101", "8000000000000000", "95F8A5E5DD31D900"},
    {"0101010101010101", "4000000000000000", "DD7F121CA5015619"},
    {"0101010101010101", "2000000000000000", "2E8653104F3834EA"},
    {"8001010101010101", "0000000000000000", "95A8D72813DAA94D"},
    {"4001010101010101", "0000000000000000", "0EEC1487DD8C26D5"},
    {"1046913489980131", "0000000000000000", "88D55E54F54C97B4"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "690F5B0D9A26939B"},
    {"0000000000000000", "0000000000000000", "8CA64DE9C1B123A7"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "7359B2163E4EDC58"},
};

// Each vector is encrypted in place and then decrypted in the same buffer. This checks the cipher
// against the published answer and checks that decryption exactly inverts it. SCOPED_TRACE names
// the key of a failing vector.
TEST(Des, KnownAnswersEncryptAndDecrypt) {
  for (const Vector& v : kVectors) {
    SCOPED_TRACE(v.key);
    const auto key = Block(v.key);
    auto block = Block(v.plain);
    DesEncrypt(key, block);
    EXPECT_EQ(Hex(block), v.cipher);
    DesDecrypt(key, block);
    EXPECT_EQ(Hex(block), v.plain);
  }
}

// Only 56 of the 64 key bits take part, and the low bit of each byte is parity. Clearing bit 0
// turns 01 23 45 67 89 AB CD EF into 00 22 44 66 88 AA CC EE, and the ciphertext must not change.
TEST(Des, ParityBitsOfTheKeyAreIgnored) {
  auto a = Block("0123456789ABCDEF");
  auto b = a;
  DesEncrypt(Block("0123456789ABCDEF"), a);
  DesEncrypt(Block("0022446688AACCEE"), b);  // the same key with every bit 0 cleared
  EXPECT_EQ(Hex(a), Hex(b));
}

// With both halves equal, encrypt-decrypt-encrypt collapses to one encryption with that key, so
// every single-DES answer must come out unchanged.
TEST(Des, TripleDesWithEqualHalvesIsSingleDes) {
  for (const Vector& v : kVectors) {
    const auto key = Block(v.key);
    auto block = Block(v.plain);
    TripleDesEncrypt(key, key, block);
    EXPECT_EQ(Hex(block), v.cipher) << v.key;
    TripleDesDecrypt(key, key, block);
    EXPECT_EQ(Hex(block), v.plain) << v.key;
  }
}

// The expected block is built by hand as encrypt with k1, decrypt with k2, encrypt with k1. This
// pins down both the order of steps and which key goes where.
TEST(Des, TripleDesIsEncryptDecryptEncrypt) {
  const auto k1 = Block("0123456789ABCDEF");
  const auto k2 = Block("FEDCBA9876543210");
  auto expected = Block("4E6F772069732074");
  DesEncrypt(k1, expected);
  DesDecrypt(k2, expected);
  DesEncrypt(k1, expected);
  auto block = Block("4E6F772069732074");
  TripleDesEncrypt(k1, k2, block);
  EXPECT_EQ(Hex(block), Hex(expected));
  TripleDesDecrypt(k1, k2, block);
  EXPECT_EQ(Hex(block), "4E6F772069732074");
}

// Both an all-zero key and its form with parity bits set must be classified WEAK, because parity
// is ignored. A key that differs from the weak all-zero key only in its last byte must be GOOD.
TEST(Des, KeyClassification) {
  struct Case {
    const char* key;
    const char* verdict;
  } cases[] = {
      {"0000000000000000", "WEAK"},      {"0101010101010101", "WEAK"},  // with parity bits
      {"FEFEFEFEFEFEFEFE", "WEAK"},      {"FFFFFFFFFFFFFFFF", "WEAK"},
      {"1F1F1F1F0E0E0E0E", "WEAK"},      {"E0E0E0E0F1F1F1F1", "WEAK"},
      {"01FE01FE01FE01FE", "SEMI WEAK"}, {"00FE00FE00FE00FE", "SEMI WEAK"},
      {"1FE01FE00EF10EF1", "SEMI WEAK"}, {"FEE0FEE0FEF0FEF0", "SEMI WEAK"},
      {"E001E001F101F101", "SEMI WEAK"}, {"011F011F010E010E", "SEMI WEAK"},
      {"0123456789ABCDEF", "GOOD"},      {"00000000000000FE", "GOOD"},
  };
  // The verdict is compared as an exact string, including the space in "SEMI WEAK".
  for (const Case& c : cases) EXPECT_EQ(ClassifyDesKey(Block(c.key)), c.verdict) << c.key;
}

}  // namespace
