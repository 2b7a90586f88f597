#include "link/des.h"

#include <array>
#include <cstring>

namespace {

// The permutations and S-boxes of the standard, with bit 1 the most significant.
constexpr uint8_t kIP[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                             62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                             57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                             61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
constexpr uint8_t kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                            2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
constexpr uint8_t kPC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                              10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                              63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                              14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
constexpr uint8_t kPC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                              26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                              51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
constexpr uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
constexpr uint8_t kS[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0, 7,  0, 15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5,  3,  8,  4,  1,  14, 8,  13, 6, 2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2,  4,  9,  1,  7,  5,  11, 3,  14, 10, 0, 6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7, 2,  13, 12, 0, 5,  10, 3,  13, 4,  7,  15, 2,
     8,  14, 12, 0,  1,  10, 6,  9,  11, 5, 0,  14, 7,  11, 10, 4, 13, 1,  5,  8,  12, 6,
     9,  3,  2,  15, 13, 8,  10, 1,  3,  15, 4,  2,  11, 6,  7,  12, 0, 5,  14, 9},
    {10, 0,  9,  14, 6,  3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8,  13, 7,  0,  9,  3,  4,
     6,  10, 2,  8,  5,  14, 12, 11, 15, 1,  13, 6,  4,  9,  8,  15, 3,  0,  11, 1,  2,  12,
     5,  10, 14, 7,  1,  10, 13, 0,  6,  9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3,  0,  6,  9,  10, 1,  2, 8,  5,  11, 12, 4,  15, 13, 8,  11, 5,  6,  15,
     0,  3,  4,  7,  2,  12, 1,  10, 14, 9, 10, 6,  9,  0,  12, 11, 7,  13, 15, 1,  3,  14,
     5,  2,  8,  4,  3,  15, 0,  6,  10, 1, 13, 8,  9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6,  8,  5,  3,  15, 13, 0, 14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5,  0,  15, 10, 3,  9,  8,  6,  4,  2,  1,  11, 10, 13, 7, 8,  15, 9,  12, 5,
     6,  3,  0,  14, 11, 8,  12, 7,  1,  14, 2,  13, 6,  15, 0,  9,  10, 4, 5,  3},
    {12, 1,  10, 15, 9,  2,  6,  8,  0,  13, 3,  4,  14, 7,  5,  11, 10, 15, 4,  2,  7,  12,
     9,  5,  6,  1,  13, 14, 0,  11, 3,  8,  9,  14, 15, 5,  2,  8,  12, 3,  7,  0,  4,  10,
     1,  13, 11, 6,  4,  3,  2,  12, 9,  5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0,  8,  13, 3,  12, 9,  7,  5,  10, 6,  1,  13, 0,  11, 7,  4,  9,
     1,  10, 14, 3,  5,  12, 2,  15, 8,  6,  1,  4,  11, 13, 12, 3,  7,  14, 10, 15, 6,  8,
     0,  5,  9,  2,  6,  11, 13, 8,  1,  4,  10, 7,  9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2,  8,  4,  6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7,  1,  15, 13, 8,  10, 3,
     7,  4,  12, 5,  6,  11, 0,  14, 9,  2,  7,  11, 4,  1,  9,  12, 14, 2,  0,  6,  10, 13,
     15, 3,  5,  8,  2,  1,  14, 7,  4,  10, 8,  13, 15, 12, 9,  0,  3,  5,  6,  11}};

// Bit b (1 = most significant) of a value `width` bits wide.
constexpr uint64_t Bit(int b, int width) { return uint64_t{1} << (width - b); }

// Subkeys are kept in the layout the round function reads them: the expansion groups of R come
// from two rotations of R (X = R rotated left by 1 gives groups 7, 5, 3, 1 in its bytes 0..3,
// Y = X rotated right by 4 gives groups 6, 4, 2, 0), so the 6-bit subkey groups sit in the bytes
// of two 32-bit words the same way: low word for X, high word for Y.
constexpr uint64_t PackedSubkeyBit(int i) {
  const int group = i / 6;
  const int weight = 5 - i % 6;
  const int position = group % 2 == 1 ? 8 * ((7 - group) / 2) + weight : 32 + 8 * ((6 - group) / 2) + weight;
  return uint64_t{1} << position;
}

// Lookup tables derived once from the tables above, so that every permutation is a handful of
// table reads: by byte (initial and final permutation, PC-1), by 7-bit group (PC-2), and the
// S-boxes combined with P.
struct Tables {
  uint64_t ip[8][256];
  uint64_t fp[8][256];
  uint64_t pc1[8][256];     // 56-bit C||D
  uint64_t pc2[8][128];     // from 7-bit groups of the 56-bit C||D to the packed subkey
  uint32_t sp[8][64];

