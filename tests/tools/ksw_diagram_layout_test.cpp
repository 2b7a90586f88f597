// The temperature diagram's data, range, scales, ticks and label placement.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "tools/ksw_diagram_layout.h"

namespace {

// Each test runs with a fixed time zone and a frame whose text sizes are constant, so the pixel
// positions below can be worked out by hand.
class KswDiagram : public testing::Test {
 protected:
  // AddReading reads local times, so this rule decides which UTC seconds are stored.
  void SetUp() override {
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    ::tzset();
  }
  // A 400 x 250 client area, text 10 pixels high, every date 50 pixels wide.
  static KswDiagramFrame Frame() {
    // With this frame the ticks run from y 220 at the low bound up to y 20 at the high bound. The
    // 310 s of data in the scale test spans x 50 to 360.
    KswDiagramFrame frame;
    frame.right = 400;
    frame.bottom = 250;
    frame.textHeight = 10;
    // A constant width of 50 for every label keeps the spacing rule simple to trace.
    frame.textWidth = [](const std::string&) { return 50.0; };
    return frame;
  }
  // Points are added in the order given; nothing here sorts them.
  static KswDiagramData Data(std::initializer_list<KswDiagramPoint> points) {
    KswDiagramData data;
    for (const auto& p : points) data.Add(p);
    return data;
  }
};

TEST_F(KswDiagram, ReadingLinesBecomeLocalTimes) {
  KswDiagramData data;
  EXPECT_TRUE(data.AddReading("07.12.2026;03:30:00;21.500000"));  // winter time: 02:30 UTC
  EXPECT_TRUE(data.AddReading("07.07.2026;03:30:00;-3.25"));      // summer time: 01:30 UTC
  // Day, month and hour need not have two digits.
  EXPECT_TRUE(data.AddReading("7.7.2026;3:30:02;4"));
  ASSERT_EQ(data.Points().size(), 3U);
  // Points keep the order they were added in, so the December reading comes first although it is
  // the latest.
  EXPECT_EQ(data.Points()[0].time, 1796610600);
  EXPECT_EQ(data.Points()[0].celsius, 21.5);
  EXPECT_EQ(data.Points()[1].time, 1783387800);
  EXPECT_EQ(data.Points()[2].time, 1783387802);
  EXPECT_EQ(data.MinCelsius(), -3.25);
  EXPECT_EQ(data.MaxCelsius(), 21.5);
  EXPECT_EQ(data.MinTime(), 1783387800);
  EXPECT_EQ(data.MaxTime(), 1796610600);
  // Each bad line fails for a different reason: a missing or empty value, a short date, day 32,
  // month 13, hour 24, text as a value, a value too large, or nan.
  for (const char* bad : {"", "07.12.2026;03:30:00", "07.12.2026;03:30:00;", "07.12;03:30:00;1", "32.12.2026;03:30:00;1",
                          "07.13.2026;03:30:00;1", "07.12.2026;24:00:00;1", "07.12.2026;03:30:00;x",
                          "07.12.2026;03:30:00;1e300", "07.12.2026;03:30:00;nan", "a.b.c;d:e:f;1"}) {
    EXPECT_FALSE(data.AddReading(bad)) << bad;
  }
  // Rejected lines leave the stored points unchanged.
  EXPECT_EQ(data.Points().size(), 3U);
  data.Clear();
  EXPECT_TRUE(data.Empty());
  // On empty data the extremes read as 0.
  EXPECT_EQ(data.MinCelsius(), 0);
  EXPECT_EQ(data.MaxTime(), 0);
}

// In every case the high bound is the maximum cut toward zero, plus one. So a whole 25.0 still
// gets 26, and -1.2 gets 0.
TEST_F(KswDiagram, TemperatureRange) {
  struct Case {
    double min, max;
    int low, high;
  };
  const Case cases[] = {
      {20.4, 25.3, 20, 26},
      {-3.7, -1.2, -3, 0},  // the low bound truncates toward zero: -3.7 lies below the axis
      {21.5, 21.5, 21, 22},
      {25.0, 25.0, 25, 26},
      {-0.5, 0.5, 0, 1},
      {-12.0, 33.9, -12, 34},
  };
  for (const Case& c : cases) {
    int low = 0, high = 0;
    KswTemperatureRange(c.min, c.max, low, high);
    EXPECT_EQ(low, c.low) << c.min;
    EXPECT_EQ(high, c.high) << c.max;
  }
}

TEST_F(KswDiagram, ScalesTicksAndGrid) {
  // 20.4 .. 25.3 C over 310 s: range 20 .. 26, 1 pixel per second, 200 / 6 pixels per degree.
  const auto layout = LayoutKswDiagram(Data({{1000, 20.4}, {1310, 25.3}}), Frame());
  EXPECT_EQ(layout.low, 20);
  EXPECT_EQ(layout.high, 26);
  EXPECT_DOUBLE_EQ(layout.xScale, 1.0);
  EXPECT_DOUBLE_EQ(layout.yScale, 200.0 / 6);
  // E halves while 20 < 200 E / 6: 6, 3, 1.5, 0.75 pass, 0.375 does not: step 0.75.
  EXPECT_DOUBLE_EQ(layout.step, 0.75);
  // Ticks run from 20 to 26 in steps of 0.75, eight steps and nine ticks. Each sits at y = 220 -
  // (value - 20) * 200 / 6.
  ASSERT_EQ(layout.ticks.size(), 9U);
  EXPECT_EQ(layout.ticks[0].label, "20.000");
  EXPECT_EQ(layout.ticks[1].label, "20.750");
  EXPECT_EQ(layout.ticks[8].label, "26.000");
  EXPECT_DOUBLE_EQ(layout.ticks[0].y, 220.0);
  EXPECT_DOUBLE_EQ(layout.ticks[8].y, 20.0);
  // The tick on the time axis draws no grid line; the ones above it do.
  EXPECT_FALSE(layout.ticks[0].grid);
  EXPECT_TRUE(layout.ticks[1].grid);
  ASSERT_EQ(layout.marks.size(), 2U);
  // The earliest reading sits at x 50 and the one 310 s later at 360, one pixel per second.
  EXPECT_DOUBLE_EQ(layout.marks[0].x, 50.0);
  EXPECT_NEAR(layout.marks[0].y, 220.0 - 0.4 * 200.0 / 6, 1e-9);
  EXPECT_DOUBLE_EQ(layout.marks[1].x, 360.0);
  EXPECT_NEAR(layout.marks[1].y, 220.0 - 5.3 * 200.0 / 6, 1e-9);

  // Taller text: fewer, wider steps. Text 60 high: 120 < 200 E / 6 holds for E = 6 only, so E stops at 3: step 6.
  KswDiagramFrame tall = Frame();
  tall.textHeight = 60;
  const auto coarse = LayoutKswDiagram(Data({{1000, 20.4}, {1310, 25.3}}), tall);
  EXPECT_DOUBLE_EQ(coarse.step, 6.0);
  ASSERT_EQ(coarse.ticks.size(), 2U);
  EXPECT_EQ(coarse.ticks[1].label, "26.000");

  // Readings below zero: range -3 .. 0, the lowest reading below the time axis.
  const auto cold = LayoutKswDiagram(Data({{0, -3.7}, {310, -1.2}}), Frame());
  EXPECT_EQ(cold.low, -3);
  EXPECT_EQ(cold.high, 0);
  // The mark lies below the axis because -3.7 is under the low bound of -3.
  EXPECT_GT(cold.marks[0].y, 220.0);
}

TEST_F(KswDiagram, LabelsNeverOverlap) {
  // x = 50, 90, 110, 170, 360; a label needs x > last labelled x + 50 + 5.
  const auto layout =
      LayoutKswDiagram(Data({{0, 21}, {40, 22}, {60, 23}, {120, 22}, {310, 21}}), Frame());
  ASSERT_EQ(layout.marks.size(), 5U);
  const bool labelled[] = {true, false, true, true, true};
  const double xs[] = {50, 90, 110, 170, 360};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_DOUBLE_EQ(layout.marks[i].x, xs[i]) << i;
    EXPECT_EQ(layout.marks[i].labelled, labelled[i]) << i;
    EXPECT_EQ(layout.marks[i].axisTick, i > 0) << i;
  }
  // Labels use local time, so epoch 0 shows as 01:00:00 in this zone.
  EXPECT_EQ(layout.marks[0].date, "01.01.1970");
  EXPECT_EQ(layout.marks[0].time, "01:00:00");
  EXPECT_EQ(layout.marks[4].time, "01:05:10");
}

