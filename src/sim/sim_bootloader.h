#pragma once
// The bootloader's side of a firmware upload: it counts the frames it takes, answers "W" per
// frame and "R" after the last, can be told to fail at one frame, and can record the payloads.
#include <string>
#include <vector>

#include "sim/simulator.h"

namespace sim {

class SimBootloader {
 public:
  SimBootloader(const BootloaderFaults& faults, int expectedFrames, std::string payloadFile);

  // A new upload: the count starts again (after a reset or activation); the payload record does
  // with the first frame.
  void Restart();
  // One 249-byte frame payload. Returns the answer letter, or '\0' for no answer at all.
  // `finished` becomes true with "R".
  char TakeFrame(const std::vector<uint8_t>& payload, bool& finished);

  int framesReceived() const { return framesReceived_; }
  const std::vector<uint8_t>& payloads() const { return payloads_; }

 private:
  void Record(const std::vector<uint8_t>& payload);

  BootloaderFaults faults_;
  int expectedFrames_;
  std::string payloadFile_;
  int framesReceived_ = 0;
  int silenced_ = 0;
  bool faultDone_ = false;
  bool complete_ = false;
  std::vector<uint8_t> payloads_;
};

}  // namespace sim
