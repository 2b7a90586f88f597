// Frames, parameters, the answer receiver and the answer check of the bench protocol.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bench/vireo_protocol.h"

using namespace vireo;
using namespace std::string_literals;

TEST(VireoFrame, AddressOneInventoryExample) {
  // The check is the XOR from STX through ETX; the three leading EOT bytes are outside it. For
  // address 1 and command 01 it comes to 0x29.
  const char check = static_cast<char>(0x02 ^ 'i' ^ 'A' ^ '0' ^ '1' ^ '0' ^ '1' ^ 0x03);
  const std::string expected = "\x04\x04\x04\x02iA0101\x03"s + check;
  EXPECT_EQ(Philips(1, 'P', "01", true), expected);
  EXPECT_EQ(static_cast<unsigned char>(check), 0x29);
  // Without the check character the frame simply ends at ETX.
  EXPECT_EQ(Philips(1, 'P', "01", false), "\x04\x04\x04\x02iA0101\x03"s);
}

// Type S frames carry six EOT bytes, with the last three inside the check. The address character
// becomes 32 + address, so address 1 gives '!'.
TEST(VireoFrame, TypeSAndExitContinuous) {
  // Six EOT in all, address character 32 + address, the three inner EOT inside the check.
  const std::string inner = "\x04\x04\x04\x02i!015A\x03"s;
  char x = 0;
  for (char c : inner) x ^= c;
  EXPECT_EQ(Philips(1, 'S', "5A", true), "\x04\x04\x04"s + inner + x);
  // DD passes through unframed whatever the address, the type or the check flag.
  EXPECT_EQ(Philips(5, 'P', "DD", true), "DD");
  EXPECT_EQ(Philips(5, 'S', "DD", false), "DD");
}

// The address character is '@' + address. The length field is the command's byte count (characters
// divided by two) as two hex digits, so 20 characters give 0A and 64 give 20.
TEST(VireoFrame, LengthFieldAndAddressCharacter) {
  struct Case {
    int address;
    std::string command;
    std::string length;
    char addressChar;
  } cases[] = {
      {0, "01", "01", '@'},
      {1, "2301", "02", 'A'},
      {2, "0123456789ABCDEF0123", "0A", 'B'},
      {32, std::string(64, '0'), "20", '`'},
      {1, std::string(512, '0'), "00", 'A'},  // 256 bytes: only the last two digits remain
  };
  for (const auto& c : cases) {
    const std::string frame = Philips(c.address, 'P', c.command, true);
    SCOPED_TRACE(c.command);
    // Frame size: three EOT, STX, 'i', the address character, two length digits, the command, ETX
    // and the check.
    ASSERT_EQ(frame.size(), 3 + 1 + 1 + 1 + 2 + c.command.size() + 1 + 1);
    EXPECT_EQ(frame[5], c.addressChar);
    EXPECT_EQ(frame.substr(6, 2), c.length);
    EXPECT_EQ(frame.substr(8, c.command.size()), c.command);
  }
}

TEST(VireoFrame, Hex2Dec2GiraWord) {
  EXPECT_EQ(Hex2(5), "05");
  EXPECT_EQ(Hex2(27), "1B");
  EXPECT_EQ(Hex2(0), "00");
  // Hex2 keeps only the low byte, in uppercase, so 0x1FF gives FF. Dec2 keeps the last two decimal
  // digits, so 123 gives 23.
  EXPECT_EQ(Hex2(0x1FF), "FF");
  EXPECT_EQ(Dec2(5), "05");
  EXPECT_EQ(Dec2(12), "12");
  EXPECT_EQ(Dec2(123), "23");
  EXPECT_EQ(GiraWord("E0040100"), "000104E0");
  EXPECT_EQ(GiraWord("E004010012345678"), "78563412000104E0");
  // GiraWord reverses character pairs taken from the start, so the odd leftover C moves to the
  // front.
  EXPECT_EQ(GiraWord("ABC"), "CAB");
  EXPECT_EQ(GiraWord(""), "");
}

