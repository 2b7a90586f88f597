/*
 * Turns host bytes into the simulated reader's answers: Feed and LineQuiet run bytes through the
 * binary frame parser or the ASCII command parser, Respond picks the handler, and Frame wraps the
 * resulting Answer for the current protocol. Execute dispatches on the command table's Op, working
 * on the register array, the one card in the field and the per-sector stored keys. A handler only
 * records a firmware change (to the bootloader or back); Feed or LineQuiet carries it out after
 * the answer is framed, so that answer still uses the old firmware's framing. Station, speed and
 * protocol are read from the registers only at start-up and at reset.
 */
#include "sim/sim_reader.h"

#include <algorithm>
#include <cstdint>

#include "common/hex_text.h"
#include "sim/sim_registers.h"

namespace sim {
namespace {

constexpr std::array<int, 7> kBaudCodes{9600, 19200, 38400, 57600, 115200, 230400, 460800};
constexpr uint8_t kProtocolBinaryBit = 0x02;
constexpr uint8_t kCr = 0x0D;
constexpr size_t kFirmwareFrameBytes = 249;
// Keys A and B of every sector stored in the reader start as six 0xFF bytes, the same bytes the
// Card constructor writes into each trailer, so a stored-key login succeeds on a fresh card.
const Bytes kTransportKey(6, 0xFF);

std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Register whose bit 1 switches the start-up message off; -1 where the family has none.
int StartupFlagRegister(Family family) {
  switch (RegisterFamilyCode(family)) {
    case 4:
    case 6:
    case 7: return 0x13;
    case 5: return 0x10;
    default: return -1;
  }
}

}  // namespace

// Block 0 gets the first four UID bytes followed by their XOR check byte; e.g. UID 3A 5C 81 01
// gives 3A^5C=66, ^81=E7, ^01=E6. A shorter UID leaves the remaining bytes zero.
Card::Card(Bytes cardUid) : uid(std::move(cardUid)) {
  uint8_t bcc = 0;
  for (size_t i = 0; i < uid.size() && i < 4; ++i) {
    blocks[0][i] = uid[i];
    bcc ^= uid[i];
  }
  blocks[0][4] = bcc;
  blocks[0][5] = 0x08;
  blocks[0][6] = 0x04;
  // Every fourth block from 3 on is a sector trailer of 0xFF bytes with bytes 6 to 9 set as access
  // bytes; Login reads key A from bytes 0 to 5 and key B from bytes 10 to 15.
  for (int b = 3; b < kCardBlocks; b += 4) {
    auto& t = blocks[b];
    std::fill(t.begin(), t.end(), 0xFF);
    t[6] = 0xFF;
    t[7] = 0x07;
    t[8] = 0x80;
    t[9] = 0x69;
  }
}

// Gives the rate's index in kBaudCodes, e.g. 57600 gives 3; a rate not listed gives 0, the code
// for 9600.
int BaudCodeFor(int baudRate) {
  for (size_t i = 0; i < kBaudCodes.size(); ++i) {
    if (kBaudCodes[i] == baudRate) return static_cast<int>(i);
  }
  return 0;
}

// Codes outside 0..6 fall back to 9600.
int BaudRateForCode(int code) {
  return code >= 0 && code < static_cast<int>(kBaudCodes.size()) ? kBaudCodes[code] : 9600;
}

// The card's UID ends with the station number, so readers on different stations show different
// UIDs. Registers start from the family's factory values, and then the start-up station, speed and
// protocol are written over them, so that ApplyReset reads back the same settings.
SimReader::SimReader(const ReaderSetup& setup)
    : setup_(setup),
      family_(setup.family),
      bootloader_(setup.bootloaderFaults, setup.firmwareFrames, setup.firmwarePayloadFile),
      station_(setup.station),
      binary_(setup.binary),
      prefix_(setup.prefix),
      baudRate_(setup.baudRate),
      card_(Bytes{0x3A, 0x5C, 0x81, setup.station}),
      ascii_(&table_) {
  for (auto& sector : storedKeys_) sector.fill(kTransportKey);
  card_.kind = setup.card;
  LoadWiegandCard(setup.card, card_.blocks);
  const Family family = setup.family;
  const uint8_t station = setup.station;
  const bool binary = setup.binary;
  const int baudRate = setup.baudRate;
  SwitchTo(family);
  for (const auto& [address, value] : SimFactoryRegisters(family)) registers_[address] = value;
  if (RegisterFamilyCode(family) != 0) {
    // The registers describe how the reader was started, so a reset keeps it as it is.
    registers_[StationRegister(family)] = station;
    // Only the low three bits hold the baud code; the upper five factory bits stay as they are.
    registers_[BaudRegister(family)] = static_cast<uint8_t>(
        (registers_[BaudRegister(family)] & 0xF8) | BaudCodeFor(baudRate));
    uint8_t& prot = registers_[ProtocolRegister(family)];
    // Only bit 1 of the protocol register is touched: it is set for binary mode and cleared for
    // ASCII.
    prot = binary ? (prot | kProtocolBinaryBit) : (prot & ~kProtocolBinaryBit);
  }
  const uint8_t serial[5] = {0x20, 0x26, 0x12, station, 0x5A};
  // The first SerialRegisterCount registers take the serial number bytes, whose fourth byte is the
  // station.
  for (int i = 0; i < SerialRegisterCount(family); ++i) registers_[i] = serial[i];
  if (setup.kswCard) {
    // Select shows the logger's UID, most significant byte first.
    card_.uid.assign(ksw_.uid.rbegin(), ksw_.uid.rend());
    if (setup.kswClock != 0) ksw_.FixClock(setup.kswClock);
    if (setup.kswLog >= 0) ksw_.Preload(setup.kswLog);
  }
}

// Installs the command table of the firmware that now runs, and drops any half-received command,
// continuous read and card selection. The firmware-update command is added only to application
// firmware and only when the setup allows updates; entering the bootloader restarts it.
void SimReader::SwitchTo(Family family) {
  family_ = family;
  table_ = FamilyCommands(family);
  const bool application = family != Family::Bootloader && family != Family::Unknown;
  if (application && setup_.firmwareUpdate) table_.push_back(FirmwareUpdateCommand());
  ascii_.SetTable(&table_);
  frames_.Reset();
  continuous_ = false;
  selected_ = false;
  if (family == Family::Bootloader) bootloader_.Restart();
}

std::string SimReader::Unknown() const {
  if (binary_) {
    // The oldest firmware keeps quiet in binary mode; that is how the host tells it apart.
    if (family_ == Family::Sorrel014) return {};
    return Frame({Answer::Text, "?", {}});
  }
  // In ASCII mode, families that swap the line end answer a bare "?", and the others answer a full
  // line.
  return SwapsLineEnd(family_) ? "?" : AsciiLine("?", false);
}

// Binary answers carry the station byte first when prefix mode is on; in ASCII mode data goes out
// as hex text. Kind None frames to an empty string, which Respond drops.
std::string SimReader::Frame(const Answer& answer) const {
  if (answer.kind == Answer::None) return {};
  if (binary_) {
    Bytes data;
    if (prefix_) data.push_back(station_);
    if (answer.kind == Answer::Text) {
      for (char c : answer.text) data.push_back(static_cast<uint8_t>(c));
    } else {
      for (uint8_t b : answer.data) data.push_back(b);
    }
    return Text(BinaryAnswerFrame(data));
  }
  const std::string text = answer.kind == Answer::Text ? answer.text : BytesToHex(answer.data);
  return AsciiLine(text, SwapsLineEnd(family_));
}

// A firmware payload takes precedence over the command. A Stop ends continuous read and then, like
// any other unknown input, gets the unknown answer. An empty framed answer, such as a reset in
// binary mode, adds no Reply.
void SimReader::Respond(const HostCommand& cmd, const Bytes* firmwarePayload, bool slotted, std::vector<Reply>& out) {
  std::string framed;
  if (firmwarePayload != nullptr) {
    framed = Frame(FirmwareFrame(*firmwarePayload));
  } else if (cmd.kind == HostCommand::Command) {
    framed = Frame(Execute(cmd));
  } else {
    if (cmd.kind == HostCommand::Stop) continuous_ = false;
    framed = Unknown();
  }
  if (!framed.empty()) out.push_back({std::move(framed), slotted});
}

std::vector<Reply> SimReader::Feed(const std::string& bytes) {
  std::vector<Reply> out;
  for (char ch : bytes) {
    // Once the family is Unknown, the reader answers nothing and stops reading the burst.
    if (family_ == Family::Unknown) return out;
    const auto byte = static_cast<uint8_t>(ch);
    if (binary_) {
      auto frame = frames_.Feed(byte);
      const bool bootloader = family_ == Family::Bootloader;
      // The bootloader listens to every address: the host may not know its station.
      if (!frame || (!bootloader && frame->address != station_ && frame->address != 0xFF)) continue;
      const HostCommand cmd = SplitBinaryCommand(table_, frame->payload);
      // A bootloader payload that matches no known command and is exactly 249 bytes long is taken
      // as a firmware frame.
      const bool firmwareFrame = bootloader && cmd.kind == HostCommand::Unknown &&
                                 frame->payload.size() == kFirmwareFrameBytes;
      // Answers to the broadcast address 0xFF are slotted.
      Respond(cmd, firmwareFrame ? &frame->payload : nullptr, frame->address == 0xFF, out);
    } else {
      for (const auto& cmd : ascii_.Feed(byte)) Respond(cmd, nullptr, false, out);
    }
    // A switch recorded by this byte's command happens only now, after its answer was framed by
    // the old firmware.
    if (switchPending_) {
      switchPending_ = false;
      SwitchTo(switchTo_);
      break;  // the rest of this burst went to the firmware that just stopped
    }
  }
  return out;
}

// ASCII commands that were waiting for silence are taken now; binary mode has nothing to finish
// here. A switch they asked for is applied as in Feed.
std::vector<Reply> SimReader::LineQuiet() {
  std::vector<Reply> out;
  if (binary_ || family_ == Family::Unknown) return out;
  for (const auto& cmd : ascii_.Quiet()) Respond(cmd, nullptr, false, out);
  if (switchPending_) {
    switchPending_ = false;
    SwitchTo(switchTo_);
  }
  return out;
}

// Kinds iso14443b, iso15693, myds and ksw belong to their own standard; any other kind counts as
// ISO 14443 A.
bool SimReader::CardInField() const {
  // A reader switched to another standard than the card's misses it.
  const Standard own = card_.kind == "iso14443b"  ? Standard::Iso14443B
                       : card_.kind == "iso15693" || card_.kind == "myds" || card_.kind == "ksw" ? Standard::Iso15693
                                                  : Standard::Iso14443A;
  return card_.present && (standard_ == Standard::All || standard_ == own);
}

// While continuous read is on, each call sends the UID as a data answer as long as the card is in
// the field.
std::string SimReader::ContinuousAnswer() {
  if (!continuous_ || !CardInField()) return {};
  return Frame({Answer::Data, {}, card_.uid});
}

// Clears the card session and both parsers, then reloads station, speed and protocol from the
// registers, so register writes to them take effect only here. Families with register code 0 keep
// their current settings.
void SimReader::ApplyReset() {
  continuous_ = false;
  selected_ = false;
  standard_ = Standard::All;
  card_.iso = {};  // the field goes off and on with the reset
  card_.access.Drop();
  ascii_.Reset();
  frames_.Reset();
  if (family_ == Family::Bootloader) bootloader_.Restart();
  if (RegisterFamilyCode(family_) == 0) return;
  // Like the hardware, the reader comes back with the station ID, speed and protocol stored.
  station_ = registers_[StationRegister(family_)];
  // E.g. a baud register whose low bits are 010 gives code 2, which is 38400 baud.
  baudRate_ = BaudRateForCode(registers_[BaudRegister(family_)] & 0x07);
  binary_ = (registers_[ProtocolRegister(family_)] & kProtocolBinaryBit) != 0;
}

// The check depends on the table: a family that has a Login command requires the last login to
// reach this block's sector.
bool SimReader::BlockOpen(int block) const {
  const bool hasLogin = std::any_of(table_.begin(), table_.end(), [](const CommandDef& def) { return def.op == Op::Login; });
  return !hasLogin || card_.access.Reaches(block);
}

// Needs a selected card. p[0] is the sector (0..15, since kCardBlocks is 64). Sizes 2 and 3 use
// the reader's stored key and must end in CR; sizes 3 and 8 carry a type byte, where 0xBB picks
// key B; other sizes use the last six bytes as the key. E.g. {05, BB, 0D} compares stored key B of
// sector 5 with bytes 10 to 15 of block 23.
Answer SimReader::Login(const Bytes& p) {
  if (!card_.present || !selected_) return {Answer::Text, "N", {}};
  const uint8_t sector = p[0];
  if (sector >= kCardBlocks / 4) return {Answer::Text, "F", {}};
  const bool typed = p.size() == 3 || p.size() == 8;
  const bool keyB = typed && p[1] == 0xBB;
  Bytes key;
  if (p.size() == 2 || p.size() == 3) {
    if (p.back() != kCr) return {Answer::Text, "F", {}};
    key = storedKeys_[sector][keyB ? 1 : 0];  // the key stored in the reader
  } else {
    key.assign(p.end() - 6, p.end());
  }
  const auto& trailer = card_.blocks[sector * 4 + 3];
  const Bytes cardKey = keyB ? Bytes(trailer.begin() + 10, trailer.end())
                             : Bytes(trailer.begin(), trailer.begin() + 6);
  card_.access.LoginResult(sector, key == cardKey);
  return {Answer::Text, key == cardKey ? "L" : "X", {}};
}

// The activation sub-command must be followed by exactly the configured PIN. A match only records
// the switch, so "BL" still goes out in the application's framing.
Answer SimReader::FirmwareUpdate(const Bytes& p) {
  if (p[0] == kActivateBootloader) {
    if (Bytes(p.begin() + 1, p.end()) != setup_.pin) return {Answer::Text, "X", {}};
    switchPending_ = true;
    switchTo_ = Family::Bootloader;
    return {Answer::Text, "BL", {}};
  }
  // Any other sub-command (03h asks whether updating is possible) is refused: the host takes
  // exactly one "?" here, rather than one per character, as the sign of update support.
  return {Answer::Text, "?", {}};
}

// A '\0' from the bootloader means no answer. When a frame finishes the update on an application
// reader, the configured application family takes over again; a setup that starts as the
// bootloader stays in it.
Answer SimReader::FirmwareFrame(const Bytes& payload) {
  bool finished = false;
  const char letter = bootloader_.TakeFrame(payload, finished);
  if (letter == '\0') return {};
  if (finished && setup_.family != Family::Bootloader) {
    // The new application firmware starts.
    switchPending_ = true;
    switchTo_ = setup_.family;
  }
  return {Answer::Text, std::string(1, letter), {}};
}

namespace {

// A value block keeps the 32-bit value three times (once inverted) and the block address four
// times, so that a torn write shows.
bool ReadValueBlock(const std::array<uint8_t, kBlockSize>& b, int32_t& value) {
  // Any mismatch rejects the block, so a block filled by a plain block write with other data does
  // not read as a value block.
  for (int i = 0; i < 4; ++i) {
    if (b[i] != b[8 + i] || b[i] != static_cast<uint8_t>(~b[4 + i])) return false;
  }
  if (b[12] != b[14] || b[13] != b[15] || b[12] != static_cast<uint8_t>(~b[13])) return false;
  value = static_cast<int32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
  return true;
}

// E.g. value 1 in block 5 is stored as 01 00 00 00 FE FF FF FF 01 00 00 00 05 FA 05 FA.
void WriteValueBlock(std::array<uint8_t, kBlockSize>& b, int32_t value, uint8_t address) {
  const auto v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) {
    b[i] = b[8 + i] = static_cast<uint8_t>(v >> (8 * i));
    b[4 + i] = static_cast<uint8_t>(~b[i]);
  }
  b[12] = b[14] = address;
  b[13] = b[15] = static_cast<uint8_t>(~address);
}

// Values travel most significant byte first, as the user types them.
int32_t ValueFromBytes(const Bytes& p, size_t at) {
  // E.g. the bytes 00 00 01 00 give 256.
  return static_cast<int32_t>(static_cast<uint32_t>(p[at]) << 24 | p[at + 1] << 16 | p[at + 2] << 8 | p[at + 3]);
}

Bytes ValueBytes(int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
          static_cast<uint8_t>(v)};
}

