/*
 * Provides the simulated reader's serial port as a pseudo-terminal. `Open` creates the pair, holds
 * the slave end open itself and uses inotify on the slave path to count opens and closes made
 * afterwards. Answers go out through the non-blocking master: `WriteAll` runs until a deadline,
 * and `WriteBlocking` keeps going while passing incoming bytes on and checking `PeerOpen`. Both
 * stop when a wake descriptor becomes readable. `CreatePortLink` and `RemovePortLink` manage a
 * symlink to the slave path.
 */
#include "sim/sim_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace sim {
namespace fs = std::filesystem;

namespace {

// A speed that is not listed gives 0, the same value `LineSpeed` returns on failure.
int SpeedValue(speed_t s) {
  switch (s) {
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    case B230400: return 230400;
    case B460800: return 460800;
    default: return 0;
  }
}

}  // namespace

PtyLine::~PtyLine() { Close(); }

// Closes first, so a second `Open` replaces the whole pair. Each failure closes whatever was
// opened and returns false.
bool PtyLine::Open() {
  Close();
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) return false;
  char name[128];
  if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0 || ::ptsname_r(master_, name, sizeof name) != 0) {
    Close();
    return false;
  }
  slavePath_ = name;
  slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0) {
    Close();
    return false;
  }
  // If the settings cannot be read, the line keeps its defaults and `Open` still succeeds.
  termios tio{};
  if (::tcgetattr(slave_, &tio) == 0) {
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    ::cfsetispeed(&tio, B9600);
    ::cfsetospeed(&tio, B9600);
    ::tcsetattr(slave_, TCSANOW, &tio);
  }
  // A non-blocking master makes `write` return `EAGAIN` instead of stalling, and both write loops
  // depend on that.
  const int flags = ::fcntl(master_, F_GETFL);
  ::fcntl(master_, F_SETFL, flags | O_NONBLOCK);
  // Set after our own open, so only the program's opens are counted.
  watch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  // Without a watch, peer tracking is off and `PeerOpen` always answers true.
  if (watch_ >= 0 && ::inotify_add_watch(watch_, name, IN_OPEN | IN_CLOSE) < 0) {
    ::close(watch_);
    watch_ = -1;
  }
  peerOpens_ = 0;
  peerCountKnown_ = watch_ >= 0;
  return true;
}

// Can be called again on a closed line: each descriptor is closed only while it is open and is
// then set to -1. The open count is reset by `Open`, not here.
void PtyLine::Close() {
  if (watch_ >= 0) ::close(watch_);
  watch_ = -1;
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
  slave_ = master_ = -1;
  slavePath_.clear();
}

// Reads the speed set on the line through the master end; returns 0 when the line is closed or the
// speed is unknown.
int PtyLine::LineSpeed() const {
  termios tio{};
  if (master_ < 0 || ::tcgetattr(master_, &tio) != 0) return 0;
  return SpeedValue(::cfgetospeed(&tio));
}

// One deadline covers the whole string, across partial writes. `EAGAIN` and `EINTR` wait for
// `POLLOUT` up to the time left. The function returns false on any other error, on the deadline,
// or once `wakeFd` is readable, which it does not drain. A negative `wakeFd` polls only the
// master.
bool PtyLine::WriteAll(const std::string& bytes, int timeoutMs, int wakeFd) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    pollfd fds[2] = {{master_, POLLOUT, 0}, {wakeFd, POLLIN, 0}};
    ::poll(fds, wakeFd >= 0 ? 2 : 1, static_cast<int>(left));
    if (wakeFd >= 0 && (fds[1].revents & POLLIN)) return false;
  }
  return true;
}

// Drains every pending event: each open adds one and each close, of either kind, removes one.
// After a queue overflow the count is no longer trusted, and the answer stays true until the next
// `Open`. When the last holder leaves, input still queued on the slave is flushed.
bool PtyLine::PeerOpen() {
  if (watch_ < 0 || !peerCountKnown_) return true;  // cannot tell: assume someone listens
  alignas(inotify_event) char buf[4096];
  const bool wasOpen = peerOpens_ > 0;
  for (;;) {
    const ssize_t n = ::read(watch_, buf, sizeof buf);
    if (n <= 0) break;
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
      if (e->mask & IN_OPEN) ++peerOpens_;
      if (e->mask & IN_CLOSE) --peerOpens_;
      if (e->mask & IN_Q_OVERFLOW) peerCountKnown_ = false;
      // Each event is the fixed header followed by `e->len` bytes of name.
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
    }
  }
  const bool open = !peerCountKnown_ || peerOpens_ > 0;
  if (wasOpen && !open) ::tcflush(slave_, TCIFLUSH);
  return open;
}

// Has no deadline; it waits in 20 ms slices. In each slice it passes bytes from the host to
// `heard`, or calls `heard` with an empty view when no input came. A readable wake descriptor
// stops the write only if `woken` agrees, or when `woken` is empty. Only after a slice that timed
// out does it ask `PeerOpen`, and if no one holds the port it flushes and reports `PeerClosed`.
PtyLine::WriteEnd PtyLine::WriteBlocking(std::string_view bytes, int wakeFd,
                                         const std::function<void(std::string_view)>& heard,
                                         const std::function<bool()>& woken) {
  // How often a writer that makes no progress checks whether anyone still holds the port, and
  // lets a command that ends with a pause end.
  constexpr int kPeerCheckMs = 20;
  size_t done = 0;
  char in[512];
  while (done < bytes.size()) {
    const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return WriteEnd::Failed;
    pollfd fds[2] = {{master_, POLLOUT | POLLIN, 0}, {wakeFd, POLLIN, 0}};
    const int ready = ::poll(fds, wakeFd >= 0 ? 2 : 1, kPeerCheckMs);
    if (ready < 0 && errno != EINTR) return WriteEnd::Failed;
    if (wakeFd >= 0 && (fds[1].revents & POLLIN) && (!woken || woken())) return WriteEnd::Stopped;
    if (fds[0].revents & POLLIN) {
      const ssize_t got = ::read(master_, in, sizeof in);
      if (got > 0 && heard) heard(std::string_view(in, static_cast<size_t>(got)));
    } else if (heard) {
      heard({});
    }
    if (ready == 0 && !PeerOpen()) {
      ::tcflush(slave_, TCIFLUSH);
      return WriteEnd::PeerClosed;
    }
  }
  return WriteEnd::Written;
}

// Creates missing parent directories and replaces an existing symlink, but refuses anything else
// already at the path.
bool CreatePortLink(const std::string& linkPath, const std::string& target, std::string& error) {
  std::error_code ec;
  const fs::path link(linkPath);
  fs::create_directories(link.parent_path(), ec);
  if (ec) {
    error = "cannot create " + link.parent_path().string() + ": " + ec.message();
    return false;
  }
  const auto status = fs::symlink_status(link, ec);
  if (fs::exists(status)) {
    if (!fs::is_symlink(status)) {
      error = linkPath + " exists and is not a link";
      return false;
    }
    fs::remove(link, ec);
  }
  fs::create_symlink(target, link, ec);
  if (ec) {
    error = "cannot link " + linkPath + ": " + ec.message();
    return false;
  }
  return true;
}

// Removes the path only while it is a symlink that still points at `target`; a link to anything
// else is left in place.
void RemovePortLink(const std::string& linkPath, const std::string& target) {
  std::error_code ec;
  if (!fs::is_symlink(fs::symlink_status(linkPath, ec))) return;
  if (fs::read_symlink(linkPath, ec) == fs::path(target)) fs::remove(linkPath, ec);
}

}  // namespace sim
