#pragma once
// A KSW temperature-logger card (ISO/IEC 15693) in the simulated reader's field, reached through
// "transfer data". Once started it measures at its period and logs the values outside its window
// (or, in peak mode, the extreme of each excursion), at most 255 of them.
//
// Memory: log entry i in block i (index low/high, raw low/high), the calibration in block 43h
// (calLow, calHigh, low byte first), the start time in block 48h (most significant byte first).
// Blocks 43h and 48h answer with those even when the log is longer.
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <vector>

namespace sim {

class SimKswCard {
 public:
  using Bytes = std::vector<uint8_t>;
  struct Entry {
    uint16_t index = 0;  // sample number since the start
    uint16_t raw = 0;
  };

  SimKswCard();

  // The request bytes after the flags byte (request flags, command code, parameters). The card's
  // answer bytes; nothing when the card stays silent.
  std::optional<Bytes> Request(const Bytes& request);

  // The card's clock: the system time unless fixed; a fixed clock moves only when told to.
  void FixClock(int64_t seconds);
  void AdvanceClock(int64_t seconds);
  int64_t Now() const;

  // A stopped card holding `count` values: started an hour before its clock's time with period
  // value 1 (every 2 s) and the window 20.0 .. 30.0 C; entry i has index 3 * i and raw value
  // calLow + 30 * (i % 50), so -5.0 + 0.3 * (i % 50) C with the default calibration.
  void Preload(int count);

  // Temperature in C at a card time; by default 25 + 8 sin(2 pi t / 600).
  std::function<double(int64_t)> temperature;

  Bytes uid{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0x04, 0xE0};  // least significant byte first
  uint8_t type = 0;  // 1 or 2: calibration points 35 and 70 C; otherwise -5 and 10 C
  uint16_t calLow = 1000;
  uint16_t calHigh = 2500;

  bool logging = false;
  bool peak = false;
  uint16_t period = 1;
  uint16_t lowRaw = 0;
  uint16_t highRaw = 0;
  uint32_t startTimeBlock = 0;
  std::vector<Entry> log;

 private:
  void Sample();
  uint16_t RawAt(int64_t time) const;
  void Consider(uint16_t index, uint16_t raw);
  void EndExcursion();

  bool clockFixed_ = false;
  int64_t clock_ = 0;
  int64_t startedAt_ = 0;
  int64_t nextSample_ = 0;
  // Peak mode: the most extreme value of the excursion under way.
  bool inExcursion_ = false;
  bool excursionHigh_ = false;
  Entry extreme_;
};

}  // namespace sim
