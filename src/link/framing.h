#pragma once
// The reader wire protocol: frames, answer collection, station IDs, trace and timing.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "link/reader_port.h"

class CReaderDevice;

// Bytes for the translated command (letters + parameters) in the port's protocol mode.
// Empty when there are neither letters nor parameters.
std::string BuildFrame(const CReaderDevice* device, std::string_view letters, std::string_view parameters);

// Writes a frame, with trace and timing; returns bytes written, 0 on failure, -1 for nothing to send.
int WriteFrame(CReaderPort* port, std::string_view frame);

// Collects one answer (ASCII text or counted bytes) in the port's read mode.
void CollectAnswer(CReaderPort* port, std::string& answer);
void CollectAnswerTimed(CReaderPort* port, int ms, std::string& answer);

// Readers that end lines with LF CR (and "?" with nothing) leave their answer pending. When the
// answer is empty, takes "?" or the first repaired line from the pending text. True when it did.
bool TakeRepairedLine(CReaderPort* port, std::string& answer);

void ResyncAscii(CReaderPort* port, int ms);
void ResyncAscii(CReaderPort* port);

// Station IDs in answer order; the single byte 01h: readers do not know the command; empty: none.
std::vector<uint8_t> ScanStationIds(CReaderPort* port);

void SetReadMode(CReaderPort* port, uint8_t mode);
uint8_t GetReadMode(const CReaderPort* port);
uint8_t GetProtocolMode(const CReaderPort* port);

// Sets a read mode for the length of a scope and puts the port's previous mode back at its end,
// on every path out. A null port is left alone.
class ReadModeGuard {
 public:
  explicit ReadModeGuard(CReaderPort* port, uint8_t mode = ReadNormal)
      : port_(port), saved_(port != nullptr ? GetReadMode(port) : static_cast<uint8_t>(ReadNormal)) {
    if (port_ != nullptr) SetReadMode(port_, mode);
  }
  ~ReadModeGuard() {
    if (port_ != nullptr) SetReadMode(port_, saved_);
  }
  ReadModeGuard(const ReadModeGuard&) = delete;
  ReadModeGuard& operator=(const ReadModeGuard&) = delete;

 private:
  CReaderPort* port_;
  uint8_t saved_;
};
