#include "link/framing.h"

#include <algorithm>
#include <cstdio>

#include "common/hex_text.h"
#include "common/reader_buffer.h"
#include "link/frame_builder.h"
#include "link/probe.h"
#include "link/trace_recorder.h"

namespace {
constexpr size_t kAsciiLineLimit = 512;
constexpr size_t kFrameHoldLimit = 260;
constexpr size_t kRawLimit = 255;
constexpr size_t kTraceLimit = kTraceCapacity - 1;  // the text stays terminated in 2048 characters

void TraceAppend(CReaderPort* port, std::string_view piece) {
  if (port->trace.size() + piece.size() <= kTraceLimit) {
    port->trace.append(piece);
  } else if (port->trace.size() < kTraceLimit) {
    port->trace.push_back('&');
  }
}

void TraceByte(CReaderPort* port, uint8_t byte) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X ", byte);
  TraceAppend(port, text);
}

void ClearReceive(CReaderPort* port) {
  port->receiveCount = 0;
  port->receiveBuffer[0] = 0;
}

void StoreByte(CReaderPort* port, uint8_t byte) {
  if (port->receiveCount + 1 < port->receiveBuffer.size()) {
    port->receiveBuffer[port->receiveCount++] = byte;
    port->receiveBuffer[port->receiveCount] = 0;
  }
}

std::string_view Held(const CReaderPort* port) {
  return {reinterpret_cast<const char*>(port->receiveBuffer.data()), port->receiveCount};
}

// ASCII collection. True when the held text is a complete line.
bool AsciiLineComplete(const CReaderPort* port) {
  const std::string_view held = Held(port);
  if (held.size() >= 2 && held.substr(held.size() - 2) == "\r\n") return true;
  return held.size() >= kAsciiLineLimit;
}

bool AsciiLineTerminated(const CReaderPort* port) {
  const std::string_view held = Held(port);
  return held.size() >= 2 && held.substr(held.size() - 2) == "\r\n";
}

std::string TakeAsciiLine(CReaderPort* port) {
  std::string_view held = Held(port);
  std::string line(AsciiLineTerminated(port) ? held.substr(0, held.size() - 2) : held.substr(0, kAsciiLineLimit));
  ClearReceive(port);
  return line;
}

// Appends one byte; true when it completed a line.
bool AsciiAddByte(CReaderPort* port, uint8_t byte) {
  if ((byte == '\r' || byte == '\n') && port->receiveCount == 0) return false;
  StoreByte(port, byte);
  return AsciiLineComplete(port);
}

enum class FrameStep { More, Complete, BadEnd };

void ResetParser(CReaderPort* port) {
  port->receiveState = ReceiveState::WaitStx;
  port->remainingCount = 0;
  port->runningCheck = 0;
  ClearReceive(port);
}

FrameStep BinaryAddByte(CReaderPort* port, uint8_t byte, std::string& answer) {
  if (port->receiveCount > kFrameHoldLimit) ResetParser(port);
  StoreByte(port, byte);
  switch (port->receiveState) {
    case ReceiveState::WaitStx:
      if (byte == kFrameStx) {
        port->receiveState = ReceiveState::WaitHost;
      } else {
        ClearReceive(port);
      }
      break;
    case ReceiveState::WaitHost:
      if (byte == 0x00) {
        port->receiveState = ReceiveState::WaitLength;
      } else {
        port->receiveState = ReceiveState::WaitStx;
        ClearReceive(port);
      }
      break;
    case ReceiveState::WaitLength:
      port->remainingCount = byte;
      port->runningCheck = byte;
      port->receiveState = ReceiveState::InData;
      break;
    case ReceiveState::InData:
      --port->remainingCount;
      port->runningCheck ^= byte;
      if (port->remainingCount == 0) port->receiveState = ReceiveState::WaitCheck;
      break;
    case ReceiveState::WaitCheck:
      if (byte == port->runningCheck) {
        port->receiveState = ReceiveState::WaitEtx;
      } else {
        port->receiveState = ReceiveState::WaitStx;
        ClearReceive(port);
      }
      break;
    case ReceiveState::WaitEtx: {
      FrameStep step = FrameStep::BadEnd;
      // The held bytes were counted in by this parser, but never trust them to index with.
      if (byte == kFrameEtx && port->receiveCount >= 5) {
        const std::string_view data(reinterpret_cast<const char*>(port->receiveBuffer.data()) + 3,
                                    port->receiveCount - 5);
        const size_t d = data.size();
        if (port->addressPrefix == 1 && d >= 2) {
          port->lastStationId = static_cast<uint8_t>(data[0]);
          answer = MakeCounted(data.substr(1));
        } else {
          answer = MakeCounted(data);
        }
        step = FrameStep::Complete;
      }
      ClearReceive(port);
      port->receiveState = ReceiveState::WaitStx;
      return step;
    }
  }
  return FrameStep::More;
}

