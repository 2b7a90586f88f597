// The shared helpers: hex text, CRCs, counted buffers.
#include <gtest/gtest.h>

#include <string>

#include "common/crc.h"
#include "common/hex_text.h"
#include "common/reader_buffer.h"
#include "common/text.h"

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

}  // namespace