  Tables() {
    // A 64-bit permutation given as "output bit i takes input bit table[i]", split by input byte.
    auto byByte = [](uint64_t (&out)[8][256], const uint8_t* table, int outWidth) {
      for (int byte = 0; byte < 8; ++byte) {
        for (int v = 0; v < 256; ++v) {
          uint64_t r = 0;
          for (int i = 0; i < outWidth; ++i) {
            const int in = table[i] - 1;  // 0-based input bit, 0 = most significant
            if (in / 8 == byte && (v & (0x80 >> (in % 8))) != 0) r |= Bit(i + 1, outWidth);
          }
          out[byte][v] = r;
        }
      }
    };
    byByte(ip, kIP, 64);
    uint8_t inverse[64];
    for (int i = 0; i < 64; ++i) inverse[kIP[i] - 1] = static_cast<uint8_t>(i + 1);
    byByte(fp, inverse, 64);
    byByte(pc1, kPC1, 56);
    for (int group = 0; group < 8; ++group) {
      for (int v = 0; v < 128; ++v) {
        uint64_t r = 0;
        for (int i = 0; i < 48; ++i) {
          const int in = kPC2[i] - 1;  // 0-based bit of the 56-bit C||D
          if (in / 7 == group && (v & (0x40 >> (in % 7))) != 0) r |= PackedSubkeyBit(i);
        }
        pc2[group][v] = r;
      }
    }
    for (int box = 0; box < 8; ++box) {
      for (int v = 0; v < 64; ++v) {
        const int row = ((v >> 4) & 2) | (v & 1);
        const int column = (v >> 1) & 0xF;
        const uint32_t pre = static_cast<uint32_t>(kS[box][row * 16 + column]) << (28 - 4 * box);
        uint32_t r = 0;
        for (int i = 0; i < 32; ++i) {
          if (pre & Bit(kP[i], 32)) r |= static_cast<uint32_t>(Bit(i + 1, 32));
        }
        sp[box][v] = r;
      }
    }
  }
};

const Tables& T() {
  static const Tables tables;
  return tables;
}

using Schedule = std::array<uint64_t, 16>;  // packed subkeys, see PackedSubkeyBit

void MakeSchedule(DesKey key, Schedule& ks) {
  const Tables& t = T();
  uint64_t cd = 0;
  for (int i = 0; i < 8; ++i) cd |= t.pc1[i][key[i]];
  uint32_t c = static_cast<uint32_t>(cd >> 28) & 0x0FFFFFFF;
  uint32_t d = static_cast<uint32_t>(cd) & 0x0FFFFFFF;
  for (int round = 0; round < 16; ++round) {
    const int s = kShifts[round];
    c = ((c << s) | (c >> (28 - s))) & 0x0FFFFFFF;
    d = ((d << s) | (d >> (28 - s))) & 0x0FFFFFFF;
    const uint64_t both = (uint64_t{c} << 28) | d;
    uint64_t k = 0;
    for (int g = 0; g < 8; ++g) k |= t.pc2[g][(both >> (49 - 7 * g)) & 0x7F];
    ks[round] = k;
  }
}

inline uint32_t Rotl(uint32_t v, int s) { return s == 0 ? v : (v << s) | (v >> (32 - s)); }

inline uint32_t F(uint32_t r, uint64_t k, const Tables& t) {
  const uint32_t x = Rotl(r, 1) ^ static_cast<uint32_t>(k);
  const uint32_t y = Rotl(r, 29) ^ static_cast<uint32_t>(k >> 32);
  return t.sp[7][x & 0x3F] | t.sp[5][(x >> 8) & 0x3F] | t.sp[3][(x >> 16) & 0x3F] | t.sp[1][(x >> 24) & 0x3F] |
         t.sp[6][y & 0x3F] | t.sp[4][(y >> 8) & 0x3F] | t.sp[2][(y >> 16) & 0x3F] | t.sp[0][(y >> 24) & 0x3F];
}

uint64_t Load(const uint8_t* b) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | b[i];
  return v;
}

