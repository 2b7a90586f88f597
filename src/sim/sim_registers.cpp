// Factory register contents of the simulated families: the same register map the program uses.
#include "registers/register_model.h"
#include "sim/sim_reader.h"

namespace sim {

std::vector<std::pair<uint8_t, uint8_t>> SimFactoryRegisters(Family family) {
  const int code = RegisterFamilyCode(family);
  return code == 0 ? std::vector<std::pair<uint8_t, uint8_t>>{} : FactoryDefaultRegisters(code);
}

}  // namespace sim
