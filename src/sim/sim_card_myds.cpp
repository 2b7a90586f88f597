#include "sim/sim_card_kinds.h"

namespace sim {
namespace {

constexpr uint8_t kOk = 0x00, kUnknownCommand = 0x01, kNotAuthenticated = 0x0F, kBadParameters = 0x10;
constexpr uint8_t kUnaddressed = 0x40;

// The UID in the parameters from `at`, or none when the options say the card is not addressed.
// False when the parameters are too short for it.
bool TakeUid(const KindBytes& p, size_t& at, uint8_t options, KindBytes& uid) {
  if (options & kUnaddressed) return true;
  if (p.size() < at + 8) return false;
  uid.assign(p.begin() + static_cast<std::ptrdiff_t>(at), p.begin() + static_cast<std::ptrdiff_t>(at + 8));
  at += 8;
  return true;
}

}  // namespace

KindBytes MydsUid(const KindBytes& cardUid) {
  KindBytes uid{0xE0, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00};
  for (size_t i = 0; i < 4 && i < cardUid.size(); ++i) uid[4 + i] = cardUid[i];
  return uid;
}

std::optional<KindBytes> MydsAuthenticate(MydsCard& card, const KindBytes& cardUid, const KindBytes& p) {
  if (p.empty()) return std::nullopt;
  size_t at = 1;
  KindBytes uid;
  if (!TakeUid(p, at, p[0], uid)) return std::nullopt;
  if (!uid.empty() && uid != MydsUid(cardUid)) return std::nullopt;  // another card
  if (p.size() - at != 11) return KindBytes{kBadParameters};
  card.authenticated = true;
  return KindBytes{kOk};
}

std::optional<KindBytes> MydsCommand(MydsCard& card, const KindBytes& cardUid, const KindBytes& p) {
  if (p.size() < 2) return std::nullopt;
  size_t at = 2;
  KindBytes uid;
  if (!TakeUid(p, at, p[1], uid)) return std::nullopt;
  if (!uid.empty() && uid != MydsUid(cardUid)) return std::nullopt;
  if (p.size() < at + 3) return KindBytes{kBadParameters};
  const uint8_t code = p[at];
  const uint8_t block = p[at + 1];
  const KindBytes data(p.begin() + static_cast<std::ptrdiff_t>(at + 3), p.end());
  if (!card.authenticated) return KindBytes{kNotAuthenticated};
  if (block >= card.blocks.size()) return KindBytes{kBadParameters};
  auto& b = card.blocks[block];
  const auto withBlock = [&] {
    KindBytes out{kOk};
    out.insert(out.end(), b.begin(), b.end());
    return out;
  };
  switch (code) {
    case 0x10: return withBlock();
    case 0x00:
    case 0x20:  // restricted write: four bytes, optional access bytes
      if (data.size() != 4 && data.size() != 6) return KindBytes{kBadParameters};
      std::copy(data.begin(), data.begin() + 4, b.begin());
      return code == 0x20 ? withBlock() : KindBytes{kOk};
    case 0x30:
    case 0xB0:  // write: eight bytes, optional access bytes
      if (data.size() != 8 && data.size() != 10) return KindBytes{kBadParameters};
      std::copy(data.begin(), data.begin() + 8, b.begin());
      return code == 0xB0 ? withBlock() : KindBytes{kOk};
    case 0x90:  // write byte: address in the block, the byte
      if (data.size() != 2 || data[0] >= b.size()) return KindBytes{kBadParameters};
      b[data[0]] = data[1];
      return KindBytes{kOk};
    default: return KindBytes{kUnknownCommand};
  }
}

}  // namespace sim
