// The simulated logger card on its own: what it logs, and when.
#include <gtest/gtest.h>

#include <vector>

#include "sim/sim_card_ksw.h"

namespace {

using sim::SimKswCard;
using Bytes = SimKswCard::Bytes;

// Raw values of the default calibration (type 0: -5 .. 10 C between 1000 and 2500): 100 per C.
int Raw(double celsius) { return static_cast<int>(1500 + 100 * celsius); }

// A card whose temperature follows `celsius`, one entry per second, started at its clock's time
// with the window 20 .. 30 C and period value 0.
SimKswCard Started(const std::vector<double>& celsius, bool peak) {
  SimKswCard card;
  card.FixClock(1000);
  card.temperature = [celsius](int64_t t) {
    const auto i = static_cast<size_t>(t - 1000);
    return i < celsius.size() ? celsius[i] : 25.0;
  };
  const Bytes start{0x13, 0xA1, static_cast<uint8_t>(peak ? 1 : 0), 0x00, 0x00, 0x00, 0xAC, 0x0D, 0x94, 0x11};
  EXPECT_EQ(card.Request(start), Bytes{0x00});
  return card;
}

std::vector<std::pair<int, int>> Log(const SimKswCard& card) {
  std::vector<std::pair<int, int>> log;
  for (const auto& e : card.log) log.emplace_back(e.index, e.raw);
  return log;
}

TEST(SimKswCard, LogsOutsideTheWindowAtItsPeriod) {
  const std::vector<double> profile{25, 31, 33, 32, 25, 18, 15, 19, 25};
  SimKswCard card = Started(profile, false);
  EXPECT_TRUE(card.log.empty());  // the first measurement lies inside the window
  card.AdvanceClock(8);
  EXPECT_EQ(card.Request({0x13, 0xA2})->at(2), 6);  // logger status: six values
  EXPECT_EQ(Log(card), (std::vector<std::pair<int, int>>{
                           {1, Raw(31)}, {2, Raw(33)}, {3, Raw(32)}, {5, Raw(18)}, {6, Raw(15)}, {7, Raw(19)}}));
  // Value 5 as the host reads it: status, index 7 and the raw value, low bytes first.
  EXPECT_EQ(card.Request({0x13, 0x20, 0x05}), (Bytes{0x00, 0x07, 0x00, 0x48, 0x0D}));  // 19 C: raw 3400
  EXPECT_EQ(card.Request({0x13, 0x20, 0x06}), (Bytes{0x01, 0x10}));  // no such value

  SimKswCard peaks = Started(profile, true);
  peaks.AdvanceClock(8);
  ASSERT_EQ(peaks.Request({0x13, 0xA0}), Bytes{0x00});
  EXPECT_EQ(Log(peaks), (std::vector<std::pair<int, int>>{{2, Raw(33)}, {6, Raw(15)}}));
}

TEST(SimKswCard, StopsMeasuringAndHoldsAtMost255Values) {
  SimKswCard card = Started(std::vector<double>(1000, 35.0), false);
  card.AdvanceClock(3);
  ASSERT_EQ(card.Request({0x13, 0xA0}), Bytes{0x00});
  card.AdvanceClock(100);
  EXPECT_EQ(card.log.size(), 4U);  // stopped: nothing after the stop

  SimKswCard full = Started(std::vector<double>(1000, 35.0), false);
  full.AdvanceClock(900);
  EXPECT_EQ(full.Request({0x13, 0xA2})->at(2), 255);
  // Calibration and start time keep their blocks; the start time is written most significant first.
  EXPECT_EQ(full.Request({0x13, 0x20, 0x43}), (Bytes{0x00, 0xE8, 0x03, 0xC4, 0x09}));
  EXPECT_EQ(full.Request({0x13, 0x21, 0x48, 0x65, 0x78, 0xAB, 0xCD}), Bytes{0x00});
  EXPECT_EQ(full.Request({0x13, 0x20, 0x48}), (Bytes{0x00, 0x65, 0x78, 0xAB, 0xCD}));
  EXPECT_EQ(full.Request({0x13, 0x21, 0x10, 1, 2, 3, 4}), (Bytes{0x01, 0x12}));  // only the start time is writable
  // System information: the type byte is the 13th.
  full.type = 2;
  const auto info = full.Request({0x13, 0x2B});
  ASSERT_TRUE(info && info->size() == 13);
  EXPECT_EQ(info->at(12), 2);
  EXPECT_FALSE(full.Request({0x13}));  // too short to be a request
}

}  // namespace