void Store(uint64_t v, uint8_t* b) {
  for (int i = 7; i >= 0; --i) {
    b[i] = static_cast<uint8_t>(v);
    v >>= 8;
  }
}

// The sixteen rounds between the initial and final permutations; decryption runs the schedule
// backwards.
uint64_t Rounds(uint64_t permuted, const Schedule& ks, bool decrypt) {
  const Tables& t = T();
  uint32_t l = static_cast<uint32_t>(permuted >> 32);
  uint32_t r = static_cast<uint32_t>(permuted);
  for (int i = 0; i < 16; ++i) {
    const uint32_t next = l ^ F(r, ks[decrypt ? 15 - i : i], t);
    l = r;
    r = next;
  }
  return (uint64_t{r} << 32) | l;
}

uint64_t Permute(const uint64_t (&table)[8][256], uint64_t v) {
  uint64_t r = 0;
  for (int i = 0; i < 8; ++i) r |= table[i][(v >> (56 - 8 * i)) & 0xFF];
  return r;
}

uint64_t Crypt(uint64_t v, const Schedule& ks, bool decrypt) {
  const Tables& t = T();
  return Permute(t.fp, Rounds(Permute(t.ip, v), ks, decrypt));
}

void Single(DesKey key, DesBlock block, bool decrypt) {
  Schedule ks;
  MakeSchedule(key, ks);
  Store(Crypt(Load(block.data()), ks, decrypt), block.data());
}

void Triple(DesKey k1, DesKey k2, DesBlock block, bool decrypt) {
  Schedule s1, s2;
  MakeSchedule(k1, s1);
  MakeSchedule(k2, s2);
  const Tables& t = T();
  // The final permutation of one stage and the initial permutation of the next cancel out.
  uint64_t v = Permute(t.ip, Load(block.data()));
  v = Rounds(v, s1, decrypt);
  v = Rounds(v, s2, !decrypt);
  v = Rounds(v, s1, decrypt);
  Store(Permute(t.fp, v), block.data());
}

constexpr std::array<uint64_t, 4> kWeak{0x0000000000000000, 0xFEFEFEFEFEFEFEFE, 0x1E1E1E1E0E0E0E0E,
                                        0xE0E0E0E0F0F0F0F0};
constexpr std::array<uint64_t, 12> kSemiWeak{
    0x00FE00FE00FE00FE, 0xFE00FE00FE00FE00, 0x1EE01EE00EF00EF0, 0xE01EE01EF00EF00E,
    0x00E000E000F000F0, 0xE000E000F000F000, 0x1EFE1EFE0EFE0EFE, 0xFE1EFE1EFE0EFE0E,
    0x001E001E000E000E, 0x1E001E000E000E00, 0xE0FEE0FEF0FEF0FE, 0xFEE0FEE0FEF0FEF0};

}  // namespace

void DesEncrypt(DesKey key, DesBlock block) { Single(key, block, false); }
void DesDecrypt(DesKey key, DesBlock block) { Single(key, block, true); }
void TripleDesEncrypt(DesKey k1, DesKey k2, DesBlock block) { Triple(k1, k2, block, false); }
void TripleDesDecrypt(DesKey k1, DesKey k2, DesBlock block) { Triple(k1, k2, block, true); }

std::string_view ClassifyDesKey(DesKey key) {
  const uint64_t v = Load(key.data()) & 0xFEFEFEFEFEFEFEFE;
  for (uint64_t entry : kWeak) {
    if (v == entry) return "WEAK";
  }
  for (uint64_t entry : kSemiWeak) {
    if (v == entry) return "SEMI WEAK";
  }
  return "GOOD";
}
