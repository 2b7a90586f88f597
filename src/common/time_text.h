#pragma once
// Local time of day as the log and the exchange trace show it.
#include <cstdint>
#include <string>

// "HH:MM:SS." and the first `fractionDigits` (1 to 6) digits of the second's fraction, local
// time, of a moment given in microseconds since 1970-01-01 UTC (moments before it included).
std::string LocalTimeOfDay(int64_t microsecondsSinceEpoch, int fractionDigits);
