#pragma once
// Control of a PC/SC smart-card reader driver that may hold a serial port, and the state of the
// "PC/SC Driver Information" dialog built on it. No Qt here.
#include <cstdint>
#include <memory>
#include <string>

// Control requests of the driver's devices (device type 31h, buffered, any access).
inline constexpr uint32_t kPcscIdentify = 0x312000;
inline constexpr uint32_t kPcscPortPath = 0x312010;
inline constexpr uint32_t kPcscStop = 0x312018;
inline constexpr uint32_t kPcscStart = 0x31201C;
inline constexpr uint32_t kPcscRunning = 0x312040;
inline constexpr uint32_t kPcscVersion = 0x312044;
inline constexpr size_t kPcscAnswerSize = 127;
inline constexpr int kPcscDeviceCount = 32;

// One opened driver device at a time.
class PcscDriverControl {
 public:
  virtual ~PcscDriverControl() = default;
  // Opens driver device number n (0..31) for reading, closing one opened before; false when
  // there is no such device.
  virtual bool OpenDevice(int n) = 0;
  virtual void CloseDevice() = 0;
  // Sends a request with an empty input; the answer holds at most kPcscAnswerSize bytes.
  // False when the request fails.
  virtual bool Request(uint32_t code, std::string& answer) = 0;
};

// The driver control of this system: devices /dev/screader0 .. /dev/screader31, requests as
// ioctl calls. Where no such driver is installed no device opens.
std::unique_ptr<PcscDriverControl> CreateSystemPcscDriverControl();

// The last path component: the text after the last backslash (or slash).
std::string LastPathComponent(const std::string& path);

// What the dialog shows and does.
class PcscDriverInfo {
 public:
  explicit PcscDriverInfo(PcscDriverControl& control) : control_(control) {}
  ~PcscDriverInfo();
  PcscDriverInfo(const PcscDriverInfo&) = delete;
  PcscDriverInfo& operator=(const PcscDriverInfo&) = delete;

  // Opening the dialog: finds the driver and fills the texts.
  void Initialise();
  // The button; returns an error message ("Unable to stop driver!" / "Unable to start driver!")
  // or an empty text.
  std::string Toggle();

  bool Found() const { return found_; }
  const std::string& Status() const { return status_; }
  const std::string& Version() const { return version_; }
  const std::string& ButtonText() const { return buttonText_; }
  bool ButtonEnabled() const { return buttonEnabled_; }

 private:
  bool IsRunning();
  void ShowRunning();

  PcscDriverControl& control_;
  bool found_ = false;
  std::string status_ = "no driver found";
  std::string version_ = "N/A";
  std::string buttonText_ = "Start";
  bool buttonEnabled_ = false;
};
