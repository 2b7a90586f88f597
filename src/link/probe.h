#pragma once
// Opening a reader port: once with given settings, or probing baud rate and protocol.
#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "link/reader_port.h"

// OpenReaderPort flags.
inline constexpr unsigned kProbeStationId = 1;  // probe with get-station-ID
inline constexpr unsigned kProbeUserPort = 2;   // probe with read-user-port ("fast")
inline constexpr unsigned kProbeFirstFour = 4;  // try only the first four baud rates

// Opens "comN" (any case). flags: kProbeStationId / kProbeUserPort probe baud rate and protocol,
// kProbeFirstFour limits the probe to 9600, 115200, 460800 and 57600. Without probe bits the
// settings are used. Nothing when the port does not open or no reader answers the probe. A
// baud rate the driver refuses is passed over. `progress` hears of each rate before it is tried.
// A recorder, when given, is attached before the first byte goes out, so it records the probe too.
using ProbeProgress = std::function<void(int32_t baudRate)>;
ReaderPortPtr OpenReaderPort(std::string_view name, const PortSettings& settings, unsigned flags,
                             const ProbeProgress& progress = {}, TraceRecorder* recorder = nullptr);

// The seven baud rates in probe order with their station-scan times.
struct ProbeRate {
  int32_t baudRate;
  int32_t stationScanMs;
};
inline constexpr std::array<ProbeRate, 7> kProbeTable{{
    {9600, 2050}, {115200, 140}, {460800, 40}, {57600, 370}, {19200, 1050}, {38400, 510}, {230400, 70}}};

// Answer time-out of the probe's 100 ms exchanges; tests shorten it where nothing depends on it.
void SetProbeAnswerTimeout(int ms);
