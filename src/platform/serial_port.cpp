/*
 * Wraps a POSIX serial device. Open resolves a name, takes an exclusive lock, sets raw 8N1 at 9600
 * baud without flow control and sets the modem lines; all later calls use the same non-blocking
 * descriptor. Reads pass through a buffer in_ between inPos_ and inEnd_, which ReadByteBuffered
 * fills and ReadSome drains before asking the driver. Close and DiscardInput empty that buffer.
 * Waits use poll() with readTimeoutMs_ or a per-write deadline, and driver errors become
 * SerialStatus values, mostly Gone when the device seems lost.
 */
#include "platform/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <chrono>

#include "platform/port_names.h"

namespace {
// B0 marks an unsupported rate; IsSupportedBaudRate and SetBaudRate both rely on it.
speed_t SpeedFor(int baud) {
  switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    default: return B0;
  }
}
}  // namespace

SerialPort::~SerialPort() { Close(); }

bool SerialPort::IsSupportedBaudRate(int baud) { return SpeedFor(baud) != B0; }

SerialStatus SerialPort::Open(std::string_view name) {
  // Closing first lets Open be called again on the same object, which releases the old device.
  Close();
  openErrno_ = 0;
  std::string device;
  // A name starting with '/' is opened as a path; any other name must be comN.
  if (!name.empty() && name.front() == '/') {
    device = std::string(name);
  } else {
    device = ResolvePortDevice(name);
    if (device.empty()) return SerialStatus::BadName;
  }
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    openErrno_ = errno;
    // Missing devices map to NotFound and EBUSY maps to Busy; openErrno_ keeps the code for
    // OpenFailureReason.
    if (errno == ENOENT || errno == ENXIO || errno == ENODEV) return SerialStatus::NotFound;
    if (errno == EBUSY) return SerialStatus::Busy;
    return SerialStatus::Failed;
  }
  if (!::isatty(fd)) {
    ::close(fd);
    return SerialStatus::NotSerial;
  }
  // TIOCEXCL keeps other openers out (except privileged ones); the advisory lock covers those.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    openErrno_ = errno;
    ::close(fd);
    return SerialStatus::Busy;
  }
  ::ioctl(fd, TIOCEXCL);

  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) {
    openErrno_ = errno;
    ::close(fd);
    return SerialStatus::Failed;
  }
  ::cfmakeraw(&tio);
  // After cfmakeraw the port uses eight data bits, no parity, one stop bit and no hardware or
  // software flow control, and it ignores the modem status lines.
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  tio.c_cflag |= CS8 | CREAD | CLOCAL;
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | ISTRIP);
  // VMIN 1 on a non-blocking descriptor: "nothing waiting" reads as EAGAIN, so a read of 0 bytes
  // can only mean that the device has gone.
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  ::cfsetispeed(&tio, B9600);
  ::cfsetospeed(&tio, B9600);
  if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
    openErrno_ = errno;
    ::close(fd);
    return SerialStatus::Failed;
  }
  // DTR on, RTS off; a device without modem lines (a pseudo-terminal) refuses, which is fine.
  int dtr = TIOCM_DTR;
  int rts = TIOCM_RTS;
  ::ioctl(fd, TIOCMBIS, &dtr);
  ::ioctl(fd, TIOCMBIC, &rts);

  // The descriptor is stored only after every step has succeeded; each failure above closes it
  // itself.
  fd_ = fd;
  device_ = device;
  return SerialStatus::Ok;
}

void SerialPort::Close() {
  // Releases the exclusive mode and the lock taken by Open. The state is reset even when nothing
  // was open.
  if (fd_ >= 0) {
    ::ioctl(fd_, TIOCNXCL);
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }
  fd_ = -1;
  inPos_ = inEnd_ = 0;
  device_.clear();
}

SerialStatus SerialPort::SetBaudRate(int baud) {
  const speed_t speed = SpeedFor(baud);
  // A closed port reports Gone before the rate is checked.
  if (fd_ < 0) return SerialStatus::Gone;
  if (speed == B0) return SerialStatus::Unsupported;
  termios tio{};
  // EIO or ENXIO means the device went away, so these errors give Gone rather than Failed.
  if (::tcgetattr(fd_, &tio) != 0) return errno == EIO || errno == ENXIO ? SerialStatus::Gone : SerialStatus::Failed;
  ::cfsetispeed(&tio, speed);
  ::cfsetospeed(&tio, speed);
  if (::tcsetattr(fd_, TCSANOW, &tio) != 0) {
    return errno == EIO || errno == ENXIO ? SerialStatus::Gone : SerialStatus::Unsupported;
  }
  return SerialStatus::Ok;
}

