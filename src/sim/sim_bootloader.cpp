#include "sim/sim_bootloader.h"

#include <fstream>

namespace sim {

SimBootloader::SimBootloader(const BootloaderFaults& faults, int expectedFrames, std::string payloadFile)
    : faults_(faults), expectedFrames_(expectedFrames), payloadFile_(std::move(payloadFile)) {}

void SimBootloader::Restart() {
  framesReceived_ = 0;
  complete_ = false;
}

void SimBootloader::Record(const std::vector<uint8_t>& payload) {
  // The record of the last upload stays until the first frame of the next one.
  if (framesReceived_ == 0) {
    payloads_.clear();
    if (!payloadFile_.empty()) std::ofstream(payloadFile_, std::ios::binary | std::ios::trunc);
  }
  payloads_.insert(payloads_.end(), payload.begin(), payload.end());
  if (!payloadFile_.empty()) {
    std::ofstream out(payloadFile_, std::ios::binary | std::ios::app);
    out.write(reinterpret_cast<const char*>(payload.data()), static_cast<std::streamsize>(payload.size()));
  }
}

char SimBootloader::TakeFrame(const std::vector<uint8_t>& payload, bool& finished) {
  finished = false;
  if (complete_) {
    // After "R" the next frame begins a new upload.
    complete_ = false;
    framesReceived_ = 0;
  }
  const int frame = framesReceived_ + 1;
  if (!faultDone_ && faults_.frame == frame) {
    // The fault happens once; afterwards the bootloader behaves again, as after a glitch.
    if (silenced_ < faults_.silentAttempts) {
      ++silenced_;
      if (silenced_ == faults_.silentAttempts && faults_.answer == '\0') faultDone_ = true;
      return '\0';
    }
    if (faults_.answer != '\0') {
      faultDone_ = true;
      framesReceived_ = 0;  // the upload has to start over
      return faults_.answer;
    }
  }
  Record(payload);
  ++framesReceived_;
  if (expectedFrames_ > 0 && framesReceived_ >= expectedFrames_) {
    finished = true;
    complete_ = true;
    return 'R';
  }
  return 'W';
}

}  // namespace sim
