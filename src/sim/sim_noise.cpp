#include "sim/sim_noise.h"

#include <cstdint>

namespace sim {
namespace {

// Time is counted in units of 1 / (2 * senderBaud * receiverBaud) s, so that a sender bit is
// 2 * receiverBaud units and a receiver bit 2 * senderBaud units, and half bits stay whole.
class Waveform {
 public:
  Waveform(const std::string& bytes, int64_t senderBit) : bytes_(bytes), senderBit_(senderBit) {}

  // Line level at time t: start bit 0, data bits LSB first, stop bit 1, idle 1.
  int Level(int64_t t) const { return t < 0 ? 1 : BitLevel(t / senderBit_); }

  // The first falling edge at or after t, or -1 when the line stays idle.
  int64_t NextFallingEdge(int64_t t) const {
    const int64_t bits = static_cast<int64_t>(bytes_.size()) * 10;
    for (int64_t k = t <= 0 ? 0 : (t + senderBit_ - 1) / senderBit_; k < bits; ++k) {
      if (BitLevel(k) == 0 && BitLevel(k - 1) == 1) return k * senderBit_;
    }
    return -1;
  }

 private:
  int BitLevel(int64_t k) const {
    if (k < 0 || k >= static_cast<int64_t>(bytes_.size()) * 10) return 1;
    const int bit = static_cast<int>(k % 10);
    if (bit == 0) return 0;
    if (bit == 9) return 1;
    return (static_cast<uint8_t>(bytes_[static_cast<size_t>(k / 10)]) >> (bit - 1)) & 1;
  }

  const std::string& bytes_;
  int64_t senderBit_;
};

}  // namespace

std::string ReceiveAtOtherSpeed(const std::string& bytes, int senderBaud, int receiverBaud) {
  if (senderBaud <= 0 || receiverBaud <= 0) return {};
  if (senderBaud == receiverBaud) return bytes;
  const Waveform line(bytes, 2 * static_cast<int64_t>(receiverBaud));
  const int64_t bit = 2 * static_cast<int64_t>(senderBaud);  // one receiver bit
  const int64_t half = bit / 2;
  std::string out;
  int64_t t = 0;
  for (;;) {
    const int64_t edge = line.NextFallingEdge(t);
    if (edge < 0) break;
    if (line.Level(edge + half) != 0) {  // too short for a start bit: a glitch
      t = edge + half;
      continue;
    }
    uint8_t value = 0;
    for (int i = 0; i < 8; ++i) {
      if (line.Level(edge + half + (i + 1) * bit)) value = static_cast<uint8_t>(value | (1u << i));
    }
    // The character is delivered even with a broken stop bit, as most readers' receivers do;
    // the next one needs the line to go high first.
    out.push_back(static_cast<char>(value));
    t = edge + half + 9 * bit;
  }
  return out;
}

}  // namespace sim
