#pragma once
// The card kinds beside the ISO ones, each as the card (and the reader's command for it) would
// answer: a DESFire card behind the reader's "f" command, a Jewel tag fed one byte per
// "transfer data" frame, a MyD-S card behind "as" and "z", and Mifare-type cards whose sector 1
// already holds a Wiegand administration card (a sound one, or one damaged in every field).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

using KindBytes = std::vector<uint8_t>;

// ---- DESFire ----
struct DesfireApp {
  std::array<uint8_t, 3> aid{};
  std::vector<uint8_t> files;
  std::array<uint8_t, 16> key{};  // key 0
};

struct DesfireCard {
  std::vector<DesfireApp> apps;
  std::array<uint8_t, 16> piccKey{};
  int selected = -1;  // index into apps; -1 = the card level (AID 000000)
  int file = -1;
  bool authenticated = false;
  DesfireCard();
};

// The data of the reader's answer to "f" (status byte first); `p` is L, code, data.
KindBytes DesfireAnswer(DesfireCard& card, const KindBytes& p);

// ---- Jewel ----
struct JewelTag {
  bool ready = false;          // woken by a Request A
  KindBytes pending;           // command bytes received so far
  std::array<uint8_t, 120> memory{};
};

// The tag's answer to one transfer-data parameter string (Request A or a one-byte frame),
// with the reader's leading status byte 00h; silence is an empty optional.
std::optional<KindBytes> JewelAnswer(JewelTag& tag, const KindBytes& uid, const KindBytes& transfer);

// ---- MyD-S ----
struct MydsCard {
  bool authenticated = false;
  std::array<std::array<uint8_t, 8>, 64> blocks{};
};

// The card's 8-byte UID as the ISO 15693 inventory reports it.
KindBytes MydsUid(const KindBytes& cardUid);
// "as": options, [UID], 11 bytes of authentication data. Empty: no card answered.
std::optional<KindBytes> MydsAuthenticate(MydsCard& card, const KindBytes& uid, const KindBytes& p);
// "z": L, options, [UID], code, block, 00h, data. Empty: no card answered.
std::optional<KindBytes> MydsCommand(MydsCard& card, const KindBytes& uid, const KindBytes& p);

// ---- Wiegand administration cards ----
// Fills sector 1 (blocks 4-6) for the kinds "wiegand" and "wiegand-damaged".
void LoadWiegandCard(const std::string& kind, std::array<std::array<uint8_t, 16>, 64>& blocks);

}  // namespace sim
