#pragma once
// The simulated bench reader behind a pseudo-terminal linked into the port directory as comN.
// It answers only while the line speed the program set equals its own.
#include <memory>
#include <string>
#include <vector>

#include "sim/vireo/bench_reader.h"

namespace vireo_sim {

struct SimConfig {
  ReaderConfig reader;
  std::string linkName = "com1";    // "" = no link
  std::string portDirectory;        // "" = $COMPORT_DIR or ~/.config/comports
  std::string logFile;              // "" = no log
  int continuousIntervalMs = 200;   // between tag answers in continuous read
  int answerDelayMs = 0;            // before each answer (on top of the wire time)
  bool silent = false;              // answers nothing (a reader that is switched off)
};

class Simulator {
 public:
  explicit Simulator(SimConfig config);
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  bool Start();
  void Stop();  // the line goes away, as when the reader is unplugged
  const std::string& SlavePath() const;
  std::string LinkPath() const;

  // Test controls (thread-safe).
  std::string ReceivedBytes() const;  // everything heard at the right speed
  void ClearReceived();
  void InjectBytes(const std::string& bytes);
  int Address() const;
  int BaudRate() const;
  bool Continuous() const;
  std::pair<int, int> States() const;
  std::vector<std::string> TagUids() const;
  std::string Block(int tag, int block) const;  // 8 hex digits; "" out of range
  int Selected() const;
  void SetSilent(bool silent);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vireo_sim