bool IsTrailer(int block) { return block % 4 == 3; }

}  // namespace

// Block 0 and sector trailers never hold values. A write needs no valid old block, while the other
// operations first need a well-formed value block. Increment and decrement work in 64 bits and
// fail when the result leaves the 32-bit range (e.g. 7FFFFFFF plus 1), leaving the block
// unchanged. The answer is the new value, most significant byte first.
Answer SimReader::ValueCommand(Op op, const Bytes& p) {
  const Answer no{Answer::Text, "N", {}};
  const Answer fail{Answer::Text, "F", {}};
  if (!card_.present) return no;
  const int block = p[0];
  if (block >= kCardBlocks || IsTrailer(block) || block == 0 || !BlockOpen(block)) return fail;
  auto& b = card_.blocks[block];
  int32_t value = 0;
  if (op == Op::WriteValue) {
    if (card_.locked[block]) return fail;
    value = ValueFromBytes(p, 1);
    WriteValueBlock(b, value, static_cast<uint8_t>(block));
    return {Answer::Data, {}, ValueBytes(value)};
  }
  if (!ReadValueBlock(b, value)) return fail;
  switch (op) {
    case Op::ReadValue: return {Answer::Data, {}, ValueBytes(value)};
    case Op::IncrementValue:
    case Op::DecrementValue: {
      const int64_t delta = ValueFromBytes(p, 1);
      const int64_t result = op == Op::IncrementValue ? int64_t{value} + delta : int64_t{value} - delta;
      if (result < INT32_MIN || result > INT32_MAX || card_.locked[block]) return fail;
      WriteValueBlock(b, static_cast<int32_t>(result), static_cast<uint8_t>(block));
      return {Answer::Data, {}, ValueBytes(static_cast<int32_t>(result))};
    }
    // Copies the value into the target with the target's own address; only the target's lock is
    // checked.
    case Op::CopyValue: {
      const int target = p[1];
      if (target >= kCardBlocks || IsTrailer(target) || target == 0 || card_.locked[target] ||
          !BlockOpen(target)) {
        return fail;
      }
      WriteValueBlock(card_.blocks[target], value, static_cast<uint8_t>(target));
      return {Answer::Data, {}, ValueBytes(value)};
    }
    default: return fail;
  }
}

