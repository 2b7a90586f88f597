#pragma once
// The card in the field as the reader's "transfer data" command meets it: the ISO 14443-3
// type A and B requests, the ISO 14443-4 activation and blocks, and the ISO 15693 inventory.
// A card answers only in the states the standards allow; silence is an empty optional.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

using CardBytes = std::vector<uint8_t>;

// The card kinds of --card; others add theirs here.
//   mifare     type A card with Mifare-type blocks and value blocks, and an ISO 14443-4
//              layer (SAK 28h) that answers RATS, PPS, APDUs and DESELECT
//   iso14443b  type B card with an ISO 14443-4 layer
//   iso15693   vicinity card that answers the Inventory request
//   desfire, jewel, myds, wiegand, wiegand-damaged: see sim_card_kinds.h
bool IsKnownCardKind(const std::string& kind);
inline constexpr const char* kCardKinds = "mifare iso14443b iso15693 desfire jewel myds wiegand wiegand-damaged ksw";

struct IsoCardState {
  enum class Step { Idle, Ready, Active, Protocol, Halt };
  Step step = Step::Idle;
  uint8_t blockNumber = 0;  // ISO 14443-4 block number of the last I-block answered
};

// The card's answer (without CRC) to one transfer-data parameter string: data count, flags
// byte, card bytes (or the long layout: 00h, the count, ..., the card bytes at its end). `uid` is the card's
// 4-byte UID as the reader's select reports it.
std::optional<CardBytes> IsoCardAnswer(IsoCardState& state, const std::string& kind, const CardBytes& uid,
                                       const CardBytes& transfer);

// The reader's own select found the card: a type A card is then active.
void IsoCardSelected(IsoCardState& state);

}  // namespace sim
