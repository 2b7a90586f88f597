/*
 * Holds one reader connection. Open closes any earlier one, opens the port with either the manual
 * baud rate and protocol or by probing, picks a station in binary mode and creates the reader
 * device. Close sends a reset, waits, then frees the device and port, skipping the reset when the
 * device has vanished. ResetAndReopen opens again on the port last used.
 */
#include "app/reader_session.h"

#include <chrono>
#include <thread>

ReaderSession::~ReaderSession() {
  // Leaving the program with a reader open frees it as closing the view does.
  if (IsOpen()) Close(300);
}

OpenResult ReaderSession::Open(const std::string& portName, const OpenRequest& request,
                               const StationChooser& chooser, const Progress& progress) {
  // A session holds one port, so an open one is closed, with its reset, first.
  if (IsOpen()) Close();
  portName_ = portName;
  const auto tell = [&progress](const std::string& step) {
    if (progress) progress(step);
  };
  if (!request.probe) {
    PortSettings settings;
    settings.baudRate = request.manualBaudRate;
    settings.protocolMode = request.manualProtocol == 1 ? ProtocolBinary : ProtocolAscii;
    tell("Opening " + portName + " at " + std::to_string(settings.baudRate) + " baud...");
    port_ = OpenReaderPort(portName, settings, 0, {}, recorder_);
  } else {
    port_ = OpenReaderPort(portName, PortSettings{}, request.fast ? kProbeUserPort : kProbeStationId,
                           [&](int32_t baudRate) {
                             tell("Probing " + portName + " at " + std::to_string(baudRate) + " baud...");
                           },
                           recorder_);
  }
  // The failure reason is cleared on every open and set only when the port fails.
  openFailure_.clear();
  if (!port_) {
    openFailure_ = OpenFailureReason(portName);
    return OpenResult::PortFailed;
  }

  // 0xFF stays the station for ASCII ports and when the scan finds no ID; several IDs go to the
  // chooser, or the first is taken when there is none.
  uint8_t station = 0xFF;
  if (port_->protocolMode == ProtocolBinary) {
    tell("Scanning station IDs...");
    const std::vector<uint8_t> ids = ScanStationIds(port_.get());
    if (ids.size() == 1) {
      station = ids[0];
    } else if (ids.size() > 1) {
      station = chooser ? chooser(ids) : ids[0];
    }
  }

  tell("Identifying reader...");
  device_ = CreateReaderDevice(port_.get(), station);
  if (!device_) {
    // The port opened above is closed again when no device is created on it.
    CloseReaderPort(port_);
    return OpenResult::DeviceFailed;
  }
  asciiMode_ = port_->protocolMode == ProtocolAscii;
  baudRate_ = port_->baudRate;
  // ASCII ports are resynchronised once the device is known.
  if (asciiMode_) ResyncAscii(port_.get());
  family_ = ReaderFamilyFromVersion(device_->versionText);
  return OpenResult::Opened;
}

OpenResult ReaderSession::ResetAndReopen(const OpenRequest& request, const StationChooser& chooser,
                                         const Progress& progress) {
  // The port name is copied before Close, then passed to Open.
  const std::string portName = portName_;
  Close();
  return Open(portName, request, chooser, progress);
}

void ReaderSession::Close(int waitMs) {
  if (!port_) return;
  if (port_->deviceGone) {
    DestroyReaderDevice(device_);
    CloseReaderPort(port_);
    return;
  }
  SetReadMode(port_.get(), ReadNormal);
  if (family_ != 0) {
    ResetReader(device_.get());
  } else {
    // Readers of family 0 may not know the name; the raw letter reaches every one of them.
    SendCommand(device_.get(), "", "x");
  }
  // Blocks the calling thread for waitMs after the reset, before the device and port are freed.
  std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
  DestroyReaderDevice(device_);
  CloseReaderPort(port_);
}

void ReaderSession::CloseWithoutReset() {
  DestroyReaderDevice(device_);
  CloseReaderPort(port_);
}

bool ReaderSession::IsBootloader() const {
  // rfind at position 0 is a prefix test: the version text must start with Bootloader.
  return device_ && device_->versionText.rfind("Bootloader", 0) == 0;
}
