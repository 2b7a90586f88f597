#pragma once
// Wakes a simulator's thread out of its waits: an event other threads set (Stop, injected bytes).
#include <atomic>
#include <chrono>

namespace sim {

class WakeEvent {
 public:
  WakeEvent() = default;
  ~WakeEvent() { Close(); }
  WakeEvent(const WakeEvent&) = delete;
  WakeEvent& operator=(const WakeEvent&) = delete;

  bool Open();  // false when no event could be made
  void Close();
  int fd() const { return fd_; }  // readable while set; -1 when closed

  void Set() const;    // ends the current or the next wait
  void Drain() const;  // takes the set back

  // Waits until `until`; a set ends the wait early only to look at `stopping`. False when
  // stopping.
  bool WaitUntil(std::chrono::steady_clock::time_point until, const std::atomic<bool>& stopping) const;

 private:
  int fd_ = -1;
};

}  // namespace sim
