/*
 * Keeps a countdown and a stopwatch in seconds by reading the steady clock in nanoseconds and
 * adding or subtracting each interval since the last reading. TimerStartCountdown resets both, so
 * the stopwatch then measures from the countdown's start.
 */
#include "link/timer.h"

#include <chrono>

namespace {
bool g_timerAvailable = true;

int64_t ReadCounter() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

void SetHighResolutionTimerAvailable(bool available) { g_timerAvailable = available; }
bool HighResolutionTimerAvailable() { return g_timerAvailable; }

void TimerInit(TimerRecord& timer) {
  timer = TimerRecord{};
  timer.available = g_timerAvailable;
  if (timer.available) {
    // The counter reads in nanoseconds, so the frequency is one billion ticks per second.
    timer.frequency = 1'000'000'000;
    timer.countdownLastReading = ReadCounter();
    timer.stopwatchLastReading = timer.countdownLastReading;
  }
}

void TimerStartCountdown(TimerRecord& timer, int ms) {
  const int64_t now = ReadCounter();
  timer.countdownLastReading = now;
  timer.stopwatchLastReading = now;
  timer.countdownRemaining = ms / 1000.0;
  timer.stopwatchElapsed = 0.0;
}

bool TimerCountdownExpired(TimerRecord& timer) {
  const int64_t now = ReadCounter();
  // Each call charges only the time since the previous call, so polling repeatedly never counts an
  // interval twice.
  timer.countdownRemaining -= static_cast<double>(now - timer.countdownLastReading) / 1e9;
  timer.countdownLastReading = now;
  return timer.countdownRemaining <= 0.0;
}

void TimerStopwatchAccumulate(TimerRecord& timer) {
  const int64_t now = ReadCounter();
  timer.stopwatchElapsed += static_cast<double>(now - timer.stopwatchLastReading) / 1e9;
  timer.stopwatchLastReading = now;
}

double TimerStopwatchElapsedMs(TimerRecord& timer) {
  TimerStopwatchAccumulate(timer);
  return timer.stopwatchElapsed * 1000.0;
}
