/*
 * Simulates a temperature logger tag that answers ISO 15693-style requests. Time comes from the
 * wall clock until a fixed clock is set or advanced. Each request first catches up on the samples
 * due since logging started: Sample computes the sample times, RawAt turns the temperature curve
 * into raw counts, and Consider decides what enters the log. Without peak mode every out-of-range
 * sample is logged; in peak mode one entry per excursion holds its extreme reading. The log is
 * capped at 255 entries.
 */
#include "sim/sim_card_ksw.h"

#include <algorithm>
#include <cmath>

namespace sim {
namespace {

// The status answer reports the entry count in one byte, which this cap keeps in range.
constexpr size_t kMaxEntries = 255;
constexpr uint8_t kCalibrationBlock = 0x43;
constexpr uint8_t kStartTimeBlock = 0x48;
// ISO/IEC 15693 error answers: flags 01h and an error code.
const SimKswCard::Bytes kNotSupported{0x01, 0x01};
const SimKswCard::Bytes kBadRequest{0x01, 0x0F};
const SimKswCard::Bytes kNoBlock{0x01, 0x10};
const SimKswCard::Bytes kLocked{0x01, 0x12};
// Samples examined per request at most, so a clock set years ahead cannot stall the reader.
constexpr int64_t kMaxSamplesPerRequest = 1'000'000;

// Little-endian: 1234h is pushed as 34h, 12h.
void Put16(SimKswCard::Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v & 0xFF));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

}  // namespace

SimKswCard::SimKswCard() {
  // Default curve: 25 C plus 8 C times a sine with a 600-second period; at t = 150 it gives 33 C.
  temperature = [](int64_t t) { return 25.0 + 8.0 * std::sin(2 * M_PI * static_cast<double>(t % 600) / 600.0); };
}

void SimKswCard::FixClock(int64_t seconds) {
  clockFixed_ = true;
  clock_ = seconds;
}

// The first advance freezes the clock at the current wall time, so later advances add to it.
void SimKswCard::AdvanceClock(int64_t seconds) {
  if (!clockFixed_) FixClock(Now());
  clock_ += seconds;
}

int64_t SimKswCard::Now() const { return clockFixed_ ? clock_ : static_cast<int64_t>(std::time(nullptr)); }

// Stops logging and fills up to 255 entries; entry i has index 3i and raw calLow + 30·(i mod 50),
// so entry 51 has index 153 and raw calLow + 30.
void SimKswCard::Preload(int count) {
  logging = false;
  peak = false;
  period = 1;
  lowRaw = static_cast<uint16_t>(calLow + (calHigh - calLow) * 25 / 15);   // 20.0 C on a -5 .. 10 C card
  highRaw = static_cast<uint16_t>(calLow + (calHigh - calLow) * 35 / 15);  // 30.0 C
  startTimeBlock = static_cast<uint32_t>(Now() - 3600);
  log.clear();
  for (int i = 0; i < std::min<int>(count, kMaxEntries); ++i) {
    log.push_back({static_cast<uint16_t>(3 * i), static_cast<uint16_t>(calLow + 30 * (i % 50))});
  }
}

// Maps temperature linearly onto calLow..calHigh: types 1 and 2 span 35..70 C, others -5..10 C, so
// 2.5 C on the latter lands halfway. The result is clamped before narrowing.
uint16_t SimKswCard::RawAt(int64_t time) const {
  const bool warm = type == 1 || type == 2;
  const double low = warm ? 35.0 : -5.0;
  const double width = warm ? 35.0 : 15.0;
  const double raw = calLow + (temperature(time) - low) / width * (calHigh - calLow);
  return static_cast<uint16_t>(std::clamp(std::lround(raw), 0L, 65535L));
}

// Does nothing when no excursion is open.
void SimKswCard::EndExcursion() {
  if (inExcursion_ && log.size() < kMaxEntries) log.push_back(extreme_);
  inExcursion_ = false;
}