// Poll mode, ASCII: adds the complete line to the answer unless that would make it too long.
// False when the call must end (line left pending, or an unterminated full line was taken).
bool PollAppendLine(CReaderPort* port, std::string& answer) {
  const bool terminated = AsciiLineTerminated(port);
  const size_t lineLength = terminated ? port->receiveCount - 2 : kAsciiLineLimit;
  // A line that does not fit is left for the next call; a line that could never fit (the answer
  // is still empty) is delivered alone rather than left pending for ever.
  if (!answer.empty() && (!terminated || answer.size() + 2 + lineLength >= 511)) return false;
  if (!answer.empty()) answer += "\r\n";
  answer += TakeAsciiLine(port);
  return terminated;
}

// However a receive ends, the recorder's received record closes there, unless the parser holds
// part of a frame or line: the rest comes with the next receive and belongs to the same record
// (a write in between still closes it).
struct ReceivedRecordEnd {
  const CReaderPort* port;
  ~ReceivedRecordEnd() {
    if (port->recorder && port->receiveCount == 0) port->recorder->EndReceived();
  }
};

void Receive(CReaderPort* port, int timeoutMs, std::string& answer) {
  answer.clear();
  if (!port || !port->handle.IsOpen()) return;
  const ReceivedRecordEnd recordEnd{port};
  const uint8_t mode = port->readMode;
  const bool highRes = port->highResolutionMode;
  const bool ascii = port->protocolMode == ProtocolAscii;

  if (highRes) {
    SetDriverTimeouts(port, 10);
    // The countdown must not disturb a running response-time measurement.
    const double elapsed = port->timer.stopwatchElapsed;
    const int64_t last = port->timer.stopwatchLastReading;
    TimerStartCountdown(port->timer, timeoutMs);
    port->timer.stopwatchElapsed = elapsed;
    port->timer.stopwatchLastReading = last;
  } else {
    SetDriverTimeouts(port, mode == ReadNormal ? timeoutMs : 0);
  }

  // A complete line may be waiting from an earlier Poll call.
  if (ascii && mode != ReadRaw && port->receiveCount > 0 && AsciiLineComplete(port)) {
    if (mode == ReadNormal) {
      answer = TakeAsciiLine(port);
      return;
    }
    if (!PollAppendLine(port, answer)) return;
  }

  bool firstByte = true;
  for (;;) {
    uint8_t byte = 0;
    SerialStatus r;
    if (highRes && mode == ReadPoll && firstByte) {
      // A poll that finds nothing waiting returns at once: the idle poll tick must never hold
      // the GUI thread. Once bytes come, the rest of the answer gets the usual short waits.
      port->handle.SetReadTimeout(0);
      r = port->handle.ReadByteBuffered(byte);
      port->handle.SetReadTimeout(10);
    } else {
      r = port->handle.ReadByteBuffered(byte);
    }
    if (r != SerialStatus::Ok) {
      if (port->firstBytePending) TimerStopwatchAccumulate(port->timer);
      if (r == SerialStatus::Gone) {  // the device is gone: nothing more will come
        port->deviceGone = true;
        break;
      }
      if (mode == ReadNormal && highRes && !TimerCountdownExpired(port->timer)) continue;
      break;
    }
    if (port->firstBytePending) {
      port->firstByteTime = TimerStopwatchElapsedMs(port->timer);
      port->firstBytePending = false;
    }
    if (port->traceEnabled) {
      if (firstByte) TraceAppend(port, "<<");
      TraceByte(port, byte);
    }
    firstByte = false;
    if (port->recorder) port->recorder->Received(byte);

    if (mode == ReadRaw) {
      StoreByte(port, byte);
      if (port->receiveCount >= kRawLimit) break;
    } else if (ascii) {
      if (AsciiAddByte(port, byte)) {
        if (port->recorder) port->recorder->EndReceived();  // one record per line
        if (mode == ReadNormal) {
          answer = TakeAsciiLine(port);
          return;
        }
        if (!PollAppendLine(port, answer)) return;
      }
    } else {
      const FrameStep step = BinaryAddByte(port, byte, answer);
      if (port->recorder && step != FrameStep::More) port->recorder->EndReceived();  // one record per frame
      if (step == FrameStep::Complete && (mode != ReadNormal || CountedData(answer).size() > 0)) return;
      if (step == FrameStep::BadEnd && mode != ReadNormal) {
        answer.clear();
        return;
      }
      if (step == FrameStep::Complete) answer.clear();
    }
    if (highRes && TimerCountdownExpired(port->timer)) break;
  }

  if (mode == ReadRaw) {
    answer = MakeCounted(Held(port).substr(0, kRawLimit));
    ClearReceive(port);
  }
}
}  // namespace

