/*
 * Formats a microsecond timestamp as local clock time with a chosen number of fraction digits.
 */
#include "common/time_text.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

std::string LocalTimeOfDay(int64_t microsecondsSinceEpoch, int fractionDigits) {
  // Floor division: a moment before 1970 still has a fraction in 0..999999.
  int64_t seconds = microsecondsSinceEpoch / 1000000;
  // C++ division truncates toward zero, so -1 µs gives 0 and -1 here; the step below turns that
  // into -1 s and 999999.
  int64_t micros = microsecondsSinceEpoch % 1000000;
  if (micros < 0) {
    micros += 1000000;
    --seconds;
  }
  const int digits = std::clamp(fractionDigits, 1, 6);
  int64_t fraction = micros;
  // The fraction is cut, not rounded: with 3 digits, 123456 µs becomes 123, printed as ".123".
  for (int i = digits; i < 6; ++i) fraction /= 10;
  const auto t = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%0*lld", local.tm_hour, local.tm_min, local.tm_sec, digits,
                static_cast<long long>(fraction));
  return text;
}
