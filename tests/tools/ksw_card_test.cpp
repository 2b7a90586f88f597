// The logger card helper: request texts and bytes, answers, conversions, reading lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "tools/ksw_card.h"

namespace {

// Builds a string byte by byte from int values, each cut to a char, so binary answers can hold
// zero bytes, which a string literal would end at.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

// Each request's text must equal asciiOther for every listed family except 3, and asciiQuern for
// family 3. The two texts differ only in their second byte. The binary form is derived from the
// text rather than listed.
TEST(KswRequests, TextsAndBytesForBothFamilyGroups) {
  // With peak set, the fifth byte of the StartLogging text is 01h. lowRaw and highRaw appear there
  // low byte first, as AC0D and 9411.
  KswStartParameters start;
  start.peak = true;
  start.period = 1;
  start.lowRaw = 3500;   // 0DACh
  start.highRaw = 4500;  // 1194h
  struct Case {
    KswRequest request;
    uint8_t block;
    const char* asciiOther;
    const char* asciiQuern;
    int binaryFlagsOther;
    int binaryFlagsQuern;
  };
  // In every expected text the first byte counts the bytes after the first two. For example, 0Ah
  // is the count for the twelve-byte StartLogging text. WriteStartTime carries the time as
  // 6578ABCD, most significant byte first.
  const Case cases[] = {
      {KswRequest::StopLogging, 0, "020F13A0", "020113A0", 0x0F, 0x01},
      {KswRequest::StartLogging, 0, "0A0F13A101000100AC0D9411", "0A0113A101000100AC0D9411", 0x0F, 0x01},
      {KswRequest::ReadLoggerStatus, 0, "020F13A2", "020B13A2", 0x0F, 0x0B},
      {KswRequest::GetSystemInformation, 0, "020F132B", "020F132B", 0x0F, 0x0F},
      {KswRequest::ReadCalibration, 0, "030F132043", "0305132043", 0x0F, 0x05},
      {KswRequest::ReadStartTime, 0, "030F132048", "0305132048", 0x0F, 0x05},
      {KswRequest::WriteStartTime, 0, "070A1321486578ABCD", "07011321486578ABCD", 0x0F, 0x01},
      {KswRequest::ReadValue, 0xFE, "030F1320FE", "03051320FE", 0x0F, 0x05},
  };
  // Passed to every request, but only WriteStartTime puts it into its bytes.
  const uint32_t time = 0x6578ABCD;
  for (const Case& c : cases) {
    // Failures name the expected text, since the loops alone would not say which case failed.
    SCOPED_TRACE(c.asciiOther);
    for (int family : {1, 2, 4, 5, 6, 7, 8}) {
      EXPECT_EQ(KswRequestParameters(c.request, family, true, start, c.block, time), c.asciiOther) << family;
    }
    EXPECT_EQ(KswRequestParameters(c.request, 3, true, start, c.block, time), c.asciiQuern);
    // Binary: the same bytes counted, with the binary flags byte in place of the text's.
    for (const auto& [family, flags, text] :
         {std::tuple{6, c.binaryFlagsOther, c.asciiOther}, std::tuple{3, c.binaryFlagsQuern, c.asciiQuern}}) {
      // Worked through for StopLogging with family 6: "020F13A0" parses to 02 0F 13 A0, the flags
      // byte is set to 0Fh, and the length 4 is put in front, giving 04 02 0F 13 A0.
      std::string expected;
      const std::string hex = text;
      // Stepping two digits at a time with i + 1 < size drops a lone trailing digit; every text
      // here has an even length.
      for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        expected.push_back(static_cast<char>(std::strtol(hex.substr(i, 2).c_str(), nullptr, 16)));
      }
      // For WriteStartTime with the other families the text's flags byte is 0Ah but the binary one
      // is 0Fh, so the byte must be replaced, not kept.
      expected[1] = static_cast<char>(flags);
      // The count is taken before the insert, so it covers the request bytes but not itself.
      expected.insert(expected.begin(), static_cast<char>(expected.size()));
      EXPECT_EQ(KswRequestParameters(c.request, family, false, start, c.block, time), expected) << family;
    }
  }
  // Without peak logging the flag byte is 00h.
  start.peak = false;
  // The block and time arguments are left out here; against the earlier StartLogging text only the
  // peak byte changes.
  EXPECT_EQ(KswRequestParameters(KswRequest::StartLogging, 6, true, start), "0A0F13A100000100AC0D9411");
}

