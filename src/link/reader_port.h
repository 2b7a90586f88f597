#pragma once
// One open serial line to a reader: line settings, probing, time-outs, receive state, trace.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "link/timer.h"
#include "platform/serial_port.h"

class TraceRecorder;

enum ProtocolMode : uint8_t { ProtocolAscii = 0, ProtocolBinary = 1 };
enum ReadMode : uint8_t { ReadNormal = 0, ReadRaw = 1, ReadPoll = 2 };

struct PortSettings {
  int32_t baudRate = 9600;
  uint8_t protocolMode = ProtocolAscii;
};

inline constexpr size_t kReceiveBufferSize = 516;
inline constexpr size_t kTraceCapacity = 2048;

// Where the binary answer parser stands: STX, host byte 00h, length, data, check, ETX.
enum class ReceiveState : uint8_t { WaitStx, WaitHost, WaitLength, InData, WaitCheck, WaitEtx };

struct CReaderPort {
  ReceiveState receiveState = ReceiveState::WaitStx;
  int32_t remainingCount = 0;
  uint8_t runningCheck = 0;
  int32_t answerTimeout = 300;
  std::array<uint8_t, kReceiveBufferSize> receiveBuffer{};
  uint32_t receiveCount = 0;
  SerialPort handle;
  std::string portName;
  int32_t baudRate = 9600;
  uint8_t protocolMode = ProtocolAscii;
  uint8_t readMode = ReadNormal;
  bool highResolutionMode = false;
  bool firstBytePending = false;
  bool timingEnabled = false;
  TimerRecord timer;
  double firstByteTime = 0.0;
  double transmitEstimate = 0.0;
  std::string trace;  // at most kTraceCapacity - 1 characters
  bool traceEnabled = false;
  uint8_t addressPrefix = 0;
  uint8_t lastStationId = 0xFF;
  bool deviceGone = false;  // a read or write found the device vanished
  TraceRecorder* recorder = nullptr;  // not owned; records every byte exchanged when set
};

using ReaderPortPtr = std::unique_ptr<CReaderPort>;

void CloseReaderPort(ReaderPortPtr& port);

// Reads and drops what arrives for ms (high-resolution) or until the line is quiet for ms;
// empties the receive state. The one-argument form uses the answer time-out, in Normal mode.
void PurgeInput(CReaderPort* port, int ms);
void PurgeInput(CReaderPort* port);

// Answer time-out of the port, or of the process-wide default (300 ms) when port is null.
void SetPortTimeout(CReaderPort* port, int ms);
int GetPortTimeout(const CReaderPort* port);

// Driver time-outs in ms (0: a read returns at once).
void SetDriverTimeouts(CReaderPort* port, int ms);
