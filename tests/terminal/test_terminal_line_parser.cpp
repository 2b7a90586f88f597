// Typed terminal lines: command, data and remark; reset and remark-only lines.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/reader_buffer.h"
#include "link/reader_link.h"
#include "terminal/terminal_line_parser.h"

#include "link_test_support.h"

namespace {

using link_test::Bytes;

using link_test::DeviceOnPort;

// Each case gives the typed line, whether the reader speaks ASCII, whether remarks are hidden, and
// the command, data, remark and remark flag ParseTerminalLine must return.
struct LineCase {
  const char* line;
  bool ascii;
  bool hide;
  std::string command, data, remark;
  bool hasRemark;
};

// Two readers are set up, one per protocol, so each case can pick its device by its ascii flag.
TEST(TerminalLineParser, CommandDataAndRemark) {
  DeviceOnPort ascii(std::make_unique<CDeviceGimlet2>(), ProtocolAscii);
  DeviceOnPort binary(std::make_unique<CDeviceGimlet2>(), ProtocolBinary);
  const LineCase cases[] = {
      {"read block:01 (read first block)", true, false, "read block", "01", "(read first block)", true},
      {"s", true, false, "s", "", "", false},
      {"write register:0C 20", true, false, "write register", "0C 20", "", false},
      {"write register:0C 20 (two bytes)", true, false, "write register", "0C 20", "(two bytes)", true},
      {"led red", true, false, "led red", "", "", false},
      {"led green (first)", true, false, "led green", "", "(first)", true},
      {" select", true, false, "select", "", "", false},
      {"r b 01", true, false, "rb01", "", "", false},
      {"read block: 01", true, false, "read block", " 01", "", false},
      {"(hidden) x", true, true, "x", "", "", true},
      {"t:31<cR>32<CR>", true, false, "t", "31\r32\r", "", false},
      {"a:b:c", true, false, "a", "b:c", "", false},
      {"x) y (z", true, false, "xyz", "", "", true},
      {"read block:0A", false, false, "read block", Bytes({1, 0x0A}), "", false},
      {"transfer data:31<CR>", false, false, "transfer data", Bytes({2, 0x31, 0x0D}), "", false},
      {"read register:0", false, false, "read register", Bytes({0}), "", false},
  };
  // The binary cases expect data that starts with a count of the bytes that follow, as Bytes({2,
  // 0x31, 0x0D}) shows for "31<CR>".
  for (const LineCase& c : cases) {
    const CReaderDevice* device = c.ascii ? ascii.device.get() : binary.device.get();
    // The same hide flag goes in as the case states, so "(hidden) x" must still report a remark
    // but leave it empty.
    const ParsedTerminalLine p = ParseTerminalLine(c.line, device, c.ascii, c.hide);
    // Streaming the line into each check puts the failing input in the message.
    EXPECT_EQ(p.command, c.command) << c.line;
    EXPECT_EQ(p.data, c.data) << c.line;
    EXPECT_EQ(p.remark, c.remark) << c.line;
    EXPECT_EQ(p.hasRemark, c.hasRemark) << c.line;
  }
  // Lines that send nothing: a reset (the terminal reopens the reader) or only a remark.
  EXPECT_TRUE(IsResetLine("X", "", true));
  EXPECT_TRUE(IsResetLine("Reset", std::string(1, '\0'), false));  // binary count 0
  // Any data makes "reset" an ordinary command, whether ASCII "00" or a binary count of 1 followed
  // by a zero byte.
  EXPECT_FALSE(IsResetLine("reset", "00", true));
  EXPECT_FALSE(IsResetLine("reset", std::string("\x01\x00", 2), false));
  // A name that is not a reset name is never a reset line, even with no data.
  EXPECT_FALSE(IsResetLine("xx", "", true));
  // A binary count of zero with no command is an empty line; an ASCII blank is data and is not.
  EXPECT_TRUE(IsEmptyLine("", std::string(1, '\0'), false));
  EXPECT_FALSE(IsEmptyLine("", " ", true));

  // Without a reader every command is raw: blanks go.
  EXPECT_EQ(ParseTerminalLine("read block:01", nullptr, true, false).command, "readblock");
}

}  // namespace