// A text answer is good when it begins with "00". A binary answer is a count byte followed by the
// status byte, so it needs at least two bytes and a zero second byte.
TEST(KswAnswers, StatusAndBytesNeverReadPastTheEnd) {
  EXPECT_TRUE(KswStatusOk("00", true));
  EXPECT_TRUE(KswStatusOk("0012", true));
  EXPECT_FALSE(KswStatusOk("0", true));
  EXPECT_FALSE(KswStatusOk("N", true));
  EXPECT_FALSE(KswStatusOk("", true));
  EXPECT_FALSE(KswStatusOk("0110", true));
  EXPECT_TRUE(KswStatusOk(Bytes({1, 0}), false));
  EXPECT_FALSE(KswStatusOk(Bytes({1, 'N'}), false));
  EXPECT_FALSE(KswStatusOk(Bytes({0}), false));
  EXPECT_FALSE(KswStatusOk("", false));
  // A count larger than the bytes that came is trusted only as far as bytes exist.
  EXPECT_EQ(KswAnswerBytes(Bytes({5, 0, 0xAB}), false), (std::vector<uint8_t>{0x00, 0xAB}));
  EXPECT_EQ(KswAnswerBytes("00AB1", true), (std::vector<uint8_t>{0x00, 0xAB}));
  EXPECT_TRUE(KswAnswerBytes("", true).empty());
}

// Types 0, 3 and 255 map calLow to -5 C and calHigh to 10 C, so one raw step is 0.01 C. For
// example, raw 3500 gives -5 + 2500 / 100 = 20 C.
TEST(KswConversions, BothDirectionsWithTheCalibrationFrame) {
  KswCalibration cal;
  cal.calLow = 1000;
  cal.calHigh = 2500;
  for (int type : {0, 3, 255}) {
    KswCalibrationFrame(static_cast<uint8_t>(type), cal);
    EXPECT_EQ(cal.offset, -5.0);
    EXPECT_EQ(cal.span, 15.0);
  }
  // Celsius to raw runs the same line backwards and rounds to the nearest integer: -10 C gives
  // 1000 + (-5) * 100 = 500.
  EXPECT_EQ(KswCelsiusToRaw(cal, 20.0), 3500);
  EXPECT_EQ(KswCelsiusToRaw(cal, 20.006), 3501);  // 3500.6 rounds up
  EXPECT_EQ(KswCelsiusToRaw(cal, 19.996), 3500);  // 3499.6 rounds up too
  EXPECT_EQ(KswCelsiusToRaw(cal, -10.0), 500);
  EXPECT_DOUBLE_EQ(KswRawToCelsius(cal, 3500), 20.0);
  EXPECT_DOUBLE_EQ(KswRawToCelsius(cal, 1000), -5.0);
  EXPECT_DOUBLE_EQ(KswRawToCelsius(cal, 2500), 10.0);
  EXPECT_DOUBLE_EQ(KswRawToCelsius(cal, 1010), -4.9);
  // Types 1 and 2 spread the same 1000 .. 2500 over 35 .. 70 C. For example, 42 C gives 1000 + 7 *
  // 1500 / 35 = 1300.
  for (int type : {1, 2}) {
    KswCalibrationFrame(static_cast<uint8_t>(type), cal);
    EXPECT_EQ(cal.offset, 35.0);
    EXPECT_EQ(cal.span, 35.0);
  }
  EXPECT_DOUBLE_EQ(KswRawToCelsius(cal, 2500), 70.0);
  EXPECT_EQ(KswCelsiusToRaw(cal, 42.0), 1300);

  // The printed forms: six decimals in the lines, none for raw values (halves go to even as
  // printf rounds them), whatever the program's locale.
  EXPECT_EQ(KswFormatFixed(21.5, 6), "21.500000");
  EXPECT_EQ(KswFormatFixed(-4.7, 6), "-4.700000");
  EXPECT_EQ(KswFormatFixed(20.75, 3), "20.750");
  // 3500.5 and 3501.5 both land on the even neighbour. 1e20 comes out in full digits, not in
  // exponent form.
  EXPECT_EQ(KswFormatFixed(3500.5, 0), "3500");
  EXPECT_EQ(KswFormatFixed(3501.5, 0), "3502");
  EXPECT_EQ(KswFormatFixed(1e20, 0), "100000000000000000000");
}

