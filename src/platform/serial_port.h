#pragma once
// A serial device opened for exclusive use: raw 8N1, no flow control, time-outs through poll().
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

enum class SerialStatus {
  Ok,
  BadName,      // not a name comN
  NotFound,     // no such device
  Busy,         // another program holds the port
  NotSerial,    // the device is not a terminal
  Failed,       // any other OS failure
};

class SerialPort {
 public:
  SerialPort() = default;
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Opens comN (resolved through the port directory and the fixed table), or a device path
  // beginning with "/". Sets raw 8N1 at 9600, DTR on and RTS off where the device has modem lines.
  SerialStatus Open(std::string_view name);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  int Descriptor() const { return fd_; }
  const std::string& DevicePath() const { return device_; }

  // One of 9600, 19200, 38400, 57600, 115200, 230400, 460800; false for others or on failure.
  bool SetBaudRate(int baud);
  static bool IsSupportedBaudRate(int baud);

  // Driver read time-out in ms: a one-byte read waits up to ms for a byte; 0 returns at once.
  void SetReadTimeout(int ms) { readTimeoutMs_ = ms < 0 ? 0 : ms; }
  int ReadTimeout() const { return readTimeoutMs_; }

  // 1 when a byte was read, 0 when none came within the read time-out, -1 on a failure
  // (the device vanished). Never blocks longer than the read time-out.
  int ReadByte(uint8_t& byte);
  // Up to out.size() bytes that are waiting or arrive within the read time-out; -1 on failure.
  long ReadSome(std::span<uint8_t> out);
  // Writes all bytes (waiting at most 10 ms per byte for the line to drain); returns the
  // number written, which is less than data.size() on a failure.
  long Write(std::span<const uint8_t> data);
  // Discards what the driver holds in its input queue.
  void DiscardInput();

 private:
  bool WaitReadable(int ms);

  int fd_ = -1;
  int readTimeoutMs_ = 0;
  std::string device_;
};