namespace {
// The card bytes of "transfer data" parameters: count, flags, card bytes; the long layout (count
// 00h) carries the count in its second byte and ends with the card bytes.
Bytes TransferCardBytes(const Bytes& p) {
  // Long layout: the count is in p[1] and the card bytes are the last count bytes, e.g. {00, 02,
  // x, y, z} gives y z; a count larger than what follows gives nothing. Short layout: the count is
  // in p[0], and the bytes from index 2 are clipped to what is there, e.g. {03, f, a, b} gives a
  // b.
  Bytes card;
  if (p.size() >= 2 && p[0] == 0x00) {
    const size_t count = p[1];
    if (count <= p.size() - 2) card.assign(p.end() - static_cast<std::ptrdiff_t>(count), p.end());
  } else if (p.size() >= 2) {
    card.assign(p.begin() + 2, p.begin() + 2 + std::min<std::ptrdiff_t>(p[0], static_cast<std::ptrdiff_t>(p.size() - 2)));
  }
  return card;
}
}  // namespace

Answer SimReader::TransferData(const Bytes& p) {
  // p: count, flags, card bytes; the card's answer goes back without its CRC, and a card that
  // keeps quiet reads as "no answer from the card".
  const Answer none{Answer::Text, "N", {}};
  if (!CardInField()) return none;
  if (setup_.kswCard) {
    // The logger answers only once selected (its requests carry the select flag).
    const Bytes card = TransferCardBytes(p);
    auto answer = selected_ && !card.empty() ? ksw_.Request(card) : std::nullopt;
    return answer ? Answer{Answer::Data, {}, std::move(*answer)} : none;
  }
  if (card_.kind == "jewel") {
    auto jewel = JewelAnswer(card_.jewel, card_.uid, p);
    if (!jewel) return none;
    return {Answer::Data, {}, std::move(*jewel)};
  }
  // A card that reaches the Active step through this exchange counts as selected, just as after a
  // Select command.
  const auto wasActive = card_.iso.step;
  auto reply = IsoCardAnswer(card_.iso, card_.kind, card_.uid, p);
  if (card_.iso.step == IsoCardState::Step::Active && wasActive != IsoCardState::Step::Active) {
    selected_ = true;  // selected anew: no sector open yet
    card_.access.Drop();
  }
  if (!reply) return none;
  return {Answer::Data, {}, std::move(*reply)};
}

