#include "link/reader_port.h"

#include <chrono>

#include "link/trace_recorder.h"

namespace {
int g_defaultTimeout = 300;
}  // namespace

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

void CloseReaderPort(ReaderPortPtr& port) { port.reset(); }

void PurgeInput(CReaderPort* port, int ms) {
  if (!port) return;
  if (port->highResolutionMode) {
    SetDriverTimeouts(port, 10);
    TimerStartCountdown(port->timer, ms);
    std::array<uint8_t, 10> block{};
    size_t count = 0;
    while (port->handle.ReadSome(block, count) == SerialStatus::Ok) {
      if (port->recorder) port->recorder->Received(std::span<const uint8_t>(block.data(), count));
      if (TimerCountdownExpired(port->timer)) break;
    }
  } else {
    // The line must be quiet for ms; a reader that never stops sending (continuous read) would
    // hold the program here forever, so the purge gives up after a bounded time.
    SetDriverTimeouts(port, ms);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms + 2000);
    uint8_t byte = 0;
    while (port->handle.ReadByteBuffered(byte) == SerialStatus::Ok) {
      if (port->recorder) port->recorder->Received(byte);
      if (std::chrono::steady_clock::now() >= limit) break;
    }
  }
  // What was dropped still crossed the line: it stays in the trace, as one record.
  if (port->recorder) port->recorder->EndReceived();
  port->receiveCount = 0;
  port->receiveBuffer[0] = 0;
  port->receiveState = ReceiveState::WaitStx;
  port->remainingCount = 0;
  port->runningCheck = 0;
}

void PurgeInput(CReaderPort* port) {
  if (!port) return;
  PurgeInput(port, port->answerTimeout);
}
