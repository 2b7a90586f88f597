/*
 * Holds each reader family's factory-reset register contents and the maps from "og" and "of"
 * command numbers to the registers and bits those commands change at once, as constant tables in
 * an anonymous namespace. Three public lookups read them: SimFactoryRegisters copies a family's
 * (address, value) list, while SimImmediateRegister and FindImmediateFlag pick a per-family table
 * through ImmediateRegisters or ImmediateFlags and scan it for the number. Families without a
 * table get an empty list or span, so the lookups report that nothing was found rather than
 * failing.
 */
#include "sim/sim_registers.h"

#include <span>

namespace sim {
namespace {

using Pairs = std::vector<std::pair<uint8_t, uint8_t>>;

// Value registers first, then the protocol registers and the operation-mode register.
const Pairs kSorrel014{{0x04, 0x01}, {0x06, 0x00}, {0x05, 0x01}};
const Pairs kSorrel015{{0x04, 0x01}, {0x06, 0x00}, {0x07, 0xFF}, {0x08, 0x00}, {0x05, 0x01}};
const Pairs kSorrel1{{0x04, 0x01}, {0x06, 0x00}, {0x07, 0x10}, {0x08, 0x10}, {0x09, 0xFF}, {0x05, 0x01}};
const Pairs kQuern{{0x0A, 0x01}, {0x0C, 0x00}, {0x0D, 0xFE}, {0x0F, 0x0A}, {0x11, 0x00},
                   {0x12, 0x01}, {0x0B, 0x01}, {0x0E, 0x3F}};
const Pairs kGimlet20{{0x0A, 0x01}, {0x0C, 0x00}, {0x0F, 0x0A}, {0x10, 0x00}, {0x11, 0x03}, {0x12, 0x23},
                      {0x14, 0x0A}, {0x15, 0x25}, {0x16, 0x00}, {0x17, 0x05}, {0x18, 0x50}, {0x19, 0x10},
                      {0x0B, 0x41}, {0x13, 0x00}, {0x0E, 0xFF}};
// Tamsin1 and Halyard1 share this one table; SimFactoryRegisters maps both families to it.
const Pairs kTamsinHalyard1{{0x0A, 0x01}, {0x0C, 0x00}, {0x0F, 0x0A}, {0x11, 0x00}, {0x12, 0x01},
                            {0x14, 0x0A}, {0x15, 0x0A}, {0x16, 0xA9}, {0x17, 0xA9}, {0x18, 0x69},
                            {0x19, 0x5E}, {0x1A, 0x68}, {0x1B, 0xA9}, {0x0B, 0x01}, {0x10, 0x00},
                            {0x0E, 0xFF}};
const Pairs kCorvid1{{0x0A, 0x01}, {0x0C, 0x00}, {0x0F, 0x0A}, {0x10, 0x00}, {0x11, 0x03}, {0x12, 0x23},
                     {0x14, 0x0A}, {0x15, 0x25}, {0x16, 0x00}, {0x17, 0x10}, {0x18, 0x50}, {0x19, 0x10},
                     {0x1A, 0x20}, {0x1D, 0x05}, {0x1E, 0xEB}, {0x0B, 0x41}, {0x13, 0x00}, {0x1B, 0x00},
                     {0x0E, 0xFF}};
const Pairs kGimlet2{{0x0A, 0x01}, {0x0C, 0x00}, {0x0F, 0x0A}, {0x10, 0x00}, {0x11, 0x03}, {0x12, 0x23},
                     {0x14, 0x0A}, {0x15, 0x25}, {0x16, 0x00}, {0x17, 0x10}, {0x18, 0x50}, {0x19, 0x10},
                     {0x1D, 0x05}, {0x1E, 0xEB}, {0x0B, 0x41}, {0x13, 0x00}, {0x0E, 0xFF}};

// "og" numbers and their registers.
struct ImmediateRegister {
  // Matched by value against the command's number, never used as an index.
  int number;
  uint8_t address;
};
constexpr ImmediateRegister kGimlet20Now[]{{0, 0x0F}, {1, 0x10}, {2, 0x11}, {3, 0x14},
                                           {4, 0x15}, {5, 0x17}, {6, 0x18}, {7, 0x19}};
// Entries need not be in number order (8 comes after 4 here) because the lookups search for the
// number rather than index by it.
constexpr ImmediateRegister kGimlet2Now[]{{0, 0x0F}, {1, 0x10}, {2, 0x11}, {3, 0x14}, {4, 0x15}, {8, 0x16},
                                          {5, 0x17}, {6, 0x18}, {7, 0x19}, {9, 0x1D}, {10, 0x1E}};
constexpr ImmediateRegister kCorvid1Now[]{{0, 0x0F}, {1, 0x10}, {2, 0x11}, {3, 0x14},  {4, 0x15},  {8, 0x16},
                                          {5, 0x17}, {6, 0x18}, {7, 0x19}, {11, 0x1A}, {9, 0x1D}, {10, 0x1E}};

// "of" numbers and their bits. Number 8 is a two-bit field (bits 4 and 5 of 13h).
constexpr SimImmediateFlag Bit(uint8_t address, uint8_t bit) { return {address, static_cast<uint8_t>(1u << bit), bit}; }
struct ImmediateFlagEntry {
  int number;
  SimImmediateFlag flag;
};
// Bit(0x0B, 2) yields mask 0x04 and shift 2; entry 8 spells out mask 0x30 with shift 4 because it
// spans two bits, so one mask and shift describe either kind of flag.
constexpr ImmediateFlagEntry kGimlet20Flags[]{
    {0, Bit(0x0B, 2)}, {1, Bit(0x0B, 3)}, {2, Bit(0x0B, 4)}, {3, Bit(0x0B, 5)}, {4, Bit(0x0B, 6)},
    {5, Bit(0x0B, 7)}, {6, Bit(0x13, 0)}, {7, Bit(0x13, 3)}, {8, {0x13, 0x30, 4}}};
constexpr ImmediateFlagEntry kGimlet2Flags[]{
    {0, Bit(0x0B, 2)}, {1, Bit(0x0B, 3)}, {2, Bit(0x0B, 4)}, {3, Bit(0x0B, 5)},      {4, Bit(0x0B, 6)},
    {5, Bit(0x0B, 7)}, {6, Bit(0x13, 0)}, {7, Bit(0x13, 3)}, {8, {0x13, 0x30, 4}}, {9, Bit(0x13, 6)},
    {10, Bit(0x13, 7)}};
constexpr ImmediateFlagEntry kCorvid1Flags[]{
    {0, Bit(0x0B, 2)},  {1, Bit(0x0B, 3)},  {2, Bit(0x0B, 4)},       {3, Bit(0x0B, 5)}, {4, Bit(0x0B, 6)},
    {5, Bit(0x0B, 7)},  {6, Bit(0x13, 0)},  {7, Bit(0x13, 3)},       {8, {0x13, 0x30, 4}}, {9, Bit(0x13, 6)},
    {10, Bit(0x13, 7)}, {11, Bit(0x1B, 0)}, {12, Bit(0x1B, 1)}};

// Families without immediate registers get an empty span, so the loops in the lookups below run
// zero times.
std::span<const ImmediateRegister> ImmediateRegisters(Family family) {
  switch (family) {
    case Family::Gimlet20: return kGimlet20Now;
    case Family::Gimlet2: return kGimlet2Now;
    case Family::Corvid1: return kCorvid1Now;
    default: return {};
  }
}

std::span<const ImmediateFlagEntry> ImmediateFlags(Family family) {
  switch (family) {
    case Family::Gimlet20: return kGimlet20Flags;
    case Family::Gimlet2: return kGimlet2Flags;
    case Family::Corvid1: return kCorvid1Flags;
    default: return {};
  }
}

}  // namespace

// Returns a copy, so callers may change the list without touching the tables; Halyard0, Bootloader
// and Unknown fall to the empty default.
std::vector<std::pair<uint8_t, uint8_t>> SimFactoryRegisters(Family family) {
  switch (family) {
    case Family::Sorrel014: return kSorrel014;
    case Family::Sorrel015: return kSorrel015;
    case Family::Sorrel1: return kSorrel1;
    case Family::Quern: return kQuern;
    case Family::Gimlet20: return kGimlet20;
    case Family::Tamsin1:
    case Family::Halyard1: return kTamsinHalyard1;
    case Family::Corvid1: return kCorvid1;
    case Family::Gimlet2: return kGimlet2;
    default: return {};
  }
}

// Linear scan, first match wins; 0 cannot be confused with a real hit because every address in
// these tables is 0x0F or higher.
uint8_t SimImmediateRegister(Family family, int number) {
  for (const auto& entry : ImmediateRegisters(family)) {
    if (entry.number == number) return entry.address;
  }
  return 0;
}

// On false the caller's flag is left as it was, so the result must be checked before the flag is
// used.
bool FindImmediateFlag(Family family, int number, SimImmediateFlag& flag) {
  for (const auto& entry : ImmediateFlags(family)) {
    if (entry.number == number) {
      flag = entry.flag;
      return true;
    }
  }
  return false;
}

}  // namespace sim
