#pragma once
// The reader's own EEPROM contents: what each family holds after a factory reset, and which
// registers and flags its "og" / "of" commands change at once. Kept here as the reader's data,
// apart from the program's register model, so that a wrong table on either side shows in a test.
#include <cstdint>
#include <utility>
#include <vector>

#include "sim/simulator.h"

namespace sim {

// The registers a family has after a factory reset, as (address, value) pairs; empty for
// families without registers.
std::vector<std::pair<uint8_t, uint8_t>> SimFactoryRegisters(Family family);

// The value register behind an "og" number; 0 when the family has no register under it.
uint8_t SimImmediateRegister(Family family, int number);

// The flag behind an "of" number: its register, the bits it covers and the shift of its lowest bit.
struct SimImmediateFlag {
  uint8_t address = 0;
  uint8_t mask = 0;
  uint8_t shift = 0;
};
bool FindImmediateFlag(Family family, int number, SimImmediateFlag& flag);

}  // namespace sim