int WriteFrame(CReaderPort* port, std::string_view frame) {
  if (!port) return 0;
  if (frame.empty()) return -1;
  if (port->traceEnabled) {
    if (port->protocolMode == ProtocolBinary) {
      TraceAppend(port, ">>");
      for (char c : frame) TraceByte(port, static_cast<uint8_t>(c));
    } else if (port->trace.size() + 2 + frame.size() <= kTraceLimit - 1) {
      port->trace.append(">>");
      port->trace.append(frame);
    } else {
      TraceAppend(port, "&");
    }
  }
  if (port->timingEnabled) {
    port->firstBytePending = true;
    port->transmitEstimate = (static_cast<double>(frame.size()) + 1.0) * 10000.0 / port->baudRate;
    port->timer.stopwatchElapsed = 0.0;
    TimerStopwatchAccumulate(port->timer);
    port->timer.stopwatchElapsed = 0.0;
  }
  size_t written = 0;
  const SerialStatus status = port->handle.Write(AsBytes(frame), written);
  if (port->recorder) port->recorder->Sent(AsBytes(frame.substr(0, written)));
  if (status == SerialStatus::Gone) port->deviceGone = true;
  return status == SerialStatus::Ok ? static_cast<int>(written) : 0;
}

void CollectAnswer(CReaderPort* port, std::string& answer) {
  answer.clear();
  if (!port) return;
  Receive(port, port->answerTimeout, answer);
}

void CollectAnswerTimed(CReaderPort* port, int ms, std::string& answer) {
  answer.clear();
  if (!port) return;
  Receive(port, ms, answer);
}

bool TakeRepairedLine(CReaderPort* port, std::string& answer) {
  // Only ASCII lines are repaired: in binary mode the pending bytes are part of a frame.
  if (!port || port->protocolMode != ProtocolAscii || !answer.empty() || port->receiveCount == 0) return false;
  std::string pending(Held(port));
  for (size_t pos = 0; (pos = pending.find("\n\r", pos)) != std::string::npos; pos += 2) {
    pending.replace(pos, 2, "\r\n");
  }
  if (pending.front() == '?') {
    answer = "?";
    pending.erase(0, 1);
  } else if (const size_t end = pending.find("\r\n"); end != std::string::npos) {
    answer = pending.substr(0, end);
    pending.erase(0, end + 2);
  }
  // Leading line ends are never kept, as in normal line collection.
  const size_t start = pending.find_first_not_of("\r\n");
  pending.erase(0, start == std::string::npos ? pending.size() : start);
  // The buffer is rewritten: no parser state may refer to what it held before.
  ResetParser(port);
  for (char c : pending) StoreByte(port, static_cast<uint8_t>(c));
  return !answer.empty();
}

