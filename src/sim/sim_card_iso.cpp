#include "sim/sim_card_iso.h"

namespace sim {
namespace {

using Step = IsoCardState::Step;

constexpr uint8_t kReqA = 0x26, kWupA = 0x52, kHltA = 0x50, kRats = 0xE0, kPps = 0xD0;
constexpr uint8_t kSel1 = 0x93, kApf = 0x05, kAttrib = 0x1D, kDeselect = 0xC2;

bool TypeA(const std::string& kind) {
  return kind == "mifare" || kind == "wiegand" || kind == "wiegand-damaged" || kind == "desfire";
}
bool TypeB(const std::string& kind) { return kind == "iso14443b"; }
bool Vicinity(const std::string& kind) { return kind == "iso15693" || kind == "myds"; }

uint8_t Bcc(const CardBytes& uid) {
  uint8_t bcc = 0;
  for (uint8_t b : uid) bcc ^= b;
  return bcc;
}

// ATS: TL, T0 (TA, TB, TC follow; FSCI 5 = 64 bytes), TA (same bit rate both ways up to 848
// kbit/s), TB (FWI 8, SFGI 1), TC (CID supported), one historical byte.
const CardBytes kAts{0x06, 0x75, 0x77, 0x81, 0x02, 0x80};

// The answer of the card's small application to a command APDU: data and status word.
CardBytes ApduResponse(const CardBytes& apdu) {
  if (apdu.size() < 4) return {0x67, 0x00};  // wrong length
  const uint8_t ins = apdu[1];
  const size_t lc = apdu.size() > 5 ? apdu[4] : 0;
  switch (ins) {
    case 0xA4: {  // SELECT: the master file 3F00 exists, nothing else
      const bool masterFile = lc == 2 && apdu.size() >= 7 && apdu[5] == 0x3F && apdu[6] == 0x00;
      return masterFile ? CardBytes{0x90, 0x00} : CardBytes{0x6A, 0x82};
    }
    case 0x84: {  // GET CHALLENGE: eight bytes
      CardBytes out{0x3B, 0x91, 0x0C, 0x57, 0xE4, 0x26, 0x8D, 0x70};
      out.push_back(0x90);
      out.push_back(0x00);
      return out;
    }
    case 0xB0: {  // READ BINARY: zeros, as many as Le asks (00 = 16 here)
      const size_t le = apdu.size() == 5 ? (apdu[4] == 0 ? 16 : apdu[4]) : 0;
      CardBytes out(le > 16 ? 16 : le, 0x00);
      out.push_back(0x90);
      out.push_back(0x00);
      return out;
    }
    default: return {0x6D, 0x00};  // instruction not supported
  }
}

// An I-block: PCB (02h/03h with the CID bit 08h and NAD bit 04h), [CID], [NAD], APDU.
std::optional<CardBytes> IBlock(IsoCardState& state, const CardBytes& frame) {
  const uint8_t pcb = frame[0];
  if ((pcb & 0xE2) != 0x02) return std::nullopt;  // not an I-block
  size_t at = 1;
  CardBytes reply{static_cast<uint8_t>(pcb & 0x0B)};  // no NAD in the answer, same block number and CID
  if (pcb & 0x08) {
    if (frame.size() <= at) return std::nullopt;
    reply.push_back(frame[at++]);
  }
  if (pcb & 0x04) {
    if (frame.size() <= at) return std::nullopt;
    ++at;
  }
  state.blockNumber = pcb & 0x01;
  const CardBytes response = ApduResponse(CardBytes(frame.begin() + static_cast<std::ptrdiff_t>(at), frame.end()));
  reply.insert(reply.end(), response.begin(), response.end());
  return reply;
}

// The 4-layer blocks common to both types once the card is activated.
std::optional<CardBytes> ProtocolBlock(IsoCardState& state, const CardBytes& frame) {
  if ((frame[0] & 0xF7) == kDeselect) {  // S(DESELECT), with or without CID
    state.step = Step::Halt;
    return CardBytes(frame.begin(), frame.end());
  }
  return IBlock(state, frame);
}

std::optional<CardBytes> TypeAAnswer(IsoCardState& state, const CardBytes& uid, const CardBytes& frame) {
  const uint8_t cmd = frame[0];
  if (frame.size() == 1 && (cmd == kReqA || cmd == kWupA)) {
    // REQA wakes only an idle card; WUPA wakes a halted one too.
    if (state.step == Step::Halt && cmd == kReqA) return std::nullopt;
    state.step = Step::Ready;
    return CardBytes{0x04, 0x00};  // ATQA: single-size UID
  }
  if (state.step == Step::Idle || state.step == Step::Halt) return std::nullopt;
  if (cmd == kHltA && frame.size() >= 2 && frame[1] == 0x00) {
    state.step = Step::Halt;  // a halted card keeps quiet
    return std::nullopt;
  }
  if (cmd == kSel1 && frame.size() >= 2 && frame[1] == 0x20) {  // anticollision
    CardBytes out = uid;
    out.push_back(Bcc(uid));
    return out;
  }
  if (cmd == kSel1 && frame.size() >= 2 && frame[1] == 0x70) {  // select: Mifare 1K with ISO 14443-4
    state.step = Step::Active;
    return CardBytes{0x28};
  }
  if (cmd == kRats && frame.size() >= 2) {
    if (state.step != Step::Active) return std::nullopt;
    state.step = Step::Protocol;
    return kAts;
  }
  if ((cmd & 0xF0) == kPps && frame.size() >= 2 && frame[1] == 0x11) {
    if (state.step != Step::Protocol) return std::nullopt;
    return CardBytes{cmd};  // PPS response: PPSS echoed
  }
  if (state.step == Step::Protocol) return ProtocolBlock(state, frame);
  return std::nullopt;
}

std::optional<CardBytes> TypeBAnswer(IsoCardState& state, const CardBytes& uid, const CardBytes& frame) {
  const uint8_t cmd = frame[0];
  if (cmd == kApf && frame.size() >= 3) {
    const bool wakeUp = (frame[2] & 0x08) != 0;
    if (state.step == Step::Halt && !wakeUp) return std::nullopt;
    state.step = Step::Ready;
    // ATQB: 50h, PUPI, application data, protocol info (106 kbit/s, FSCI 5, ISO 14443-4, FWI 8).
    CardBytes atqb{0x50};
    atqb.insert(atqb.end(), uid.begin(), uid.end());
    for (uint8_t b : {0x00, 0x00, 0x00, 0x00, 0x00, 0x51, 0x81}) atqb.push_back(b);
    return atqb;
  }
  if (state.step == Step::Idle || state.step == Step::Halt) return std::nullopt;
  const bool pupiMatches = frame.size() >= 5 && CardBytes(frame.begin() + 1, frame.begin() + 5) == uid;
  if (cmd == kHltA && frame.size() == 5) {  // HLTB: 50h and the PUPI
    if (!pupiMatches) return std::nullopt;
    state.step = Step::Halt;
    return CardBytes{0x00};
  }
  if (cmd == kAttrib && frame.size() >= 9) {
    if (!pupiMatches) return std::nullopt;
    state.step = Step::Protocol;
    return CardBytes{static_cast<uint8_t>(frame[8] & 0x0F)};  // MBLI 0, the CID given
  }
  // Without an ATTRIB button on the host side, a ready card takes blocks as an activated one.
  return ProtocolBlock(state, frame);
}

std::optional<CardBytes> VicinityAnswer(const CardBytes& uid, const CardBytes& frame) {
  // Inventory: request flags with the inventory flag (04h), command 01h, mask length.
  if (frame.size() >= 3 && (frame[0] & 0x04) != 0 && frame[1] == 0x01) {
    // Flags, DSFID, then the 8-byte UID least significant byte first.
    CardBytes out{0x00, 0x00};
    for (auto it = uid.rbegin(); it != uid.rend(); ++it) out.push_back(*it);
    for (uint8_t b : {0x00, 0x01, 0x04, 0xE0}) out.push_back(b);
    return out;
  }
  return std::nullopt;
}

}  // namespace

bool IsKnownCardKind(const std::string& kind) {
  // The logger (sim_card_ksw.h) and the Jewel tag have models of their own.
  return TypeA(kind) || TypeB(kind) || Vicinity(kind) || kind == "jewel" || kind == "ksw";
}

void IsoCardSelected(IsoCardState& state) { state.step = Step::Active; }

std::optional<CardBytes> IsoCardAnswer(IsoCardState& state, const std::string& kind, const CardBytes& uid,
                                       const CardBytes& transfer) {
  CardBytes frame;
  if (transfer.size() >= 2 && transfer[0] == 0x00) {
    // The long layout (Halt A): the count in its second byte, the card bytes at its end.
    const size_t count = transfer[1];
    if (count <= transfer.size() - 2) frame.assign(transfer.end() - static_cast<std::ptrdiff_t>(count), transfer.end());
  } else if (transfer.size() >= 3) {
    const size_t count = transfer[0];
    const size_t available = transfer.size() - 2;
    frame.assign(transfer.begin() + 2, transfer.begin() + 2 + static_cast<std::ptrdiff_t>(count < available ? count : available));
  }
  if (frame.empty()) return std::nullopt;
  if (TypeA(kind)) return TypeAAnswer(state, uid, frame);
  if (TypeB(kind)) return TypeBAnswer(state, uid, frame);
  if (Vicinity(kind)) return VicinityAnswer(uid, frame);
  return std::nullopt;
}

}  // namespace sim
