#include "sim/sim_card_kinds.h"

namespace sim {
namespace {

using Block = std::array<uint8_t, 16>;

// A sound card: update user and administration settings (command 15h). Keys FF..FF, whose
// CRC_B is 0C66h (stored 66h 0Ch); user key A, sector 02, block 09, 26 bits from bit 08, beep
// on; administration key B, sector 01.
constexpr Block kHeader{0xA5, 0xA5, 0xA5, 0x15};
constexpr Block kUser{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x66, 0x0C, 0x01, 0x02, 0x09, 0x1A, 0x08, 0x01, 0x00, 0x00};
constexpr Block kAdmin{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x66, 0x0C, 0x02, 0x01};

}  // namespace

void LoadWiegandCard(const std::string& kind, std::array<Block, 64>& blocks) {
  if (kind != "wiegand" && kind != "wiegand-damaged") return;
  blocks[4] = kHeader;
  blocks[5] = kUser;
  blocks[6] = kAdmin;
  if (kind == "wiegand-damaged") {
    blocks[4][3] = 0x32;  // neither operation nor page bits are legal
    blocks[5][7] = 0x0D;  // CRC high byte wrong
    blocks[5][8] = 0x03;  // no such key type
    blocks[5][12] = 0x70;  // 26 bits from bit 112 run past 128
    blocks[5][13] = 0x05;  // no such beep value
    blocks[6][8] = 0x00;  // no such key type
  }
}

}  // namespace sim
