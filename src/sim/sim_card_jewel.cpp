#include "sim/sim_card_kinds.h"

namespace sim {
namespace {

constexpr uint8_t kRead = 0x01, kReadAll = 0x00, kWriteErase = 0x53, kWriteNoErase = 0x1A, kRid = 0x78;
constexpr uint8_t kHr0 = 0x11, kHr1 = 0x48;
constexpr uint8_t kReqA = 0x26, kWupA = 0x52;

// CRC-16 of ISO/IEC 13239 as the tag computes it: reflected 8408h, preset FFFFh, inverted.
uint16_t TagCrc(const uint8_t* data, size_t n) {
  uint16_t crc = 0xFFFF;
  for (size_t i = 0; i < n; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0x8408) : static_cast<uint16_t>(crc >> 1);
  }
  return static_cast<uint16_t>(~crc);
}

std::optional<KindBytes> Execute(JewelTag& tag, const KindBytes& uid, const KindBytes& c) {
  if (c.size() != 9) return std::nullopt;
  const uint16_t crc = TagCrc(c.data(), 7);
  if (c[7] != (crc & 0xFF) || c[8] != (crc >> 8)) return std::nullopt;  // a damaged command goes unanswered
  if (c[0] == kRid) return KindBytes{0x00, kHr0, kHr1, uid[0], uid[1], uid[2], uid[3]};
  // The other commands carry the tag's UID; a command for another tag is not for this one.
  if (!std::equal(uid.begin(), uid.begin() + 4, c.begin() + 3)) return std::nullopt;
  const uint8_t address = c[1] & 0x7F;
  switch (c[0]) {
    case kReadAll: {
      KindBytes out{0x00, kHr0, kHr1};
      out.insert(out.end(), tag.memory.begin(), tag.memory.end());
      return out;
    }
    case kRead: return KindBytes{0x00, c[1], tag.memory[address]};
    case kWriteErase:
      if (address < 8) return std::nullopt;  // the UID block is read-only
      tag.memory[address] = c[2];
      return KindBytes{0x00, c[1], tag.memory[address]};
    case kWriteNoErase:
      if (address < 8) return std::nullopt;
      tag.memory[address] |= c[2];
      return KindBytes{0x00, c[1], tag.memory[address]};
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<KindBytes> JewelAnswer(JewelTag& tag, const KindBytes& uid, const KindBytes& transfer) {
  if (uid.size() < 4) return std::nullopt;
  for (size_t i = 0; i < 4; ++i) tag.memory[i] = uid[i];
  // Request A / Wake-up A in the ordinary layout: count, flags, the request.
  if (transfer.size() >= 3 && transfer[0] == 0x01 && (transfer[2] == kReqA || transfer[2] == kWupA)) {
    tag.ready = true;
    tag.pending.clear();
    return KindBytes{0x00, 0x0C, 0x00};  // ATQA of a Jewel tag
  }
  // One command byte: 00h 01h, 07h on the first byte, 01h, 2Fh FFh FFh on the last, the byte.
  if (transfer.size() != 8 || transfer[0] != 0x00 || transfer[1] != 0x01 || !tag.ready) return std::nullopt;
  if (transfer[2] == 0x07) tag.pending.clear();
  tag.pending.push_back(transfer[7]);
  const bool last = transfer[4] == 0x2F && transfer[5] == 0xFF && transfer[6] == 0xFF;
  if (!last) return tag.pending.size() <= 9 ? std::optional<KindBytes>(KindBytes{0x00}) : std::nullopt;
  const KindBytes command = tag.pending;
  tag.pending.clear();
  return Execute(tag, uid, command);
}

}  // namespace sim
