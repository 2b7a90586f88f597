#pragma once
// The device-facing half of opening and closing a reader, shared by the GUI, the command-line
// tool and the tests. No Qt here.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "link/reader_link.h"

struct OpenRequest {
  bool probe = true;      // false: open once with the manual settings below
  bool fast = false;      // probe with read-user-port instead of get-station-ID
  int32_t manualBaudRate = 9600;
  int manualProtocol = 0;  // 0 ASCII, 1 binary
};

// What the programs say when the open reader's device vanishes.
inline constexpr const char* kReaderDisconnectedText = "Reader disconnected.";

enum class OpenResult {
  Opened,
  PortFailed,    // "Can not open communication device!"
  DeviceFailed,  // "Can not initialize reader!"
};

class ReaderSession {
 public:
  // Picks one of several station IDs that answered the scan.
  using StationChooser = std::function<uint8_t(const std::vector<uint8_t>& ids)>;

  ReaderSession() = default;
  ~ReaderSession();
  ReaderSession(const ReaderSession&) = delete;
  ReaderSession& operator=(const ReaderSession&) = delete;

  // Hears what opening is doing ("Probing com1 at 115200 baud...", "Scanning station IDs...",
  // "Identifying reader..."): opening can take seconds.
  using Progress = std::function<void(const std::string& step)>;

  // Steps 1 to 6 of opening: port, station ID, device, AsciiMode, resync, ReaderFamily.
  // Without a chooser the first of several IDs is taken.
  OpenResult Open(const std::string& portName, const OpenRequest& request, const StationChooser& chooser = {},
                  const Progress& progress = {});
  // Resets and closes the reader, then opens the same port again as `request` says (new line
  // settings take effect after a reset).
  OpenResult ResetAndReopen(const OpenRequest& request, const StationChooser& chooser = {},
                            const Progress& progress = {});
  // Resets the reader ("reset", or the raw "x" for family 0), waits waitMs, frees device and port.
  // A reader whose device has gone is only freed: no reset can reach it.
  void Close(int waitMs = 350);
  // Frees device and port without a reset: the reader is left as it is (for scripts that open
  // it many times in a row).
  void CloseWithoutReset();

  // Every port opened from now on records its exchange (the probe included) into `recorder`,
  // and so does the open one; nullptr stops recording. The recorder must outlive its use here.
  void SetTraceRecorder(TraceRecorder* recorder) {
    recorder_ = recorder;
    if (port_) port_->recorder = recorder;
  }

  bool IsOpen() const { return port_ != nullptr; }
  // The open reader's device vanished (unplugged, cable pulled): every exchange now fails at once.
  bool DeviceGone() const { return port_ && port_->deviceGone; }
  CReaderPort* Port() const { return port_.get(); }
  CReaderDevice* Device() const { return device_.get(); }
  int ReaderFamily() const { return family_; }
  bool AsciiMode() const { return asciiMode_; }
  int32_t BaudRate() const { return port_ ? port_->baudRate : baudRate_; }
  uint8_t StationId() const { return device_ ? device_->stationId : 0xFF; }
  const std::string& PortName() const { return portName_; }
  std::string VersionText() const { return GetVersionText(device_.get()); }
  std::string SerialText() const { return GetSerialText(device_.get()); }
  bool IsBootloader() const;
  // After an open that ended in PortFailed: why the port did not open ("com1 is in use by
  // another program."); empty when it opened but no reader answered.
  const std::string& OpenFailure() const { return openFailure_; }

 private:
  ReaderPortPtr port_;
  ReaderDevicePtr device_;
  TraceRecorder* recorder_ = nullptr;
  std::string portName_;
  std::string openFailure_;
  int family_ = 0;  // kept as it was when the reader closes
  bool asciiMode_ = true;
  int32_t baudRate_ = 9600;
};
