#pragma once
// Shared by the bench link and form tests: waiting on the event loop, and a bench reader
// simulator linked as comN in the test's private port directory.
#include <QCoreApplication>
#include <QDeadlineTimer>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/pty_line.h"
#include "sim/vireo/bench_simulator.h"

namespace vireo_test {

// Runs the event loop until `done` holds or `ms` have passed; the final value of `done`.
inline bool WaitFor(const std::function<bool()>& done, int ms = 10000) {
  QDeadlineTimer deadline(ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  }
  return true;
}

inline void Pause(int ms) {
  QDeadlineTimer deadline(ms);
  while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
}

inline std::unique_ptr<vireo_sim::Simulator> StartSim(const std::string& name = "com1",
                                                      vireo_sim::SimConfig config = {}) {
  PtyLine::PrivatePortDirectory();
  config.linkName = name;
  config.portDirectory = std::getenv("COMPORT_DIR");
  auto sim = std::make_unique<vireo_sim::Simulator>(config);
  if (!sim->Start()) return nullptr;
  return sim;
}

// The command texts of the frames in `bytes` ("01", "5A", ...), or "?" for a piece that is not
// a whole frame: checks that frames never interleave on the wire.
inline std::vector<std::string> FrameTexts(const std::string& bytes) {
  std::vector<std::string> out;
  const std::string start = "\x04\x04\x04\x02";
  size_t at = bytes.find(start);
  if (at != 0 && !bytes.empty()) out.push_back("?");
  while (at != std::string::npos) {
    const size_t next = bytes.find(start, at + 1);
    const std::string piece = bytes.substr(at + 4, next == std::string::npos ? std::string::npos : next - at - 4);
    // "i", address, two length digits, the text, ETX, check
    if (piece.size() < 6 || piece[0] != 'i' || piece[piece.size() - 2] != '\x03') {
      out.push_back("?");
    } else {
      out.push_back(piece.substr(4, piece.size() - 6));
    }
    at = next;
  }
  return out;
}

}  // namespace vireo_test