SerialStatus SerialPort::WaitReadable(int ms) {
  pollfd p{fd_, POLLIN, 0};
  // poll() cut short by a signal is resumed with what is left of the wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  int r;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Example: for a 200 ms wait with a signal arriving after 150 ms, poll() is called again with
    // about 50 ms left.
    r = ::poll(&p, 1, static_cast<int>(std::max<int64_t>(0, left.count())));
    if (r >= 0 || errno != EINTR) break;
  }
  if (r < 0) return SerialStatus::Gone;
  if (r == 0) return SerialStatus::TimedOut;
  if ((p.revents & POLLIN) == 0) return SerialStatus::Gone;  // hang-up or error without data
  return SerialStatus::Ok;
}

SerialStatus SerialPort::ReadByte(uint8_t& byte) {
  size_t count = 0;
  // This goes through ReadSome, so a byte left in the buffer by ReadByteBuffered is taken before
  // the driver is read.
  return ReadSome(std::span<uint8_t>(&byte, 1), count);
}

SerialStatus SerialPort::ReadByteBuffered(uint8_t& byte) {
  if (fd_ < 0) return SerialStatus::Gone;
  if (inPos_ == inEnd_) {
    size_t count = 0;
    inPos_ = inEnd_ = 0;
    // The buffer is refilled only when empty, with as many bytes as the driver has, up to the
    // buffer's size.
    if (const SerialStatus status = ReadFromDriver(in_, count); status != SerialStatus::Ok) return status;
    inEnd_ = count;
  }
  byte = in_[inPos_++];
  return SerialStatus::Ok;
}

SerialStatus SerialPort::ReadSome(std::span<uint8_t> out, size_t& count) {
  count = 0;
  if (fd_ < 0) return SerialStatus::Gone;
  if (out.empty()) return SerialStatus::Ok;
  if (inPos_ < inEnd_) {
    // Buffered bytes are handed out without a driver read, even when there are fewer than asked
    // for.
    count = std::min(out.size(), inEnd_ - inPos_);
    std::copy_n(in_.begin() + static_cast<std::ptrdiff_t>(inPos_), count, out.begin());
    inPos_ += count;
    return SerialStatus::Ok;
  }
  return ReadFromDriver(out, count);
}

SerialStatus SerialPort::ReadFromDriver(std::span<uint8_t> out, size_t& count) {
  count = 0;
  // A read that may wait asks poll() first: it is mostly called right after a command went out,
  // when nothing can be waiting yet, so a read first would only cost a call that finds nothing.
  if (readTimeoutMs_ > 0) {
    if (const SerialStatus waited = WaitReadable(readTimeoutMs_); waited != SerialStatus::Ok) return waited;
  }
  ssize_t n;
  do {
    n = ::read(fd_, out.data(), out.size());
  } while (n < 0 && errno == EINTR);
  if (n > 0) {
    count = static_cast<size_t>(n);
    return SerialStatus::Ok;
  }
  if (n == 0) return SerialStatus::Gone;  // end of file: the device is gone
  if (errno != EAGAIN && errno != EWOULDBLOCK) return SerialStatus::Gone;
  // No data was waiting on the non-blocking descriptor; with readTimeoutMs_ at 0 this is the usual
  // result when nothing has arrived.
  return SerialStatus::TimedOut;
}

SerialStatus SerialPort::Write(std::span<const uint8_t> data, size_t& written) {
  written = 0;
  if (fd_ < 0) return SerialStatus::Gone;
  // Write total time-out: 10 ms per byte, as a serial driver would allow.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(10 * data.size() + 10);
  while (written < data.size()) {
    // Partial writes continue from written. When the driver's queue is full, the loop waits for
    // POLLOUT with what is left of the deadline.
    const ssize_t n = ::write(fd_, data.data() + written, data.size() - written);
    if (n > 0) {
      written += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return SerialStatus::Gone;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return SerialStatus::TimedOut;
    pollfd p{fd_, POLLOUT, 0};
    const int r = ::poll(&p, 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 || (p.revents & (POLLERR | POLLHUP))) return SerialStatus::Gone;
  }
  return SerialStatus::Ok;
}

void SerialPort::DiscardInput() {
  // Drops both the bytes buffered here and the driver's unread input.
  inPos_ = inEnd_ = 0;
  if (fd_ >= 0) ::tcflush(fd_, TCIFLUSH);
}

std::string OpenFailureReason(std::string_view name) {
  SerialPort port;
  // A throwaway port classifies the failure and is closed again by its destructor; Ok gives an
  // empty reason.
  const SerialStatus status = port.Open(name);
  const std::string shown(name);
  switch (status) {
    case SerialStatus::Ok: return {};
    case SerialStatus::Busy: return shown + " is in use by another program.";
    case SerialStatus::BadName: return shown + " is not a port name (com1 to com100).";
    case SerialStatus::NotSerial: return shown + " is not a serial device.";
    default: break;
  }
  // The device is resolved the same way as in Open, so the message shows the path that was tried.
  const std::string device = !name.empty() && name.front() == '/' ? shown : ResolvePortDevice(name);
  const std::string reason = port.OpenErrno() != 0 ? std::strerror(port.OpenErrno()) : "it does not open";
  return shown + " (" + device + "): " + reason + ".";
}