TEST_F(KswDiagram, OneReadingAndZeroTimeSpan) {
  // With one reading the range is 21 .. 22, one degree over 200 pixels. xScale is 0, so the mark
  // sits at left + 50.
  const auto one = LayoutKswDiagram(Data({{1796610600, 21.5}}), Frame());
  ASSERT_EQ(one.marks.size(), 1U);
  EXPECT_DOUBLE_EQ(one.marks[0].x, 50.0);
  EXPECT_DOUBLE_EQ(one.marks[0].y, 220.0 - 0.5 * 200.0);
  EXPECT_TRUE(one.marks[0].labelled);
  EXPECT_FALSE(one.marks[0].axisTick);
  EXPECT_EQ(one.marks[0].date, "07.12.2026");
  EXPECT_EQ(one.marks[0].time, "03:30:00");
  EXPECT_EQ(one.xScale, 0.0);

  KswDiagramFrame shifted = Frame();
  shifted.left = 10;
  // Three readings at the same second all map to left + 50. Only the first is labelled, since 60
  // does not pass 60 + 55.
  const auto same = LayoutKswDiagram(Data({{500, 21}, {500, 24}, {500, 22}}), shifted);
  for (const auto& mark : same.marks) EXPECT_DOUBLE_EQ(mark.x, 60.0);
  EXPECT_TRUE(same.marks[0].labelled);
  EXPECT_FALSE(same.marks[1].labelled);

  // Empty data lays out neither ticks nor marks.
  const auto empty = LayoutKswDiagram(KswDiagramData{}, Frame());
  EXPECT_TRUE(empty.ticks.empty());
  EXPECT_TRUE(empty.marks.empty());
}

}  // namespace
