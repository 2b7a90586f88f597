#include "platform/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/port_names.h"

namespace {
speed_t SpeedFor(int baud) {
  switch (baud) {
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
  Close();
  std::string device;
  if (!name.empty() && name.front() == '/') {
    device = std::string(name);
  } else {
    device = ResolvePortDevice(name);
    if (device.empty()) return SerialStatus::BadName;
  }
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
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
    ::close(fd);
    return SerialStatus::Busy;
  }
  ::ioctl(fd, TIOCEXCL);

  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) {
    ::close(fd);
    return SerialStatus::Failed;
  }
  ::cfmakeraw(&tio);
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
    ::close(fd);
    return SerialStatus::Failed;
  }
  // DTR on, RTS off; a device without modem lines (a pseudo-terminal) refuses, which is fine.
  int dtr = TIOCM_DTR;
  int rts = TIOCM_RTS;
  ::ioctl(fd, TIOCMBIS, &dtr);
  ::ioctl(fd, TIOCMBIC, &rts);

  fd_ = fd;
  device_ = device;
  return SerialStatus::Ok;
}

void SerialPort::Close() {
  if (fd_ >= 0) {
    ::ioctl(fd_, TIOCNXCL);
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }
  fd_ = -1;
  device_.clear();
}

bool SerialPort::SetBaudRate(int baud) {
  const speed_t speed = SpeedFor(baud);
  if (fd_ < 0 || speed == B0) return false;
  termios tio{};
  if (::tcgetattr(fd_, &tio) != 0) return false;
  ::cfsetispeed(&tio, speed);
  ::cfsetospeed(&tio, speed);
  return ::tcsetattr(fd_, TCSANOW, &tio) == 0;
}

bool SerialPort::WaitReadable(int ms) {
  pollfd p{fd_, POLLIN, 0};
  const int r = ::poll(&p, 1, ms);
  return r > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR));
}

int SerialPort::ReadByte(uint8_t& byte) {
  if (fd_ < 0) return -1;
  for (;;) {
    const ssize_t n = ::read(fd_, &byte, 1);
    if (n == 1) return 1;
    if (n == 0) return -1;  // end of file: the device is gone
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
    if (readTimeoutMs_ == 0) return 0;
    pollfd p{fd_, POLLIN, 0};
    int r;
    do {
      r = ::poll(&p, 1, readTimeoutMs_);
    } while (r < 0 && errno == EINTR);
    if (r <= 0) return r < 0 ? -1 : 0;
    if ((p.revents & POLLIN) == 0) return -1;  // hang-up or error without data
    const ssize_t m = ::read(fd_, &byte, 1);
    if (m == 1) return 1;
    if (m < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
    return -1;
  }
}

long SerialPort::ReadSome(std::span<uint8_t> out) {
  if (fd_ < 0) return -1;
  if (out.empty()) return 0;
  ssize_t n = ::read(fd_, out.data(), out.size());
  if (n > 0) return n;
  if (n == 0) return -1;
  if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return -1;
  if (readTimeoutMs_ == 0 || !WaitReadable(readTimeoutMs_)) return 0;
  n = ::read(fd_, out.data(), out.size());
  if (n > 0) return n;
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
  return -1;
}

long SerialPort::Write(std::span<const uint8_t> data) {
  if (fd_ < 0) return 0;
  size_t done = 0;
  // Write total time-out: 10 ms per byte, as a serial driver would allow.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(10 * data.size() + 10);
  while (done < data.size()) {
    const ssize_t n = ::write(fd_, data.data() + done, data.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    pollfd p{fd_, POLLOUT, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0 || (p.revents & (POLLERR | POLLHUP))) break;
  }
  return static_cast<long>(done);
}

void SerialPort::DiscardInput() {
  if (fd_ >= 0) ::tcflush(fd_, TCIFLUSH);
}
