#pragma once
// One simulated reader: its EEPROM registers, the card in its field and the commands it answers.
// No I/O here: bytes from the host go in, framed answers come out.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/sim_bootloader.h"
#include "sim/sim_card_iso.h"
#include "sim/sim_card_kinds.h"
#include "sim/sim_card_mifare.h"
#include "sim/sim_card_ksw.h"
#include "sim/sim_commands.h"
#include "sim/sim_framing.h"

namespace sim {

inline constexpr int kCardBlocks = 64;
inline constexpr int kBlockSize = 16;

// A card with a 4-byte UID and 64 blocks of 16 bytes; every fourth block is a sector trailer
// holding key A, access bits and key B.
struct Card {
  bool present = true;
  Bytes uid;
  std::array<std::array<uint8_t, kBlockSize>, kCardBlocks> blocks{};
  std::array<bool, kCardBlocks> locked{};
  std::string kind = "mifare";  // what answers transfer data (sim_card_iso.h)
  IsoCardState iso;
  MifareAccess access;  // which sector the last login opened
  DesfireCard desfire;  // kind "desfire"
  JewelTag jewel;       // kind "jewel"
  MydsCard myds;        // kind "myds"

  explicit Card(Bytes cardUid);
};

// What a command produced before it is framed for the protocol mode.
struct Answer {
  enum Kind { None, Text, Data } kind = None;
  std::string text;  // Text: sent as it stands
  Bytes data;        // Data: hex text in ASCII mode, raw bytes in binary mode
};

// Baud codes 0..6 of the "Baud Rate" register.
int BaudCodeFor(int baudRate);
int BaudRateForCode(int code);

// A framed answer on its way to the host. An answer to a broadcast waits for the reader's time
// slot, so that readers sharing a line do not talk at once.
struct Reply {
  std::string bytes;
  bool slotted = false;
};

struct ReaderSetup {
  Family family = Family::Gimlet2;
  uint8_t station = 0x01;
  bool binary = false;
  bool prefix = false;
  int baudRate = 9600;
  bool firmwareUpdate = true;
  Bytes pin;              // 4 bytes
  int firmwareFrames = 8;
  BootloaderFaults bootloaderFaults;
  std::string firmwarePayloadFile;
  std::string card = "mifare";  // the card kind in the field
  bool kswCard = false;  // a temperature logger in the field instead of the block card
  int64_t kswClock = 0;
  int kswLog = -1;
};

class SimReader {
 public:
  explicit SimReader(const ReaderSetup& setup);
  SimReader(const SimReader&) = delete;
  SimReader& operator=(const SimReader&) = delete;

  // Feeds received bytes; returns the framed answers in the order they are due.
  std::vector<Reply> Feed(const std::string& bytes);
  // An ASCII command waits for the line to go quiet before the reader takes it.
  bool CommandPending() const { return !binary_ && ascii_.Pending(); }
  std::vector<Reply> LineQuiet();
  // The framed card number for continuous read, or "" when there is nothing to send.
  std::string ContinuousAnswer();

  bool continuous() const { return continuous_; }
  int baudRate() const { return baudRate_; }
  uint8_t station() const { return station_; }
  bool binary() const { return binary_; }
  Family family() const { return family_; }
  int firmwareFrames() const { return bootloader_.framesReceived(); }
  const std::vector<uint8_t>& firmwarePayloads() const { return bootloader_.payloads(); }

  uint8_t& reg(uint8_t address) { return registers_[address]; }
  Card& card() { return card_; }
  SimKswCard& kswCard() { return ksw_; }

 private:
  Answer Execute(const HostCommand& cmd);
  Answer Login(const Bytes& p);
  Answer FirmwareUpdate(const Bytes& p);
  Answer FirmwareFrame(const Bytes& payload);
  Answer ValueCommand(Op op, const Bytes& p);
  Answer TransferData(const Bytes& p);
  Answer Multi(const Bytes& p);
  Answer WriteMasterKey(const Bytes& p);
  bool CardInField() const;
  void Respond(const HostCommand& cmd, const Bytes* firmwarePayload, bool slotted, std::vector<Reply>& out);
  void SwitchTo(Family family);
  void ApplyReset();
  std::string Frame(const Answer& answer) const;
  std::string Unknown() const;
  // Whether a block may be used now: after a login to its sector, or always on a reader that
  // has no login command (it opens sectors with the keys it stores).
  bool BlockOpen(int block) const;

  ReaderSetup setup_;
  Family family_;       // what runs now: the application or its bootloader
  std::vector<CommandDef> table_;
  bool switchPending_ = false;
  Family switchTo_ = Family::Bootloader;
  SimBootloader bootloader_;
  uint8_t station_;
  bool binary_;
  bool prefix_;
  int baudRate_;
  std::array<uint8_t, 256> registers_{};
  Card card_;
  SimKswCard ksw_;
  bool selected_ = false;
  uint8_t userPort_ = 0x01;
  bool continuous_ = false;
  Standard standard_ = Standard::All;
  // Keys A and B per sector kept for logins with the stored key ("write masterkey").
  std::array<std::array<Bytes, 2>, kCardBlocks / 4> storedKeys_;
  AsciiCommandParser ascii_;
  BinaryFrameParser frames_;
};

}  // namespace sim