// Parameters come as Hex2 or Dec2 by command. InventoryUnoStop(12) gives 12 and
// InventoryContinuoScaricoFinale(27) gives 1B. Identifiers are appended after GiraWord.
TEST(VireoFrame, CommandTextsOfEveryFunction) {
  const std::string uid = "E004010012345678";
  const std::string sent = "78563412000104E0";
  struct Case {
    std::string text;
    std::string expected;
  } cases[] = {
      {cmd::ContinuosReadMode(), "54"},
      {cmd::InventoryUnoStop(12), "7712"},
      {cmd::SetSeriale(32, 4), "573204"},
      {cmd::InventoryCollision(), "01"},
      {cmd::InventoryNOCollision(), "70"},
      {cmd::InventoryContinuoScaricoFinale(27), "731B"},
      {cmd::StopInventoryContinuoScaricoAzzera(), "74"},
      {cmd::InventoryContinuoScarico(), "75"},
      {cmd::StopInventoryContinuoAzzera(), "78"},
      {cmd::StopInventoryContinuo(), "79"},
      {cmd::InventoryContinuo(10), "760A"},
      {cmd::ReadBlockNoAddress(27, 15), "231B0F"},
      {cmd::ReadSigleBlockNoAddress(63), "203F"},
      {cmd::ReadBlockAddress(1, 2, uid), "330102" + sent},
      {cmd::ReadBSinglelockAddress(10, uid), "300A" + sent},
      {cmd::ReadBlockSelected(0, 3), "430003"},
      {cmd::ReadSingleBlockSelected(5), "4005"},
      {cmd::LetturaTimer(), "5E"},
      {cmd::WriteNoAddress(2, 1, "1122334455667788"), "2402011122334455667788"},
      {cmd::SetStati(3, 12), "5B0312"},
      {cmd::WriteAddress(2, 0, "11223344", uid), "34020011223344" + sent},
      {cmd::WriteSelected(16, 0, "AABBCCDD"), "441000AABBCCDD"},
      {cmd::WriteSingleNoAddress(63, "01020304"), "213F01020304"},
      {cmd::WriteSingleAddress(1, "01020304", uid), "310101020304" + sent},
      {cmd::WriteSingleSelected(0, "01020304"), "410001020304"},
      {cmd::ReadState(), "5A"},
      {cmd::Reset(), "7B"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, c.expected);
}

TEST(VireoAnswer, CheckAndAnswerData) {
  const std::string good = "\x02" "AB0102\x03"s;
  char x = 0;
  for (char c : good) x ^= c;
  // A framed answer passes only when its last byte equals the XOR of everything before it; a lone
  // ACK or NAK always passes.
  EXPECT_TRUE(ControllaRisposta(good + x));
  EXPECT_FALSE(ControllaRisposta(good + static_cast<char>(x ^ 1)));
  EXPECT_TRUE(ControllaRisposta("\x06"));
  EXPECT_TRUE(ControllaRisposta("\x15"));
  EXPECT_FALSE(ControllaRisposta("A"));
  EXPECT_FALSE(ControllaRisposta("\x02\x02"));  // two characters never pass
  EXPECT_FALSE(ControllaRisposta(""));

  // AnswerData drops STX and the two characters after it, plus ETX and the check. Six characters
  // leave one data character, and five leave nothing to take.
  EXPECT_EQ(AnswerData(good + x), "0102");
  EXPECT_FALSE(AnswerData("\x02" "AB\x03z"s).has_value());  // five characters: unchanged
  EXPECT_EQ(AnswerData("\x02" "AB1\x03z"s), "1");
}

namespace {
struct Received {
  // result, answer and the count of timer restarts the receiver asked for along the way.
  int result;
  std::string answer;
  int restarts;
};

// Feeds bytes until the receiver is done; times out at the end if it never is.
Received Receive(const std::string& bytes) {
  AnswerReceiver r;
  // The receiver is reset before any byte is fed.
  r.Reset();
  int restarts = 0;
  for (char c : bytes) {
    const auto step = r.Feed(c);
    // The receiver asks for a restart once per frame, when ETX arrives and only the check byte is
    // awaited, as the cut-before-etx and cut-before-the-check cases show.
    if (step == AnswerReceiver::Step::RestartTimer) ++restarts;
    if (step == AnswerReceiver::Step::Done) break;
  }
  // A stream that ends before Done is closed as a timeout.
  if (!r.done()) r.TimedOut();
  return {r.result(), r.answer(), restarts};
}

std::string Framed(const std::string& body) {
  std::string f = "\x02"s + body + "\x03";
  char x = 0;
  for (char c : f) x ^= c;
  return f + x;
}
}  // namespace

// Bytes before STX are skipped, and the answer never includes them. A bad check gives 2 with an
// empty answer, and any timeout gives 1.
TEST(VireoAnswer, ReceiverOverByteStreams) {
  const std::string frame = Framed("iA0102");
  std::string badCheck = frame;
  badCheck.back() = static_cast<char>(badCheck.back() ^ 0x40);
  struct Case {
    const char* name;
    std::string stream;
    int result;
    std::string answer;
    int restarts;
  } cases[] = {
      {"ack", "\x06", 0, "\x06", 0},
      {"nak", "\x15", 0, "\x15", 0},
      {"ack after noise", "xyz\x06", 0, "\x06", 0},
      {"frame", frame, 0, frame, 1},
      {"noise before stx", "\x04\x04garbage" + frame, 0, frame, 1},
      {"what follows is not taken", frame + "\x06", 0, frame, 1},
      {"bad check", badCheck, 2, "", 1},
      {"cut before etx", "\x02iA01", 1, "", 0},
      {"cut before the check", "\x02iA01\x03", 1, "", 1},
      {"two characters", "\x02\x03", 1, "", 1},
      {"nothing", "", 1, "", 0},
      {"noise only", "abc\x04", 1, "", 0},
      // An ACK inside a frame ends it; the text then has to pass the check as it stands.
      {"ack ends a frame", "\x02\x06", 2, "", 0},
      {"ack inside a frame with its xor", "\x02\x04\x06", 0, "\x02\x04\x06", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Received r = Receive(c.stream);
    EXPECT_EQ(r.result, c.result);
    EXPECT_EQ(r.answer, c.answer);
    EXPECT_EQ(r.restarts, c.restarts);
  }
}