// GetPeriod keeps the seconds as set. PeriodValue is what goes into the StartLogging request, one
// less for 2 seconds.
TEST(KswCardValues, PeriodWindowAndPeak) {
  KswCard card;
  card.SetPeriod(2);
  EXPECT_EQ(card.PeriodValue(), 1);  // logging every 2 seconds sends period 1
  EXPECT_EQ(card.GetPeriod(), 2);
  card.SetPeriod(-5);
  EXPECT_EQ(card.PeriodValue(), 4);
  card.SetLow(-3.5F);
  card.SetHigh(41.0F);
  card.SetPeak(true);
  EXPECT_EQ(card.GetLow(), -3.5F);
  EXPECT_EQ(card.GetHigh(), 41.0F);
  EXPECT_TRUE(card.GetPeak());
  // Without a reader nothing is sent and nothing is read.
  EXPECT_FALSE(card.SelectCard());
  EXPECT_NE(card.StartLogging(), KswResult::Ok);
  EXPECT_EQ(card.ReadLoggedValues(), "");
}

// Periods of 1 to 65536 pass. A leading space or plus is accepted. Trailing text, a comma decimal
// and an empty field are refused. Low equal to high is allowed.
TEST(KswFields, RefusedBeforeAnythingIsSent) {
  struct Case {
    const char* low;
    const char* high;
    const char* period;
    const char* error;  // nullptr: accepted
  };
  const Case cases[] = {
      {"20.0", "30.0", "2", nullptr},
      {"-3.5", "-3.5", "999", nullptr},
      {" 20", "+30", "65536", nullptr},
      {"20.0", "30.0", "0", kKswBadPeriod},
      {"20.0", "30.0", "", kKswBadPeriod},
      {"20.0", "30.0", "65537", kKswBadPeriod},
      {"20.0", "30.0", "1.5", kKswBadPeriod},
      {"abc", "30.0", "2", kKswNotNumbers},
      {"20.0", "", "2", kKswNotNumbers},
      {"20,5", "30.0", "2", kKswNotNumbers},
      {"20.0", "30x", "2", kKswNotNumbers},
      {"30.0", "20.0", "2", kKswHighBelowLow},
  };
  for (const Case& c : cases) {
    KswWindow window;
    std::string error;
    const bool ok = ParseKswWindow(c.low, c.high, c.period, window, error);
    // The streamed fields name the failing case.
    EXPECT_EQ(ok, c.error == nullptr) << c.low << " " << c.high << " " << c.period;
    if (c.error != nullptr) {
      EXPECT_EQ(error, c.error);
    }
  }
  KswWindow window;
  std::string error;
  // On success the window holds the parsed values, with the period as whole seconds.
  ASSERT_TRUE(ParseKswWindow("-3.5", "41", "17", window, error));
  EXPECT_EQ(window.low, -3.5F);
  EXPECT_EQ(window.high, 41.0F);
  EXPECT_EQ(window.seconds, 17);
}

// The TZ rule gives a zone one hour ahead of UTC in winter and two in summer, switching on the
// last Sundays of March and October. tzset makes the C time functions pick it up.
TEST(KswReadings, TimesAndLinesInLocalTime) {
  ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  ::tzset();
  // Index 3 with period value 1 (every 2 s) lies 6 s after the start.
  EXPECT_EQ(KswReadingTime(1796610600, 3, 1), 1796610606);
  // A reading lies at start + index * (period value + 1) seconds. Near the top of the 32-bit range
  // the test expects the exact 64-bit sum, 0xFFFFFFF0 + 255 * 65536, with no wrap.
  EXPECT_EQ(KswReadingTime(0xFFFFFFF0u, 255, 65535), int64_t{0xFFFFFFF0u} + 255 * 65536LL);
  // 1796610600 is 7 December 2026, 02:30:00 UTC: 03:30:00 in winter time.
  EXPECT_EQ(KswReadingLine({1796610600, 21.5}), "07.12.2026;03:30:00;21.500000");
  EXPECT_EQ(KswReadingLine({1796610606, -3.25}), "07.12.2026;03:30:06;-3.250000");
  // 1783387800 is 7 July 2026, 01:30:00 UTC: 03:30:00 in summer time.
  EXPECT_EQ(KswReadingLine({1783387800, 0.0}), "07.07.2026;03:30:00;0.000000");
  // The CSV form joins an ISO-style local date and time to the value with a comma.
  EXPECT_EQ(KswCsvLine({1783387800, 25.125}), "2026-07-07T03:30:00,25.125000");
}

}  // namespace
