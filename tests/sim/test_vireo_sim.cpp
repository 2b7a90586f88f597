// The bench reader simulator's side of the protocol, fed with frames written out by hand.
#include <gtest/gtest.h>

#include <string>

#include "sim/vireo/bench_reader.h"

using namespace std::string_literals;
using vireo_sim::BenchReader;

namespace {

// XOR of every byte of the string, 0 for an empty one; it is the check byte over everything from
// STX through ETX.
char Xor(const std::string& s) {
  char x = 0;
  for (char c : s) x ^= c;
  return x;
}

// EOT EOT EOT, then STX "i" address length text ETX and its check.
std::string Frame(char address, const std::string& text, int checkFlip = 0) {
  char length[3];
  // The length field counts hex pairs in two uppercase hex digits, so "5B0215" (six characters)
  // gives "03".
  std::snprintf(length, sizeof length, "%02X", static_cast<unsigned>(text.size() / 2));
  const std::string body = "\x02i"s + address + length + text + "\x03";
  // A nonzero checkFlip spoils the check byte; the "wrong check" case flips it with 0x20.
  return "\x04\x04\x04"s + body + static_cast<char>(Xor(body) ^ checkFlip);
}

// The reader's reply has no leading EOTs and no length field, but its check is computed the same
// way.
std::string Answer(char address, const std::string& data) {
  const std::string body = "\x02i"s + address + data + "\x03";
  return body + Xor(body);
}

}  // namespace

TEST(VireoSim, FramesChecksAndAddresses) {
  vireo_sim::ReaderConfig config;
  config.address = 1;
  config.tags = {"E004010012345678"};
  BenchReader reader(config);
  struct Case {
    const char* name;
    std::string in;
    std::vector<std::string> out;
  } cases[] = {
      {"inventory", Frame('A', "01"), {Answer('A', "00178563412000104E0")}},
      {"wrong check", Frame('A', "01", 0x20), {"\x15"}},
      {"wrong length", "\x04\x04\x04\x02iA02" "01\x03" + std::string(1, Xor("\x02iA0201\x03")), {"\x15"}},
      {"other address", Frame('B', "01"), {}},
      {"split across reads and noise", "zz" + Frame('A', "5A"), {Answer('A', "0000")}},
      {"set states", Frame('A', "5B0215"), {"\x06"}},
      {"states out of range", Frame('A', "5B0416"), {"\x15"}},
      {"unknown code", Frame('A', "99"), {"\x15"}},
      {"read single block 3", Frame('A', "2003"), {Answer('A', "003A003FC5A00")}},
  };
  // All cases share one reader, so their order matters: "set states" leaves 2 and 15 behind, and
  // the rejected "states out of range" must not change them.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(reader.Feed(c.in), c.out);
  }
  EXPECT_EQ(reader.state1(), 2);
  EXPECT_EQ(reader.state2(), 15);

  // Type "S": six EOT, 32 + address, and the three inner EOT inside the check.
  const std::string inner = "\x04\x04\x04\x02i!015A\x03"s;
  // '!' is 32 + 1, the configured address, yet the reply carries 'A'; the check covers the three
  // inner EOTs but not the three leading ones.
  EXPECT_EQ(reader.Feed("\x04\x04\x04"s + inner + Xor(inner)), std::vector<std::string>{Answer('A', "0215")});
}

TEST(VireoSim, ContinuousReadAndSetAddress) {
  vireo_sim::ReaderConfig config;
  BenchReader reader(config);  // address 32 ("`"), 9600 baud
  EXPECT_EQ(reader.Feed(Frame('`', "54")), std::vector<std::string>{"\x06"});
  EXPECT_TRUE(reader.continuous());
  EXPECT_EQ(reader.ContinuousAnswer(), Answer('`', "00178563412000104E0"));
  // Only the second "D" ends continuous mode and is acknowledged.
  EXPECT_EQ(reader.Feed("D"), std::vector<std::string>{});
  EXPECT_EQ(reader.Feed("D"), std::vector<std::string>{"\x06"});
  EXPECT_FALSE(reader.continuous());

  // Address 7 at 19200 (index 3), taken on only after the answer has gone out.
  EXPECT_EQ(reader.Feed(Frame('`', "570703")), std::vector<std::string>{"\x06"});
  // The address stays 32 until ApplyPendingLine, so the ACK still goes out under the old settings.
  EXPECT_EQ(reader.address(), 32);
  EXPECT_TRUE(reader.ApplyPendingLine());
  EXPECT_EQ(reader.address(), 7);
  EXPECT_EQ(reader.baudRate(), 19200);
  // The address character is 64 + address: '`' is 32, 'G' is 7, 'A' is 1, so frames to '`' now get
  // no answer.
  EXPECT_EQ(reader.Feed(Frame('`', "5A")), std::vector<std::string>{});
  EXPECT_EQ(reader.Feed(Frame('G', "5A")), std::vector<std::string>{Answer('G', "0000")});
  EXPECT_EQ(reader.Feed(Frame('G', "570005")), std::vector<std::string>{"\x15"});  // no index 5
}
