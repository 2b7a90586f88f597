#include "link/reader_port.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include "common/reader_buffer.h"
#include "link/framing.h"

namespace {
int g_defaultTimeout = 300;
int g_probeAnswerTimeout = 100;

// One attempt to open the device at the port's baud rate and protocol mode.
bool OpenAttempt(CReaderPort* port) {
  port->handle.Close();
  if (port->handle.Open(port->portName) != SerialStatus::Ok) return false;
  TimerInit(port->timer);
  if (!SerialPort::IsSupportedBaudRate(port->baudRate)) port->baudRate = 9600;
  if (!port->handle.SetBaudRate(port->baudRate)) {
    port->handle.Close();
    return false;
  }
  if (port->timer.available) {
    SetDriverTimeouts(port, 0);
    port->highResolutionMode = true;
  } else {
    SetDriverTimeouts(port, port->answerTimeout);
    port->highResolutionMode = false;
  }
  port->receiveCount = 0;
  port->receiveBuffer[0] = 0;
  port->trace.clear();
  port->traceEnabled = false;
  port->firstBytePending = false;
  port->lastStationId = 0xFF;
  PurgeInput(port, 10);
  return true;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

// ASCII half of the probe: "pr" followed by NUL.
bool ProbeAscii(CReaderPort* port) {
  port->protocolMode = ProtocolAscii;
  WriteFrame(port, std::string_view("pr\0", 3));
  std::string answer;
  CollectAnswerTimed(port, g_probeAnswerTimeout, answer);
  TakeRepairedLine(port, answer);  // readers whose lines end in LF CR
  return StartsWith(answer, "00") || StartsWith(answer, "01") || StartsWith(answer, "P") ||
         StartsWith(answer, "?");
}

bool ProbeBinary(CReaderPort* port, unsigned flags, int stationScanMs) {
  port->protocolMode = ProtocolBinary;
  std::string answer;
  if (flags & kProbeUserPort) {
    WriteFrame(port, std::string_view("\x02\xFF\x02pr\xFF\x03", 7));
    CollectAnswerTimed(port, g_probeAnswerTimeout, answer);
  } else {
    WriteFrame(port, std::string_view("\x02\xFF\x01g\x99\x03", 6));
    CollectAnswerTimed(port, stationScanMs, answer);
  }
  std::string_view data = CountedData(answer);
  if (data.size() == 2) {
    port->addressPrefix = 1;
    data = data.substr(1);
  } else {
    port->addressPrefix = 0;
  }
  if (data.empty()) return false;
  const uint8_t first = static_cast<uint8_t>(data[0]);
  if (flags & kProbeUserPort) return first == 0x00 || first == 0x01 || first == '?' || first == 'P';
  return first != 0x00;
}
}  // namespace

void SetProbeAnswerTimeout(int ms) { g_probeAnswerTimeout = ms; }
int ProbeAnswerTimeout() { return g_probeAnswerTimeout; }

void SetPortTimeout(CReaderPort* port, int ms) {
  if (port) {
    port->answerTimeout = ms;
  } else {
    g_defaultTimeout = ms;
  }
}

int GetPortTimeout(const CReaderPort* port) { return port ? port->answerTimeout : g_defaultTimeout; }

void SetDriverTimeouts(CReaderPort* port, int ms) {
  if (port) port->handle.SetReadTimeout(ms);
}

ReaderPortPtr OpenReaderPort(std::string_view name, const PortSettings& settings, unsigned flags) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower.rfind("com", 0) != 0) return nullptr;

  auto port = std::make_unique<CReaderPort>();
  port->answerTimeout = g_defaultTimeout;
  port->portName = lower.substr(0, 15);

  std::string discard;
  if ((flags & (kProbeStationId | kProbeUserPort)) == 0) {
    port->protocolMode = settings.protocolMode == ProtocolBinary ? ProtocolBinary : ProtocolAscii;
    port->baudRate = settings.baudRate;
    if (!OpenAttempt(port.get())) return nullptr;
    CollectAnswer(port.get(), discard);
    return port;
  }

  const size_t rates = (flags & kProbeFirstFour) ? 4 : kProbeTable.size();
  for (size_t i = 0; i < rates; ++i) {
    port->protocolMode = ProtocolAscii;
    port->baudRate = kProbeTable[i].baudRate;
    if (!OpenAttempt(port.get())) return nullptr;
    CollectAnswer(port.get(), discard);
    ResyncAscii(port.get(), port->answerTimeout);
    if (ProbeAscii(port.get())) return port;
    if (ProbeBinary(port.get(), flags, kProbeTable[i].stationScanMs)) return port;
    port->handle.Close();
  }
  return nullptr;
}

void CloseReaderPort(ReaderPortPtr& port) { port.reset(); }

void PurgeInput(CReaderPort* port, int ms) {
  if (!port) return;
  if (port->highResolutionMode) {
    SetDriverTimeouts(port, 10);
    TimerStartCountdown(port->timer, ms);
    std::array<uint8_t, 10> block{};
    while (port->handle.ReadSome(block) > 0 && !TimerCountdownExpired(port->timer)) {
    }
  } else {
    // The line must be quiet for ms; a reader that never stops sending (continuous read) would
    // hold the program here forever, so the purge gives up after a bounded time.
    SetDriverTimeouts(port, ms);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms + 2000);
    uint8_t byte = 0;
    while (port->handle.ReadByte(byte) == 1 && std::chrono::steady_clock::now() < limit) {
    }
  }
  port->receiveCount = 0;
  port->receiveBuffer[0] = 0;
  port->receiveState = 0;
  port->remainingCount = 0;
  port->runningCheck = 0;
}

void PurgeInput(CReaderPort* port) {
  if (!port) return;
  const uint8_t mode = port->readMode;
  port->readMode = ReadNormal;
  PurgeInput(port, port->answerTimeout);
  port->readMode = mode;
}
