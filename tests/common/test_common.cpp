// The shared helpers: hex text, CRCs, counted buffers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "common/crc.h"
#include "common/hex_text.h"
#include "common/reader_buffer.h"
#include "common/text.h"
#include "common/time_text.h"

namespace {

std::string Bytes(std::initializer_list<int> values) { return std::string(values.begin(), values.end()); }

TEST(HexText, ParseHexTextReadsFromTheRight) {
  EXPECT_EQ(ParseHexText("0A"), 0x0Au);
  EXPECT_EQ(ParseHexText("ff"), 0xFFu);
  EXPECT_EQ(ParseHexText("1G"), 0x10u);  // a non-digit counts 0 but keeps its place
  EXPECT_EQ(ParseHexText(""), 0u);
  EXPECT_EQ(ParseHexText("123456789"), 0x23456789u);  // only the last eight count
  EXPECT_EQ(ParseHexText("DeadBeef"), 0xDEADBEEFu);
  EXPECT_EQ(HexPairsToBytes("0A1"), Bytes({0x0A}));
  EXPECT_EQ(FilterHexText("a1 z-F"), "A1F");
}

TEST(Crc, CheckValues) {
  const std::string digits = "123456789";
  EXPECT_EQ(CrcB(AsBytes(digits)), 0x906E);
  EXPECT_EQ(CrcA(AsBytes(Bytes({0x00, 0x00}))), 0x1EA0);  // ISO/IEC 14443-3 annex example
}

TEST(CountedBuffers, CountIsTrustedOnlyAsFarAsBytesExist) {
  EXPECT_EQ(CountedData(Bytes({5, 1, 2})), Bytes({1, 2}));
  EXPECT_EQ(CountedData(""), "");
  EXPECT_EQ(MakeCounted(std::string(300, 'a')).size(), 256u);
}

TEST(Text, CaseAndHexByte) {
  EXPECT_TRUE(EqualsIgnoringCase("Read Block", "read block"));
  EXPECT_FALSE(EqualsIgnoringCase("read block", "read  block"));
  EXPECT_FALSE(EqualsIgnoringCase("rb", "rb0"));
  EXPECT_EQ(ToLowerAscii("COM12"), "com12");
  EXPECT_EQ(HexByte(0x0A), "0A");
  EXPECT_EQ(HexByte(0xFF), "FF");
}

// Times of day in UTC: the fraction is cut, not rounded, and moments before 1970 count back.
TEST(TimeText, LocalTimeOfDayCutsTheFraction) {
  ::setenv("TZ", "UTC0", 1);
  ::tzset();
  const struct {
    int64_t us;
    int digits;
    const char* text;
  } cases[] = {
      {0, 6, "00:00:00.000000"},
      {(13 * 3600 + 4 * 60 + 5) * 1000000LL + 123456, 6, "13:04:05.123456"},
      {(13 * 3600 + 4 * 60 + 5) * 1000000LL + 123999, 3, "13:04:05.123"},
      {-1, 6, "23:59:59.999999"},
      {-1500000, 3, "23:59:58.500"},
  };
  for (const auto& c : cases) EXPECT_EQ(LocalTimeOfDay(c.us, c.digits), c.text) << c.us;
}

}  // namespace