void ResyncAscii(CReaderPort* port, int ms) {
  if (!port || port->protocolMode != ProtocolAscii) return;
  WriteFrame(port, ".");
  PurgeInput(port, 100);
  WriteFrame(port, ".");
  uint8_t byte = 0;
  if (port->highResolutionMode) {
    SetDriverTimeouts(port, 10);
    TimerStartCountdown(port->timer, ms);
    for (;;) {
      const SerialStatus r = port->handle.ReadByteBuffered(byte);
      if (r == SerialStatus::Ok && port->recorder) port->recorder->Received(byte);
      if (r == SerialStatus::Ok && byte == '?') break;
      if (r == SerialStatus::Gone || TimerCountdownExpired(port->timer)) break;
    }
  } else {
    SetDriverTimeouts(port, ms);
    while (port->handle.ReadByteBuffered(byte) == SerialStatus::Ok) {
      if (port->recorder) port->recorder->Received(byte);
      if (byte == '?') break;
    }
  }
  PurgeInput(port, 100);  // also ends the received record
}

void ResyncAscii(CReaderPort* port) {
  if (!port) return;
  const ReadModeGuard normal(port);
  ResyncAscii(port, port->answerTimeout);
}

std::vector<uint8_t> ScanStationIds(CReaderPort* port) {
  std::vector<uint8_t> ids;
  if (!port) return ids;
  const ReadModeGuard normal(port);
  const int timeout = port->answerTimeout;

  int scanMs = kProbeTable[0].stationScanMs;
  for (const ProbeRate& row : kProbeTable) {
    if (row.baudRate == port->baudRate) scanMs = row.stationScanMs;
  }
  const bool ascii = port->protocolMode == ProtocolAscii;
  // Late answers to an earlier broadcast (the probe's) would otherwise be counted again. The
  // scan time counts from after the purge, so the readers get all of it.
  PurgeInput(port, 10);
  TimerRecord countdown;
  TimerInit(countdown);
  if (port->highResolutionMode) {
    port->answerTimeout = 10;
    TimerStartCountdown(countdown, scanMs);
  } else {
    port->answerTimeout = scanMs;
  }
  WriteFrame(port, BuildFrame(port->protocolMode, kBroadcastAddress, "g", ""));

  std::string answer;
  for (;;) {
    CollectAnswer(port, answer);
    const std::string_view data = ascii ? std::string_view(answer) : CountedData(answer);
    const bool pendingQuestion = port->receiveCount > 0 && port->receiveBuffer[0] == '?';
    if ((ascii && answer == "?") || (!ascii && !data.empty() && data[0] == '?') || pendingQuestion) {
      ids.push_back(0x01);
      break;
    }
    if (ascii && answer.size() >= 2) {
      ids.push_back(static_cast<uint8_t>(ParseHexText(answer.substr(0, 2))));
      break;
    }
    if (!ascii && !data.empty() && data[0] != 0x00) {
      const auto id = static_cast<uint8_t>(data[0]);
      // A reader that answers twice is still one reader.
      if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    }
    if (port->deviceGone || !port->handle.IsOpen()) break;  // nothing more can come
    if (port->highResolutionMode) {
      if (TimerCountdownExpired(countdown)) break;
    } else if (answer.empty()) {
      break;
    }
  }

  port->answerTimeout = timeout;
  return ids;
}

void SetReadMode(CReaderPort* port, uint8_t mode) {
  if (!port) return;
  port->readMode = mode;
  ResetParser(port);  // a half frame without its bytes would only confuse the parser
}

uint8_t GetReadMode(const CReaderPort* port) { return port ? port->readMode : static_cast<uint8_t>(ReadNormal); }

uint8_t GetProtocolMode(const CReaderPort* port) { return port ? port->protocolMode : static_cast<uint8_t>(ProtocolAscii); }
