#pragma once
// A serial device opened for exclusive use: raw 8N1, no flow control, time-outs through poll().
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// What every operation of a serial port returns.
enum class SerialStatus {
  Ok,
  BadName,      // not a name comN
  NotFound,     // no such device
  Busy,         // another program holds the port
  NotSerial,    // the device is not a terminal
  Unsupported,  // a baud rate the port or its driver does not take
  TimedOut,     // nothing came (or could go out) within the time-out
  Gone,         // the device vanished (end of file, hang-up, I/O error) or the port is closed
  Failed,       // any other OS failure
};

class SerialPort {
 public:
  SerialPort() = default;
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Opens comN (resolved through the port directory and the fixed table), or a device path
  // beginning with "/", for exclusive use. Sets raw 8N1 at 9600, DTR on and RTS off where the
  // device has modem lines. BadName, NotFound, Busy, NotSerial or Failed when it does not open.
  SerialStatus Open(std::string_view name);
  // Closes the port; a closed port may be closed again.
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  int Descriptor() const { return fd_; }
  const std::string& DevicePath() const { return device_; }
  // errno of the last failed Open (0 when it failed without one or did not fail).
  int OpenErrno() const { return openErrno_; }

  // Sets the line speed. Unsupported for a rate outside the table below or one the driver
  // refuses; Gone when the port is closed.
  SerialStatus SetBaudRate(int baud);
  // 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400 and 460800.
  static bool IsSupportedBaudRate(int baud);

  // Read time-out in ms: a read waits up to ms for a byte; 0 returns at once.
  void SetReadTimeout(int ms) { readTimeoutMs_ = ms < 0 ? 0 : ms; }
  int ReadTimeout() const { return readTimeoutMs_; }

  // Reads one byte. Ok with the byte, TimedOut when none came within the read time-out, Gone
  // when the device vanished. Never blocks longer than the read time-out. Takes a byte left in
  // the input buffer first; otherwise reads exactly one byte, so what follows stays in the
  // driver (where a readiness notifier sees it).
  SerialStatus ReadByte(uint8_t& byte);
  // As ReadByte, but an empty input buffer is filled with everything waiting in one system call,
  // so a byte-by-byte parser costs one read per arrival rather than one per byte. Bytes left in
  // the buffer are not visible to poll() on the descriptor: see Buffered().
  SerialStatus ReadByteBuffered(uint8_t& byte);
  // Reads what is waiting (buffered bytes first), up to out.size() bytes, waiting up to the read
  // time-out for the first. Ok with count >= 1, TimedOut with count 0, Gone when the device vanished.
  SerialStatus ReadSome(std::span<uint8_t> out, size_t& count);
  // Bytes already taken from the driver and not yet read.
  size_t Buffered() const { return inEnd_ - inPos_; }
  // Writes all bytes, waiting at most 10 ms per byte for the line to drain. Ok when all went
  // out; otherwise TimedOut or Gone, with `written` telling how many did.
  SerialStatus Write(std::span<const uint8_t> data, size_t& written);
  // Discards what the driver holds in its input queue, and the input buffer.
  void DiscardInput();

 private:
  // Waits up to ms for input; a signal does not cut the wait short.
  SerialStatus WaitReadable(int ms);
  // One read of what is waiting, after waiting up to the read time-out when nothing is.
  SerialStatus ReadFromDriver(std::span<uint8_t> out, size_t& count);

  // Large enough for everything a 460800-baud line delivers between two 10 ms polls.
  static constexpr size_t kInputBufferSize = 4096;
  std::array<uint8_t, kInputBufferSize> in_{};
  size_t inPos_ = 0;
  size_t inEnd_ = 0;

  int fd_ = -1;
  int readTimeoutMs_ = 0;
  int openErrno_ = 0;
  std::string device_;
};

// Why comN does not open now, as a sentence for the user ("com1 is in use by another program.");
// empty when it does open (it is closed again at once).
std::string OpenFailureReason(std::string_view name);
