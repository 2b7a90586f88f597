// The logger card helper against a simulated reader with a logger card, over a real pseudo-terminal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <sstream>
#include <vector>

#include "app/reader_session.h"
#include "sim/sim_card_ksw.h"
#include "sim/simulator.h"
#include "tools/ksw_card.h"

namespace {

constexpr int64_t kClock = 1796610600;  // 7 December 2026, 03:30:00 in Central European time

struct Setup {
  sim::Family simFamily;
  int family;
  bool binary;
};

std::string Describe(const testing::TestParamInfo<Setup>& info) {
  return sim::FamilyWord(info.param.simFamily) + (info.param.binary ? "_binary" : "_ascii");
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A reading line worked out here from the card's raw values: default calibration (type 0:
// -5 .. 10 C between raw 1000 and 2500).
std::string ExpectedLine(int64_t time, int raw) {
  const double celsius = (raw - 1000) * 15.0 / 1500.0 - 5.0;
  const std::time_t t = time;
  std::tm local{};
  ::localtime_r(&t, &local);
  char text[80];
  const size_t n = std::strftime(text, sizeof text, "%d.%m.%Y;%H:%M:%S", &local);
  char value[40];
  std::snprintf(value, sizeof value, ";%f", celsius);
  return std::string(text, n) + value;
}

class KswOnSimulator : public testing::TestWithParam<Setup> {
 protected:
  void SetUp() override {
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    ::tzset();
    dir_ = std::filesystem::temp_directory_path() / ("quillon-ksw-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    ::setenv("COMPORT_DIR", dir_.c_str(), 1);
    sim::SimConfig config;
    config.family = GetParam().simFamily;
    config.binary = GetParam().binary;
    config.baudRate = 115200;
    config.linkName = "com7";
    config.portDirectory = dir_.string();
    config.card = "ksw";
    config.kswClock = kClock;
    simulator_ = std::make_unique<sim::Simulator>(config);
    ASSERT_TRUE(simulator_->Start());
    OpenRequest request;
    request.probe = false;
    request.manualBaudRate = 115200;
    request.manualProtocol = GetParam().binary ? 1 : 0;
    ASSERT_EQ(session_.Open("com7", request), OpenResult::Opened);
    ASSERT_EQ(session_.ReaderFamily(), GetParam().family);
    SetPortTimeout(session_.Port(), 150);
    card_.SetReader(session_.Device(), session_.Port(), session_.ReaderFamily(), session_.AsciiMode());
  }
  void TearDown() override {
    session_.Close(0);
    simulator_.reset();
    std::filesystem::remove_all(dir_);
  }
  void Card(const std::function<void(sim::SimKswCard&)>& use) { simulator_->WithKswCard(0x01, use); }
  // Read mode is restored on every path: each operation starts in Poll and must leave it there.
  void ExpectPollKept() { EXPECT_EQ(GetReadMode(session_.Port()), ReadPoll); }

  std::filesystem::path dir_;
  std::unique_ptr<sim::Simulator> simulator_;
  ReaderSession session_;
  KswCard card_;
};

TEST_P(KswOnSimulator, StartLogsOutsideTheWindowReadAndStop) {
  SetReadMode(session_.Port(), ReadPoll);
  ASSERT_TRUE(card_.SelectCard());
  card_.SetLow(20.0F);
  card_.SetHigh(30.0F);
  card_.SetPeriod(2);
  card_.SetPeak(false);
  const auto before = std::time(nullptr);
  ASSERT_EQ(card_.StartLogging(), KswResult::Ok);
  const auto after = std::time(nullptr);
  ExpectPollKept();
  uint32_t start = 0;
  Card([&](sim::SimKswCard& c) {
    EXPECT_TRUE(c.logging);
    EXPECT_FALSE(c.peak);
    EXPECT_EQ(c.period, 1);
    EXPECT_EQ(c.lowRaw, 3500);
    EXPECT_EQ(c.highRaw, 4500);
    start = c.startTimeBlock;
    // Three minutes: the card's temperature rises from 25 C through the window's top (30 C) at
    // about 65 s; the values above it fit below block 43h, where the calibration lives.
    c.AdvanceClock(180);
  });
  EXPECT_GE(start, static_cast<uint32_t>(before));
  EXPECT_LE(start, static_cast<uint32_t>(after));

  const std::string text = card_.ReadLoggedValues();
  ExpectPollKept();
  std::vector<sim::SimKswCard::Entry> log;
  Card([&](sim::SimKswCard& c) { log = c.log; });
  ASSERT_GT(log.size(), 10U);
  ASSERT_LT(log.size(), 67U);
  EXPECT_LE(log.back().index, 90);  // one measurement every 2 s for 180 s
  std::vector<std::string> expected;
  for (const auto& e : log) {
    EXPECT_TRUE(e.raw < 3500 || e.raw > 4500);
    expected.push_back(ExpectedLine(start + e.index * 2, e.raw));
  }
  const auto lines = Lines(text);
  ASSERT_EQ(lines.size(), expected.size());
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << i;
  EXPECT_NE(text.back(), '\n');
  EXPECT_EQ(card_.GetPeriod(), 2);
  EXPECT_FLOAT_EQ(card_.GetLow(), 20.0F);
  EXPECT_FLOAT_EQ(card_.GetHigh(), 30.0F);

  ASSERT_EQ(card_.StopLogging(), KswResult::Ok);
  ExpectPollKept();
  Card([](sim::SimKswCard& c) { EXPECT_FALSE(c.logging); });
}

TEST_P(KswOnSimulator, PeakLoggingKeepsOneValuePerExcursion) {
  card_.SelectCard();
  card_.SetLow(20.0F);
  card_.SetHigh(30.0F);
  card_.SetPeriod(1);
  card_.SetPeak(true);
  ASSERT_EQ(card_.StartLogging(), KswResult::Ok);
  Card([](sim::SimKswCard& c) {
    EXPECT_TRUE(c.peak);
    EXPECT_EQ(c.period, 0);
    c.AdvanceClock(1200);  // two swings: two excursions above and two below
  });
  ASSERT_EQ(card_.StopLogging(), KswResult::Ok);
  const auto lines = Lines(card_.ReadLoggedValues());
  EXPECT_GE(lines.size(), 3U);
  EXPECT_LE(lines.size(), 5U);
}

TEST_P(KswOnSimulator, NoValuesAndAFullLog) {
  Card([](sim::SimKswCard& c) { c.Preload(0); });
  ASSERT_TRUE(card_.SelectCard());
  std::vector<KswReading> readings;
  EXPECT_EQ(card_.ReadLogged(readings), KswResult::Ok);
  EXPECT_TRUE(readings.empty());
  EXPECT_EQ(card_.ReadLoggedValues(), "");

  Card([](sim::SimKswCard& c) { c.Preload(255); });
  SetReadMode(session_.Port(), ReadPoll);
  const auto lines = Lines(card_.ReadLoggedValues());
  ExpectPollKept();
  // The whole text comes back, one line per value. Blocks 43h and 48h hold the card's
  // calibration and start time, so values 67 and 72 read as those.
  ASSERT_EQ(lines.size(), 255U);
  const int64_t start = kClock - 3600;
  for (int i : {0, 1, 49, 50, 66, 68, 71, 73, 254}) {
    EXPECT_EQ(lines[i], ExpectedLine(start + 3 * i * 2, 1000 + 30 * (i % 50))) << i;
  }
  EXPECT_EQ(lines[0], "07.12.2026;02:30:00;-5.000000");
  EXPECT_EQ(card_.GetPeriod(), 2);
  EXPECT_FLOAT_EQ(card_.GetLow(), 20.0F);
  EXPECT_FLOAT_EQ(card_.GetHigh(), 30.0F);
}

TEST_P(KswOnSimulator, FailuresSendNothingMoreAndKeepTheReadMode) {
  // No card in the field: select fails, and so does every card request.
  simulator_->SetCardPresent(0x01, false);
  EXPECT_FALSE(card_.SelectCard());
  SetReadMode(session_.Port(), ReadPoll);
  EXPECT_EQ(card_.StartLogging(), KswResult::CardUnreadable);
  ExpectPollKept();
  EXPECT_EQ(card_.StopLogging(), KswResult::RequestFailed);
  ExpectPollKept();
  EXPECT_EQ(card_.ReadLoggedValues(), "");
  ExpectPollKept();

  // Two equal calibration points: the card is unreadable and no start request goes out.
  simulator_->SetCardPresent(0x01, true);
  ASSERT_TRUE(card_.SelectCard());
  Card([](sim::SimKswCard& c) {
    c.calHigh = c.calLow;
    c.Preload(5);
  });
  simulator_->ClearReceived();
  EXPECT_EQ(card_.StartLogging(), KswResult::CardUnreadable);
  EXPECT_EQ(simulator_->ReceivedBytes().find(GetParam().binary ? std::string("\x13\xA1", 2) : "13A1"), std::string::npos);
  EXPECT_EQ(card_.ReadLoggedValues(), "");

  // A window the card's 16-bit raw values cannot hold: refused before the start request.
  Card([](sim::SimKswCard& c) { c.calHigh = 2500; });
  card_.SetLow(-99.9F);
  EXPECT_EQ(card_.StartLogging(), KswResult::WindowOutOfRange);
  card_.SetLow(20.0F);
  card_.SetHigh(999.9F);
  EXPECT_EQ(card_.StartLogging(), KswResult::WindowOutOfRange);
  EXPECT_EQ(simulator_->ReceivedBytes().find(GetParam().binary ? std::string("\x13\xA1", 2) : "13A1"), std::string::npos);
  Card([](sim::SimKswCard& c) { EXPECT_FALSE(c.logging); });
}

TEST_P(KswOnSimulator, WarmCardsUseTheirOwnCalibrationFrame) {
  Card([](sim::SimKswCard& c) {
    c.type = 2;  // 35 .. 70 C between calLow and calHigh
    c.Preload(0);
  });
  card_.SelectCard();
  card_.SetLow(42.0F);
  card_.SetHigh(63.0F);
  ASSERT_EQ(card_.StartLogging(), KswResult::Ok);
  Card([](sim::SimKswCard& c) {
    EXPECT_EQ(c.lowRaw, 1300);
    EXPECT_EQ(c.highRaw, 2200);
  });
}

INSTANTIATE_TEST_SUITE_P(Readers, KswOnSimulator,
                         testing::Values(Setup{sim::Family::Quern, 3, false}, Setup{sim::Family::Quern, 3, true},
                                         Setup{sim::Family::Corvid1, 6, false}, Setup{sim::Family::Corvid1, 6, true}),
                         Describe);

// The family-3 texts go out on the wire as they stand.
TEST(KswWire, QuernSendsItsOwnFlagsBytes) {
  const auto dir = std::filesystem::temp_directory_path() / ("quillon-kswq-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  ::setenv("COMPORT_DIR", dir.c_str(), 1);
  sim::SimConfig config;
  config.family = sim::Family::Quern;
  config.linkName = "com6";
  config.portDirectory = dir.string();
  config.card = "ksw";
  config.kswClock = kClock;
  sim::Simulator simulator(config);
  ASSERT_TRUE(simulator.Start());
  ReaderSession session;
  OpenRequest request;
  request.probe = false;
  ASSERT_EQ(session.Open("com6", request), OpenResult::Opened);
  KswCard card;
  card.SetReader(session.Device(), session.Port(), session.ReaderFamily(), session.AsciiMode());
  card.SetPeriod(2);
  simulator.ClearReceived();
  ASSERT_TRUE(card.SelectCard());
  ASSERT_EQ(card.StartLogging(), KswResult::Ok);
  ASSERT_EQ(card.StopLogging(), KswResult::Ok);
  card.ReadLoggedValues();
  const std::string sent = simulator.ReceivedBytes();
  for (const char* text : {"s", "t020F132B", "t0305132043", "t0A0113A100000100AC0D9411", "t0701132148",
                           "t020113A0", "t020B13A2"}) {
    EXPECT_NE(sent.find(text), std::string::npos) << text << " in " << sent;
  }
  session.Close(0);
  std::filesystem::remove_all(dir);
}

}  // namespace
