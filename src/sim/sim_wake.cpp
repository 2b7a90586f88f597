/*
 * Wraps a nonblocking Linux eventfd as a wake signal: Set adds to its counter, Drain reads it back
 * to zero, and WaitUntil sleeps in ppoll on it until a deadline, treating each set only as a
 * prompt to recheck the stop flag.
 */
#include "sim/sim_wake.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace sim {

bool WakeEvent::Open() {
  Close();
  fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  return fd_ >= 0;
}

void WakeEvent::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void WakeEvent::Set() const {
  if (fd_ < 0) return;
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(fd_, &one, sizeof one);
}

void WakeEvent::Drain() const {
  if (fd_ < 0) return;
  uint64_t v;
  [[maybe_unused]] ssize_t n = ::read(fd_, &v, sizeof v);
}

bool WakeEvent::WaitUntil(std::chrono::steady_clock::time_point until, const std::atomic<bool>& stopping) const {
  pollfd fd{fd_, POLLIN, 0};
  while (!stopping) {
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(until - std::chrono::steady_clock::now()).count();
    if (left <= 0) return true;
    // Splits the remaining nanoseconds, e.g. 1,500,000,000 becomes 1 s and 500,000,000 ns.
    const timespec ts{static_cast<time_t>(left / 1'000'000'000), static_cast<long>(left % 1'000'000'000)};
    ::ppoll(&fd, 1, &ts, nullptr);
    if (fd.revents & POLLIN) Drain();
  }
  return false;
}

}  // namespace sim