Answer SimReader::Multi(const Bytes& p) {
  Bytes uid(p.begin(), p.end());
  if (!uid.empty() && uid.back() == kCr) uid.pop_back();
  // With a UID: select that card if it is there. Without: list the cards in the field, one
  // card here.
  if (!CardInField() || (!uid.empty() && uid != card_.uid)) return {Answer::Text, "N", {}};
  // Listing without a UID also clears any selection.
  selected_ = !uid.empty();
  if (selected_) card_.access.Drop();  // selected anew: no sector open yet
  return {Answer::Data, {}, card_.uid};
}

// Only an 8-byte parameter with 0xBB in its second byte stores key B; the key is always taken from
// the last six bytes.
Answer SimReader::WriteMasterKey(const Bytes& p) {
  const uint8_t sector = p[0];
  if (sector >= storedKeys_.size()) return {Answer::Text, "F", {}};
  const bool keyB = p.size() == 8 && p[1] == 0xBB;
  storedKeys_[sector][keyB ? 1 : 0].assign(p.end() - 6, p.end());
  // The key itself never goes back on the line; the sector confirms the write.
  return {Answer::Data, {}, {sector}};
}

Answer SimReader::Execute(const HostCommand& cmd) {
  const Bytes& p = cmd.params;
  auto text = [](const char* t) { return Answer{Answer::Text, t, {}}; };
  auto data = [](Bytes d) { return Answer{Answer::Data, {}, std::move(d)}; };
  switch (cmd.def->op) {
    // A reset answers with the version text only in ASCII mode and only when bit 1 of the family's
    // start-up flag register is clear. The checks follow ApplyReset, so a reset that reloads
    // binary mode is already quiet.
    case Op::Reset: {
      ApplyReset();
      const std::string version = FamilyVersionText(family_);
      const int flagReg = StartupFlagRegister(family_);
      const bool quiet = flagReg >= 0 && (registers_[flagReg] & 0x02) != 0;
      if (binary_ || version.empty() || quiet) return {};
      return {Answer::Text, version, {}};
    }
    case Op::Version: return {Answer::Text, FamilyVersionText(family_), {}};
    case Op::StationId: return data({station_});
    // Select finds the card only when its standard matches; either way, any login is dropped.
    case Op::Select:
    case Op::HighspeedSelect:
      selected_ = CardInField();
      card_.access.Drop();
      if (selected_) IsoCardSelected(card_.iso);
      return selected_ ? data(card_.uid) : text("N");
    case Op::Multi: return Multi(p);
    case Op::WriteMasterKey: return WriteMasterKey(p);
    // Switching the standard deselects the card; CardInField then checks the card against the new
    // standard.
    case Op::UseStandard:
      standard_ = cmd.def->standard;
      selected_ = false;
      return text("O");
    case Op::Login: return Login(p);
    // Block reads need a present card and an open sector, but no selection.
    case Op::ReadBlock: {
      if (!card_.present) return text("N");
      if (p[0] >= kCardBlocks || !BlockOpen(p[0])) return text("F");
      const auto& block = card_.blocks[p[0]];
      return data(Bytes(block.begin(), block.end()));
    }
    case Op::WriteBlock: {
      if (!card_.present) return text("N");
      if (p[0] >= kCardBlocks || card_.locked[p[0]] || !BlockOpen(p[0])) return text("F");
      std::copy(p.begin() + 1, p.end(), card_.blocks[p[0]].begin());
      return data(Bytes(p.begin() + 1, p.end()));
    }
    case Op::LockBlock:
      if (!card_.present) return text("N");
      if (p[0] >= kCardBlocks || !BlockOpen(p[0])) return text("F");
      card_.locked[p[0]] = true;
      return data({p[0]});
    // Register writes go straight into the array; station, speed and protocol follow at the next
    // reset.
    case Op::ReadRegister: return data({registers_[p[0]]});
    case Op::WriteRegister:
      registers_[p[0]] = p[1];
      return data({p[1]});
    case Op::ReadUserPort: return data({userPort_});
    case Op::WriteUserPort:
      userPort_ = p[0];
      return data({userPort_});
    case Op::AntennaOn:
    case Op::AntennaOff: return text("P");
    // No answer is sent now; the UID goes out through ContinuousAnswer.
    case Op::ContinuousRead:
      continuous_ = true;
      return {};
    case Op::LedGreen:
    case Op::LedRed:
    case Op::LedOff: return text("D");
    case Op::SetImmediate: {
      // "og": the value register behind the number changes at once.
      const uint8_t address = SimImmediateRegister(family_, p[0]);
      // Address 0 from SimImmediateRegister means the number has no register; the value is still
      // echoed.
      if (address != 0) registers_[address] = p[1];
      return data({p[1]});
    }
    case Op::SetFlagImmediate: {
      // "of": the protocol-register bit (or two-bit field) behind the number.
      SimImmediateFlag flag;
      if (FindImmediateFlag(family_, p[0], flag)) {
        uint8_t& reg = registers_[flag.address];
        // E.g. mask 0x0C, shift 2 and value 3 set bits 2 and 3 and keep the other bits.
        reg = static_cast<uint8_t>((reg & ~flag.mask) | ((p[1] << flag.shift) & flag.mask));
      }
      return data({p[1]});
    }
    case Op::FirmwareUpdate: return FirmwareUpdate(p);
    case Op::ReadValue:
    case Op::WriteValue:
    case Op::IncrementValue:
    case Op::DecrementValue:
    case Op::CopyValue: return ValueCommand(cmd.def->op, p);
    case Op::TransferData: return TransferData(p);
    case Op::Desfire:
      if (!CardInField() || card_.kind != "desfire") return text("N");
      return data(DesfireAnswer(card_.desfire, p));
    case Op::MydsAuthenticate:
    case Op::MydsCommand: {
      if (!CardInField() || card_.kind != "myds") return text("N");
      auto reply = cmd.def->op == Op::MydsAuthenticate ? MydsAuthenticate(card_.myds, card_.uid, p)
                                                       : MydsCommand(card_.myds, card_.uid, p);
      return reply ? data(std::move(*reply)) : text("N");
    }
  }
  // Ops not handled above give no answer.
  return {};
}

}  // namespace sim