void SimKswCard::Consider(uint16_t index, uint16_t raw) {
  const bool above = raw > highRaw;
  const bool below = raw < lowRaw;
  if (!peak) {
    if ((above || below) && log.size() < kMaxEntries) log.push_back({index, raw});
    return;
  }
  if (!above && !below) {
    EndExcursion();
    return;
  }
  // A jump from above to below with no in-range sample between closes the first excursion before
  // the second opens.
  if (inExcursion_ && excursionHigh_ != above) EndExcursion();
  if (!inExcursion_) {
    inExcursion_ = true;
    excursionHigh_ = above;
    extreme_ = {index, raw};
  } else if (above ? raw > extreme_.raw : raw < extreme_.raw) {
    extreme_ = {index, raw};
  }
}

// Sample n falls at startedAt_ + n·(period+1) seconds, so period 9 samples at 0, 10, 20 s. The
// loop stops at the current time, a full log, index FFFFh, or the per-call limit, and resumes
// there on the next request.
void SimKswCard::Sample() {
  if (!logging) return;
  const int64_t step = int64_t{period} + 1;
  const int64_t now = Now();
  for (int64_t n = 0; n < kMaxSamplesPerRequest && log.size() < kMaxEntries && nextSample_ <= 0xFFFF; ++n) {
    const int64_t at = startedAt_ + nextSample_ * step;
    if (at > now) break;
    Consider(static_cast<uint16_t>(nextSample_), RawAt(at));
    ++nextSample_;
  }
}

std::optional<SimKswCard::Bytes> SimKswCard::Request(const Bytes& r) {
  if (r.size() < 2) return std::nullopt;
  // Catching up first makes every answer reflect the time elapsed since the last request.
  Sample();
  const uint8_t command = r[1];
  switch (command) {
    case 0xA0:  // stop logging
      // Flushes an open excursion so its extreme is not lost.
      if (peak) EndExcursion();
      logging = false;
      return Bytes{0x00};
    case 0xA1:  // start logging: peak, 00h, period, low, high
      if (r.size() < 10) return kBadRequest;
      peak = r[2] != 0;
      // Fields are little-endian; r[3], the 00h, is not read.
      period = static_cast<uint16_t>(r[4] | r[5] << 8);
      lowRaw = static_cast<uint16_t>(r[6] | r[7] << 8);
      highRaw = static_cast<uint16_t>(r[8] | r[9] << 8);
      log.clear();
      inExcursion_ = false;
      startedAt_ = Now();
      nextSample_ = 0;
      logging = true;
      Sample();  // the first measurement is taken at once
      return Bytes{0x00};
    case 0xA2: {  // logger status
      Bytes b{0x00, static_cast<uint8_t>(logging ? 0x01 : 0x00), static_cast<uint8_t>(log.size())};
      Put16(b, lowRaw);
      Put16(b, highRaw);
      Put16(b, period);
      return b;
    }
    case 0x2B: {  // get system information: info flags 0Bh (DSFID, AFI, IC reference = type)
      Bytes b{0x00, 0x0B};
      b.insert(b.end(), uid.begin(), uid.end());
      b.push_back(0x00);  // DSFID
      b.push_back(0x00);  // AFI
      b.push_back(type);
      return b;
    }
    case 0x20: {  // read single block
      if (r.size() < 3) return kBadRequest;
      const uint8_t block = r[2];
      Bytes b{0x00};
      if (block == kCalibrationBlock) {
        Put16(b, calLow);
        Put16(b, calHigh);
      } else if (block == kStartTimeBlock) {
        // The start time is big-endian, unlike the Put16 fields.
        for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<uint8_t>(startTimeBlock >> shift));
      } else if (block < log.size()) {
        Put16(b, log[block].index);
        Put16(b, log[block].raw);
      } else {
        return kNoBlock;
      }
      return b;
    }
    case 0x21:  // write single block: only the start time is writable
      if (r.size() < 7) return kBadRequest;
      if (r[2] != kStartTimeBlock) return kLocked;
      // Reassembles the big-endian start time from r[3..6], the reverse of the read above.
      startTimeBlock = static_cast<uint32_t>(r[3]) << 24 | static_cast<uint32_t>(r[4]) << 16 |
                       static_cast<uint32_t>(r[5]) << 8 | r[6];
      return Bytes{0x00};
    default: return kNotSupported;
  }
}

}  // namespace sim
