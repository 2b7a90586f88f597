#pragma once
// A simulated reader (or several readers sharing one line) behind a pseudo-terminal.
// The line is linked into the port directory as comN, so programs open it like a real port.
// Bytes sent at a speed other than a reader's reach it as garbage, and its answers reach the
// program as garbage, as on a real line.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sim {

class SimKswCard;

enum class Family {
  Sorrel014, Sorrel015, Sorrel1, Corvid1, Gimlet20, Gimlet2, Tamsin1, Halyard0, Halyard1, Quern,
  Bootloader, Unknown
};

// "sorrel014", "gimlet2", ... as on the command line; false for an unknown word.
bool ParseFamily(const std::string& word, Family& family);
std::string FamilyWord(Family family);
// The version text the family answers ("Gimlet 2.x"); empty for families that do not answer it.
std::string FamilyVersionText(Family family);

// A bootloader that misbehaves once at frame `frame` (1-based; 0 = never): it stays silent for
// `silentAttempts` sendings of that frame, then answers `answer` ("E", "F", "X") unless it is
// '\0', in which case the frame is taken normally.
struct BootloaderFaults {
  int frame = 0;
  int silentAttempts = 0;
  char answer = '\0';
};

struct SimConfig {
  Family family = Family::Gimlet2;
  bool binary = false;               // protocol
  int baudRate = 9600;
  // One reader per entry, all on the same line; ASCII has no addressing, so there only the first.
  // A broadcast is answered by each reader in its time slot: station ID times a slot time.
  std::vector<uint8_t> stations{0x01};
  bool prefix = false;               // binary answers carry the station ID as first data byte
  std::string linkName = "com1";     // name of the link in the port directory ("" = no link)
  std::string portDirectory;         // "" = the program's port directory (COMPORT_DIR or default)
  std::string logFile;               // "" = no log of received bytes
  int continuousReadIntervalMs = 100;  // time between card numbers in continuous read
  int answerDelayMs = 0;             // time before each answer starts
  // ASCII commands have no terminator: a reader takes what arrived as a command once the line
  // has been quiet this long after it (or at a CR, LF or NUL).
  int commandGapMs = 5;
  // Application firmware that can start its bootloader ("%" with sub-command 03h / 02h + PIN).
  bool firmwareUpdate = true;
  std::string bootloaderPin = "3C5A96E1";  // 8 hex digits
  int firmwareFrames = 8;  // frames the bootloader takes before it reports completion; 0 = never
  BootloaderFaults bootloaderFaults;
  std::string firmwarePayloadFile;  // "" = none; else the payloads of the current upload, in order
  // The card kind in every reader's field: "mifare" (blocks and value blocks), "iso14443b",
  // "iso15693" (sim_card_iso.h) or "ksw" (a temperature logger).
  std::string card = "mifare";
  int64_t kswClock = 0;  // the logger card's clock, fixed at this time; 0 = the system time
  int kswLog = -1;       // the logger card holds this many values already (SimKswCard::Preload)
  // Numbered lines ("%08X" CR LF, counting from 0) at the full line rate while a program holds
  // the port at the reader's speed, to measure receivers: one that loses some sees gaps.
  bool stream = false;
};

class Simulator {
 public:
  explicit Simulator(SimConfig config);
  ~Simulator();  // stops, removes the link
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // Creates the pty and the link and starts answering on a background thread.
  bool Start();
  void Stop();

  const std::string& SlavePath() const;  // e.g. /dev/pts/7
  std::string LinkPath() const;          // <port directory>/comN, or "" without a link

  // Test controls (thread-safe). A station is the reader's current station ID.
  void InjectBytes(const std::string& bytes);  // sends bytes on the line unasked
  void SetStreaming(bool on);                  // SimConfig::stream, switched while running
  uint64_t StreamLinesSent() const;            // lines of the stream handed to the line
  void Vanish();  // closes the line as if the device were unplugged; Start() plugs it in again
  std::string ReceivedBytes() const;           // everything received so far (at the right speed)
  void ClearReceived();
  uint8_t Register(uint8_t station, uint8_t address) const;
  void SetRegister(uint8_t station, uint8_t address, uint8_t value);
  // The card in the reader's field (every reader starts with one: UID 3A 5C 81 <station>).
  void SetCardPresent(uint8_t station, bool present);
  std::vector<uint8_t> CardUid(uint8_t station) const;
  std::vector<uint8_t> CardBlock(uint8_t station, int block) const;  // empty when out of range
  bool ContinuousReading(uint8_t station) const;
  // The family the reader runs now (Bootloader after an activation) and the firmware frames
  // its bootloader has taken since it started.
  Family CurrentFamily(uint8_t station) const;
  int FirmwareFramesReceived(uint8_t station) const;
  // The 249-byte payloads of the current (or last) upload, one after the other.
  std::vector<uint8_t> FirmwarePayloads(uint8_t station) const;
  // Runs `use` on the reader's logger card while the line is held still ("--card ksw").
  void WithKswCard(uint8_t station, const std::function<void(SimKswCard&)>& use);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sim
