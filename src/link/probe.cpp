/*
 * Opens a reader's serial port either once with given settings or by probing. A probe works
 * through the rate table in order: it opens the port at each rate, resynchronises, tries an ASCII
 * "pr" probe and then a binary broadcast probe. OpenAttempt resets the port's receive, trace,
 * station and gone state on each attempt, so nothing from a previous rate carries over. The binary
 * probe also decides whether answers carry a station-ID prefix. The probe's answer timeout is
 * file-level state that tests can shorten.
 */
#include "link/probe.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "common/reader_buffer.h"
#include "common/text.h"
#include "link/frame_builder.h"
#include "link/framing.h"

namespace {
int g_probeAnswerTimeout = 100;

enum class Attempt { Opened, PortFailed, RateRefused };

// One attempt to open the device at the port's baud rate and protocol mode.
Attempt OpenAttempt(CReaderPort* port) {
  port->handle.Close();
  if (port->handle.Open(port->portName) != SerialStatus::Ok) return Attempt::PortFailed;
  TimerInit(port->timer);
  // A rate the serial class does not support is replaced by 9600 before the driver is asked to set
  // it.
  if (!SerialPort::IsSupportedBaudRate(port->baudRate)) port->baudRate = 9600;
  if (port->handle.SetBaudRate(port->baudRate) != SerialStatus::Ok) {
    port->handle.Close();
    return Attempt::RateRefused;
  }
  // With a high-resolution timer, the driver reads return at once and Receive measures the wait
  // with its own countdown. Otherwise the driver timeout is the answer timeout.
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
  // 0xFF is the value TakeLastStationId reports when no ID has been seen.
  port->lastStationId = 0xFF;
  port->deviceGone = false;
  PurgeInput(port, 10);
  return Attempt::Opened;
}

// ASCII half of the probe: "pr" followed by NUL.
bool ProbeAscii(CReaderPort* port) {
  port->protocolMode = ProtocolAscii;
  // The data is a single NUL byte. The explicit length is needed because a plain "\0" view would
  // be empty.
  WriteFrame(port, BuildFrame(ProtocolAscii, 0, "pr", std::string_view("\0", 1)));
  std::string answer;
  CollectAnswerTimed(port, g_probeAnswerTimeout, answer);
  TakeRepairedLine(port, answer);  // readers whose lines end in LF CR
  return answer.starts_with("00") || answer.starts_with("01") || answer.starts_with("P") ||
         answer.starts_with("?");
}

bool ProbeBinary(CReaderPort* port, unsigned flags, int stationScanMs) {
  port->protocolMode = ProtocolBinary;
  std::string answer;
  if (flags & kProbeUserPort) {
    WriteFrame(port, BuildFrame(ProtocolBinary, kBroadcastAddress, "pr", ""));
    CollectAnswerTimed(port, g_probeAnswerTimeout, answer);
  } else {
    WriteFrame(port, BuildFrame(ProtocolBinary, kBroadcastAddress, "g", ""));
    CollectAnswerTimed(port, stationScanMs, answer);
  }
  std::string_view data = CountedData(answer);
  // A two-byte answer is taken as a station ID followed by one data byte. With addressPrefix 1,
  // later binary frames move their first data byte into lastStationId.
  if (data.size() == 2) {
    port->addressPrefix = 1;
    data = data.substr(1);
  } else {
    port->addressPrefix = 0;
  }
  if (data.empty()) return false;
  const uint8_t first = static_cast<uint8_t>(data[0]);
  // The user-port probe accepts 00h, 01h, '?' or 'P' as the first byte. The station scan accepts
  // any non-zero ID.
  if (flags & kProbeUserPort) return first == 0x00 || first == 0x01 || first == '?' || first == 'P';
  return first != 0x00;
}
}  // namespace

void SetProbeAnswerTimeout(int ms) { g_probeAnswerTimeout = ms; }

ReaderPortPtr OpenReaderPort(std::string_view name, const PortSettings& settings, unsigned flags,
                             const ProbeProgress& progress, TraceRecorder* recorder) {
  const std::string lower = ToLowerAscii(name);
  // Only names starting with "com" in any case are opened, and the stored name is at most 15
  // characters.
  if (!lower.starts_with("com")) return nullptr;

  auto port = std::make_unique<CReaderPort>();
  port->answerTimeout = GetPortTimeout(nullptr);
  port->portName = lower.substr(0, 15);
  port->recorder = recorder;

  std::string discard;
  // Without probe bits the port is opened once with the given settings, and no reader has to
  // answer.
  if ((flags & (kProbeStationId | kProbeUserPort)) == 0) {
    port->protocolMode = settings.protocolMode == ProtocolBinary ? ProtocolBinary : ProtocolAscii;
    port->baudRate = settings.baudRate;
    if (OpenAttempt(port.get()) != Attempt::Opened) return nullptr;
    // Whatever is already waiting is read and thrown away.
    CollectAnswer(port.get(), discard);
    return port;
  }

  // kProbeFirstFour limits the probe to the first four table rows.
  const size_t rates = (flags & kProbeFirstFour) ? 4 : kProbeTable.size();
  for (size_t i = 0; i < rates; ++i) {
    port->protocolMode = ProtocolAscii;
    port->baudRate = kProbeTable[i].baudRate;
    if (progress) progress(port->baudRate);
    const Attempt attempt = OpenAttempt(port.get());
    // A port that will not open ends the whole probe, because no other rate can help. A refused
    // rate only skips to the next one.
    if (attempt == Attempt::PortFailed) return nullptr;
    if (attempt == Attempt::RateRefused) continue;  // a rate the driver does not take: try the next
    CollectAnswer(port.get(), discard);
    ResyncAscii(port.get(), port->answerTimeout);
    if (ProbeAscii(port.get())) return port;
    if (ProbeBinary(port.get(), flags, kProbeTable[i].stationScanMs)) return port;
    // The port is closed before the next rate is tried, and OpenAttempt closes it again anyway.
    port->handle.Close();
  }
  return nullptr;
}

