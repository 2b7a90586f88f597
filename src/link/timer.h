#pragma once
// Countdown and stopwatch on the steady clock (the platform's high-resolution counter).
#include <cstdint>

struct TimerRecord {
  bool available = false;
  int64_t countdownLastReading = 0;
  int64_t frequency = 0;
  double countdownRemaining = 0.0;  // seconds
  int64_t stopwatchLastReading = 0;
  double stopwatchElapsed = 0.0;  // seconds
};

// Reads the counter; decides `available`.
void TimerInit(TimerRecord& timer);
// Starts a countdown of ms; also zeroes the stopwatch.
void TimerStartCountdown(TimerRecord& timer, int ms);
// True when the countdown has run out.
bool TimerCountdownExpired(TimerRecord& timer);
void TimerStopwatchAccumulate(TimerRecord& timer);
double TimerStopwatchElapsedMs(TimerRecord& timer);

// Lets tests force the counter to report unavailable, so that ports run on driver time-outs.
void SetHighResolutionTimerAvailable(bool available);
bool HighResolutionTimerAvailable();
