// The simulator driven over its pseudo-terminal with plain POSIX calls, as a program would.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "sim/sim_noise.h"
#include "sim/simulator.h"

namespace fs = std::filesystem;
using sim::Family;
using sim::SimConfig;
using sim::Simulator;

namespace {

// How long a test waits for an answer that must come, and for silence that must stay.
constexpr int kAnswerMs = 1000;
constexpr int kQuietMs = 150;

speed_t SpeedConstant(int baud) {
  switch (baud) {
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 460800: return B460800;
    default: return B9600;
  }
}

// The program's end of the line.
class Port {
 public:
  explicit Port(const std::string& path, int baud = 9600) {
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd_ >= 0) SetSpeed(baud);
  }
  ~Port() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  void SetSpeed(int baud) {
    termios tio{};
    ::tcgetattr(fd_, &tio);
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    ::cfsetispeed(&tio, SpeedConstant(baud));
    ::cfsetospeed(&tio, SpeedConstant(baud));
    ::tcsetattr(fd_, TCSANOW, &tio);
  }

  void Write(const std::string& bytes) {
    ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Reads until `done` holds for what arrived, or `ms` pass.
  template <typename Done>
  std::string ReadUntil(Done done, int ms = kAnswerMs) {
    std::string got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done(got)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
      if (left <= 0) break;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char buf[256];
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }
  std::string ReadBytes(size_t count, int ms = kAnswerMs) {
    return ReadUntil([count](const std::string& s) { return s.size() >= count; }, ms);
  }
  // One ASCII line with its CR LF (or what arrived before the time ran out).
  std::string ReadLine(int ms = kAnswerMs) {
    return ReadUntil([](const std::string& s) { return s.size() >= 2 && s.compare(s.size() - 2, 2, "\r\n") == 0; }, ms);
  }
  // Everything that arrives within the quiet time (for checking that nothing comes).
  std::string ReadQuiet() { return ReadUntil([](const std::string&) { return false; }, kQuietMs); }
  // What is waiting now, without waiting for more.
  std::string Drain() {
    std::string got;
    char buf[256];
    ssize_t n;
    while ((n = ::read(fd_, buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
    return got;
  }

  // One binary answer frame: 02h 00h N data check 03h.
  std::string ReadFrame(int ms = kAnswerMs) {
    return ReadUntil([](const std::string& s) { return s.size() >= 3 && s.size() >= static_cast<size_t>(uint8_t(s[2])) + 5; }, ms);
  }

 private:
  int fd_ = -1;
};

std::string HostFrame(uint8_t address, const std::string& payload) {
  std::string f{'\x02', static_cast<char>(address), static_cast<char>(payload.size())};
  uint8_t check = address ^ static_cast<uint8_t>(payload.size());
  for (char c : payload) check ^= static_cast<uint8_t>(c);
  return f + payload + static_cast<char>(check) + '\x03';
}

std::string AnswerFrame(const std::string& data) {
  std::string f{'\x02', '\x00', static_cast<char>(data.size())};
  uint8_t check = static_cast<uint8_t>(data.size());
  for (char c : data) check ^= static_cast<uint8_t>(c);
  return f + data + static_cast<char>(check) + '\x03';
}

class SimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/quillon-sim-test-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    sims_.clear();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  SimConfig Config(Family family = Family::Gimlet2, bool binary = false) {
    SimConfig c;
    c.family = family;
    c.binary = binary;
    c.portDirectory = dir_;
    c.linkName = "";
    c.continuousReadIntervalMs = 20;
    return c;
  }

  Simulator& Start(const SimConfig& c) {
    sims_.push_back(std::make_unique<Simulator>(c));
    EXPECT_TRUE(sims_.back()->Start());
    return *sims_.back();
  }

  std::string dir_;
  std::vector<std::unique_ptr<Simulator>> sims_;
};

// ---- Identification ----

struct VersionCase {
  Family family;
  std::string ascii;   // everything answered to "v" in ASCII mode
  std::string binary;  // data of the binary answer to "v" ("" = no answer at all)
};

TEST_F(SimTest, VersionAnswerOfEveryFamilyInBothModes) {
  const std::vector<VersionCase> cases{
      {Family::Sorrel014, "?\r\n", ""},
      {Family::Sorrel015, "Sorrel 0.15e\r\n", "Sorrel 0.15e"},
      {Family::Sorrel1, "Sorrel 1.0\r\n", "Sorrel 1.0"},
      {Family::Corvid1, "Corvid 1.0\r\n", "Corvid 1.0"},
      {Family::Gimlet20, "Gimlet 2.0\r\n", "Gimlet 2.0"},
      {Family::Gimlet2, "Gimlet 2.x\r\n", "Gimlet 2.x"},
      {Family::Tamsin1, "Tamsin 1.0\r\n", "Tamsin 1.0"},
      {Family::Halyard0, "Halyard 0.9\n\r", "Halyard 0.9"},
      {Family::Halyard1, "Halyard 1.0\r\n", "Halyard 1.0"},
      {Family::Quern, "Quern 0.9v2\r\n", "Quern 0.9v2"},
      {Family::Bootloader, "Bootloader 1.2\r\n", "Bootloader 1.2"},
      {Family::Unknown, "", ""},
  };
  // All readers at once, so that the silence each must keep is waited for only once.
  std::vector<std::unique_ptr<Port>> ascii, binary;
  for (const auto& c : cases) {
    ascii.push_back(std::make_unique<Port>(Start(Config(c.family, false)).SlavePath()));
    binary.push_back(std::make_unique<Port>(Start(Config(c.family, true)).SlavePath()));
    ASSERT_TRUE(ascii.back()->ok() && binary.back()->ok());
    ascii.back()->Write("v");
    binary.back()->Write(HostFrame(0x01, "v"));
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(sim::FamilyWord(cases[i].family));
    EXPECT_EQ(ascii[i]->ReadBytes(cases[i].ascii.size()), cases[i].ascii);
    const std::string frame = cases[i].binary.empty() ? "" : AnswerFrame(cases[i].binary);
    EXPECT_EQ(binary[i]->ReadBytes(frame.size()), frame);
  }
  ::usleep(kQuietMs * 1000);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(sim::FamilyWord(cases[i].family));
    EXPECT_EQ(ascii[i]->Drain(), "");  // nothing more, and nothing at all from the silent ones
    EXPECT_EQ(binary[i]->Drain(), "");
  }
}

TEST_F(SimTest, ProbeCommandsAnswerTheWayTheProbeExpects) {
  Simulator& ascii = Start(Config(Family::Sorrel014, false));
  Port pa(ascii.SlavePath());
  pa.Write(std::string("pr\0", 3));
  EXPECT_EQ(pa.ReadLine(), "01\r\n");
  EXPECT_EQ(pa.ReadQuiet(), "");  // the NUL after the command is no command
  pa.Write("g");
  EXPECT_EQ(pa.ReadLine(), "01\r\n");

  Simulator& binary = Start(Config(Family::Gimlet2, true));
  Port pb(binary.SlavePath());
  pb.Write(std::string("\x02\xFF\x02pr\xFF\x03", 7));
  EXPECT_EQ(pb.ReadFrame(), AnswerFrame("\x01"));
  pb.Write(std::string("\x02\xFF\x01g\x99\x03", 6));
  EXPECT_EQ(pb.ReadFrame(), AnswerFrame("\x01"));
}

TEST_F(SimTest, EachModeIgnoresTheOtherModesTraffic) {
  Simulator& ascii = Start(Config(Family::Gimlet2, false));
  Port pa(ascii.SlavePath());
  pa.Write(std::string("\x02\xFF\x01g\x99\x03", 6));  // a binary probe: "g" inside must not count
  pa.Write(std::string("\x02\xFF\x02pr\xFF\x03", 7));
  EXPECT_EQ(pa.ReadQuiet(), "");
  pa.Write("v");
  EXPECT_EQ(pa.ReadLine(), "Gimlet 2.x\r\n");

  Simulator& binary = Start(Config(Family::Gimlet2, true));
  Port pb(binary.SlavePath());
  pb.Write(std::string("pr\0vg.", 6));
  EXPECT_EQ(pb.ReadQuiet(), "");
  pb.Write(HostFrame(0x01, "v"));
  EXPECT_EQ(pb.ReadFrame(), AnswerFrame("Gimlet 2.x"));
}

TEST_F(SimTest, OtherSpeedsArriveAsGarbageBothWays) {
  SimConfig c = Config(Family::Gimlet2, false);
  c.baudRate = 19200;
  Simulator& s = Start(c);
  Port p(s.SlavePath(), 9600);
  p.Write("v");
  // The reader does not hear "v"; what it makes of the noise is no version answer, and what it
  // sends back at its own speed reaches us garbled too.
  const std::string noise = p.ReadQuiet();
  EXPECT_EQ(noise.find("Gimlet"), std::string::npos);
  EXPECT_EQ(s.ReceivedBytes(), "");
  p.SetSpeed(19200);
  p.Write("v");
  EXPECT_EQ(p.ReadLine(), "Gimlet 2.x\r\n");
  EXPECT_EQ(s.ReceivedBytes(), "v");
}

TEST(SimNoise, ReceiverAtAnotherSpeedSamplesTheWaveform) {
  struct Case {
    std::string sent;
    int from, to;
    std::string got;
  };
  // Worked out by hand on the 8N1 waveform (start bit low, data LSB first, stop bit high):
  // "v" (76h) at 9600 seen by a 19200 receiver: two receiver bits per sent bit; the first
  // character samples 0,0,0,1,1,1,1,0 = 78h, the falling edge of data bit 7 starts a second
  // one that reads 0 and then the idle line: FEh.
  // The same at 19200 seen at 9600: the start check lands on data bit 0 (low), the samples on
  // data bits 2, 4, 6 and the stop bit, then idle: FFh.
  // FFh at 19200 is a low pulse of half a 9600 bit: no start bit, nothing arrives.
  // 00h at 9600 is low for nine bit times: a 19200 receiver reads 00h once and waits for the
  // line to go high again.
  const Case cases[] = {
      {"v", 9600, 19200, "\x78\xFE"},
      {"v", 19200, 9600, "\xFF"},
      {"\xFF", 19200, 9600, ""},
      {std::string(1, '\0'), 9600, 19200, std::string(1, '\0')},
      {"same", 38400, 38400, "same"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sim::ReceiveAtOtherSpeed(c.sent, c.from, c.to), c.got) << c.from << " -> " << c.to;
  }
}

TEST_F(SimTest, AsciiCommandsEndAtALineEndOrAPause) {
  Simulator& s = Start(Config(Family::Gimlet2, false));
  Port p(s.SlavePath());
  p.Write("rp0");  // a command left half-way is taken when the line goes quiet, and refused
  EXPECT_EQ(p.ReadLine(), "?\r\n");
  p.Write(".");
  EXPECT_EQ(p.ReadLine(), "?\r\n");
  p.Write("z");  // no command starts with z: refused at once
  EXPECT_EQ(p.ReadLine(), "?\r\n");
  p.Write("rp0A\rv");  // a CR ends a command
  EXPECT_EQ(p.ReadBytes(16), "01\r\nGimlet 2.x\r\n");
  p.Write("rp0Av");  // without one, the pause ends it: this is no register read
  EXPECT_EQ(p.ReadLine(), "?\r\n");
  EXPECT_EQ(p.ReadQuiet(), "");
}

TEST_F(SimTest, LongHaltAIsOneCommandEvenWhenItArrivesInPieces) {
  SimConfig c = Config(Family::Corvid1, false);
  c.commandGapMs = 300;  // the pieces below come well within it
  Simulator& s = Start(c);
  Port p(s.SlavePath());
  p.Write("t0002000F");
  p.Write("0063635000");
  // The halted card does not answer: one "N", and no "?" for a tail cut off as another command.
  EXPECT_EQ(p.ReadLine(), "N\r\n");
  p.Write("v\r");
  EXPECT_EQ(p.ReadLine(), "Corvid 1.0\r\n");
  EXPECT_EQ(s.ReceivedBytes(), "t0002000F0063635000v\r");
}

TEST_F(SimTest, HalyardZeroEndsLinesWithLfCrAndQuestionMarkWithoutLineEnd) {
  Simulator& s = Start(Config(Family::Halyard0, false));
  Port p(s.SlavePath());
  p.Write("s");  // no select on this family
  EXPECT_EQ(p.ReadBytes(1), "?");
  EXPECT_EQ(p.ReadQuiet(), "");
  p.Write("p");  // antenna off
  EXPECT_EQ(p.ReadBytes(3), "P\n\r");
}

TEST_F(SimTest, BootloaderKnowsOnlyResetAndVersion) {
  Simulator& s = Start(Config(Family::Bootloader, false));
  Port p(s.SlavePath());
  p.Write("x");
  EXPECT_EQ(p.ReadLine(), "Bootloader 1.2\r\n");
  p.Write("s");
  EXPECT_EQ(p.ReadLine(), "?\r\n");
  p.Write("pr");
  EXPECT_EQ(p.ReadBytes(6), "?\r\n?\r\n");
}

// ---- Binary addressing ----

TEST_F(SimTest, StationsOnOneLineAnswerOnlyTheirAddressAndAllAnswerBroadcast) {
  SimConfig c = Config(Family::Gimlet2, true);
  c.stations = {0x03, 0x07};
  Simulator& s = Start(c);
  Port p(s.SlavePath());
  p.Write(std::string("\x02\xFF\x01g\x99\x03", 6));
  EXPECT_EQ(p.ReadBytes(12), AnswerFrame("\x03") + AnswerFrame("\x07"));

  p.Write(HostFrame(0x07, "rp\x0A"));
  EXPECT_EQ(p.ReadFrame(), AnswerFrame("\x07"));
  EXPECT_EQ(p.ReadQuiet(), "");

  p.Write(HostFrame(0x05, "v"));  // nobody there
  std::string broken = HostFrame(0x03, "v");
  broken[4] ^= 0x01;  // wrong check
  p.Write(broken);
  EXPECT_EQ(p.ReadQuiet(), "");

  p.Write(HostFrame(0x03, "zz"));  // unknown command
  EXPECT_EQ(p.ReadFrame(), AnswerFrame("?"));
}

TEST_F(SimTest, BroadcastIsAnsweredInStationIdOrderWhateverTheOrderOnTheLine) {
  SimConfig c = Config(Family::Gimlet2, true);
  c.baudRate = 115200;
  c.stations = {0x0B, 0x03, 0x07};
  Simulator& s = Start(c);
  Port p(s.SlavePath(), 115200);
  p.Write(std::string("\x02\xFF\x01g\x99\x03", 6));
  EXPECT_EQ(p.ReadBytes(18), AnswerFrame("\x03") + AnswerFrame("\x07") + AnswerFrame("\x0B"));
  p.Write(HostFrame(0x0B, "g"));  // addressed: no slot to wait for, one answer
  EXPECT_EQ(p.ReadFrame(), AnswerFrame("\x0B"));
  EXPECT_EQ(p.ReadQuiet(), "");
}

TEST_F(SimTest, PrefixModePutsTheStationIdFirst) {
  SimConfig c = Config(Family::Corvid1, true);
  c.stations = {0x05};
  c.prefix = true;
  Simulator& s = Start(c);
  Port p(s.SlavePath());
  p.Write(std::string("\x02\xFF\x01g\x99\x03", 6));
  EXPECT_EQ(p.ReadFrame(), AnswerFrame("\x05\x05"));
  p.Write(std::string("\x02\xFF\x02pr\xFF\x03", 7));
  EXPECT_EQ(p.ReadFrame(), AnswerFrame("\x05\x01"));
  p.Write(HostFrame(0x05, "v"));
  EXPECT_EQ(p.ReadFrame(), AnswerFrame("\x05" "Corvid 1.0"));
}

// ---- Registers ----

TEST_F(SimTest, RegistersHoldSerialNumberAndFactoryValuesAndTakeWrites) {
  Simulator& s = Start(Config(Family::Sorrel015, false));
  Port p(s.SlavePath());
  std::string serial;
  for (int r = 0; r < 4; ++r) {
    p.Write("re0" + std::to_string(r));
    serial += p.ReadLine();
  }
  EXPECT_EQ(serial, "20\r\n26\r\n12\r\n01\r\n");
  p.Write("re07");  // "TMR low"
  EXPECT_EQ(p.ReadLine(), "FF\r\n");
  p.Write("we07A5");
  EXPECT_EQ(p.ReadLine(), "A5\r\n");
  EXPECT_EQ(s.Register(0x01, 0x07), 0xA5);
  s.SetRegister(0x01, 0x08, 0x3C);
  p.Write("re08");
  EXPECT_EQ(p.ReadLine(), "3C\r\n");
  p.Write("rp00");  // the letters of another family
  EXPECT_EQ(p.ReadLine().substr(0, 1), "?");

  Simulator& q = Start(Config(Family::Quern, true));
  Port pq(q.SlavePath());
  pq.Write(HostFrame(0x01, std::string("WP\x0F\x21", 4)));
  EXPECT_EQ(pq.ReadFrame(), AnswerFrame("\x21"));
  pq.Write(HostFrame(0x01, "rp\x0F"));
  EXPECT_EQ(pq.ReadFrame(), AnswerFrame("\x21"));
  pq.Write(HostFrame(0x01, std::string("rp\x04", 3)));  // fifth serial-number byte
  EXPECT_EQ(pq.ReadFrame(), AnswerFrame("\x5A"));
}

TEST_F(SimTest, FactoryValuesOfEveryFamily) {
  struct Case {
    Family family;
    std::string read;  // the family's read-register letters
    uint8_t address;
    std::string value;
  };
  // Values as the reader keeps them after a factory reset. The protocol register's bit 1 is
  // the protocol, cleared here because the readers run in ASCII mode.
  const Case cases[] = {
      {Family::Sorrel014, "re", 0x05, "01"}, {Family::Sorrel014, "re", 0x06, "00"},
      {Family::Sorrel015, "re", 0x08, "00"}, {Family::Sorrel1, "re", 0x07, "10"},
      {Family::Sorrel1, "re", 0x09, "FF"},   {Family::Quern, "rp", 0x0D, "FE"},
      {Family::Quern, "rp", 0x0E, "3F"},     {Family::Quern, "rp", 0x12, "01"},
      {Family::Gimlet20, "rp", 0x17, "05"},  {Family::Gimlet20, "rp", 0x0B, "41"},
      {Family::Gimlet2, "rp", 0x17, "10"},   {Family::Gimlet2, "rp", 0x1E, "EB"},
      {Family::Tamsin1, "rp", 0x15, "0A"},   {Family::Halyard1, "rp", 0x19, "5E"},
      {Family::Tamsin1, "rp", 0x1B, "A9"},   {Family::Corvid1, "rp", 0x1A, "20"},
      {Family::Corvid1, "rp", 0x1D, "05"},   {Family::Corvid1, "rp", 0x11, "03"},
  };
  for (const auto& c : cases) {
    Simulator& s = Start(Config(c.family, false));
    Port p(s.SlavePath());
    char address[3];
    std::snprintf(address, sizeof address, "%02X", c.address);
    p.Write(c.read + address + "\r");
    EXPECT_EQ(p.ReadLine(), c.value + "\r\n") << sim::FamilyWord(c.family) << " " << address;
  }
}

TEST_F(SimTest, ImmediateNumbersChangeTheirRegistersAndFlags) {
  Simulator& s = Start(Config(Family::Corvid1, false));
  Port p(s.SlavePath());
  p.Write("og0B33\r");  // 11: "Sel. Time ISO15693" at 1Ah
  EXPECT_EQ(p.ReadLine(), "33\r\n");
  EXPECT_EQ(s.Register(0x01, 0x1A), 0x33);
  p.Write("of0802\r");  // 8: the two-bit field in bits 4 and 5 of 13h
  EXPECT_EQ(p.ReadLine(), "02\r\n");
  EXPECT_EQ(s.Register(0x01, 0x13), 0x20);
  p.Write("of0C01\r");  // 12: bit 1 of 1Bh
  EXPECT_EQ(p.ReadLine(), "01\r\n");
  EXPECT_EQ(s.Register(0x01, 0x1B), 0x02);

  Simulator& g = Start(Config(Family::Gimlet20, false));
  Port pg(g.SlavePath());
  pg.Write("og0877\r");  // this family's "AFI" has no immediate number
  EXPECT_EQ(pg.ReadLine(), "77\r\n");
  EXPECT_EQ(g.Register(0x01, 0x16), 0x00);
  pg.Write("of0901\r");  // nor has its bit 6 of 13h
  pg.ReadLine();
  EXPECT_EQ(g.Register(0x01, 0x13), 0x00);
}

TEST_F(SimTest, ResetTakesOverStoredSpeedAndStationId) {
  Simulator& s = Start(Config(Family::Gimlet2, true));
  Port p(s.SlavePath());
  p.Write(HostFrame(0x01, std::string("wp\x0A\x09", 4)));
  EXPECT_EQ(p.ReadFrame(), AnswerFrame("\x09"));
  p.Write(HostFrame(0x01, std::string("wp\x0C\x01", 4)));  // 19200 baud
  EXPECT_EQ(p.ReadFrame(), AnswerFrame("\x01"));
  p.Write(HostFrame(0x01, "x"));
  EXPECT_EQ(p.ReadQuiet(), "");
  p.Write(HostFrame(0x09, "v"));
  EXPECT_EQ(p.ReadQuiet(), "");  // still 9600 on our side
  p.SetSpeed(19200);
  p.Write(HostFrame(0x01, "v"));
  p.Write(HostFrame(0x09, "v"));
  EXPECT_EQ(p.ReadFrame(), AnswerFrame("Gimlet 2.x"));
  EXPECT_EQ(p.ReadQuiet(), "");
}

// ---- Card ----

TEST_F(SimTest, CardSelectLoginReadAndWriteInAscii) {
  Simulator& s = Start(Config(Family::Gimlet2, false));
  Port p(s.SlavePath());
  p.Write("s");
  EXPECT_EQ(p.ReadLine(), "3A5C8101\r\n");
  p.Write("l01AAFFFFFFFFFFFF");
  EXPECT_EQ(p.ReadLine(), "L\r\n");
  p.Write("l01BBA0A1A2A3A4A5");
  EXPECT_EQ(p.ReadLine(), "X\r\n");
  p.Write("l01AA\r");  // the key stored in the reader
  EXPECT_EQ(p.ReadLine(), "L\r\n");
  p.Write("wb0500112233445566778899AABBCCDDEEFF");
  EXPECT_EQ(p.ReadLine(), "00112233445566778899AABBCCDDEEFF\r\n");
  p.Write("rb05");
  EXPECT_EQ(p.ReadLine(), "00112233445566778899AABBCCDDEEFF\r\n");
  EXPECT_EQ(s.CardBlock(0x01, 5)[15], 0xFF);
  p.Write("rb00");  // sector 0 is not open
  EXPECT_EQ(p.ReadLine(), "F\r\n");
  p.Write("l00AA\r");
  EXPECT_EQ(p.ReadLine(), "L\r\n");
  p.Write("rb00");
  EXPECT_EQ(p.ReadLine().substr(0, 10), "3A5C8101E6");  // UID and its check byte
  p.Write("rb40");
  EXPECT_EQ(p.ReadLine(), "F\r\n");

  s.SetCardPresent(0x01, false);
  p.Write("s");
  EXPECT_EQ(p.ReadLine(), "N\r\n");
  p.Write("rb05");
  EXPECT_EQ(p.ReadLine(), "N\r\n");
}

TEST_F(SimTest, UseCommandsOfEachFamilyAndTheirEffectOnTheTypeACard) {
  struct Case {
    Family family;
    std::string letters;
    std::string answer;  // "O" taken, "?" unknown to the family
    bool cardSeen;       // the type A card still answers a select
  };
  const Case cases[] = {
      {Family::Sorrel015, "oa", "O", true},  {Family::Sorrel015, "ob", "O", false},
      {Family::Sorrel015, "ot", "O", true},  {Family::Sorrel015, "os", "?", true},
      {Family::Sorrel1, "oa", "?", true},    {Family::Sorrel014, "ob", "?", true},
      {Family::Gimlet2, "os", "O", false},   {Family::Gimlet20, "ov", "?", true},
      {Family::Corvid1, "ov", "O", false},   {Family::Corvid1, "oe", "O", false},
      {Family::Corvid1, "oi", "O", false},   {Family::Corvid1, "od", "O", false},
      {Family::Quern, "om", "O", true},      {Family::Quern, "oz", "O", false},
      {Family::Quern, "oa", "O", true},      {Family::Quern, "ot", "O", false},
      {Family::Tamsin1, "oa", "?", true},    {Family::Halyard0, "ov", "?", true},
  };
  for (const auto& c : cases) {
    const std::string what = sim::FamilyWord(c.family) + " " + c.letters;
    Simulator& s = Start(Config(c.family, false));
    Port p(s.SlavePath());
    p.Write(c.letters + "\r");
    const std::string line = c.family == Family::Halyard0 ? p.ReadBytes(1) : p.ReadLine();
    EXPECT_EQ(line.substr(0, 1), c.answer) << what;
    if (c.family == Family::Halyard0) continue;  // no select there
    p.ReadQuiet();  // a family that knows neither letter answers each with its own "?"
    p.Write("s\r");
    EXPECT_EQ(p.ReadLine(), c.cardSeen ? "3A5C8101\r\n" : "N\r\n") << what;
  }
}

TEST_F(SimTest, MultiselectAndMultilist) {
  // Corvid: multilist is "m" CR; multiselect sends the UID and a CR.
  Simulator& s = Start(Config(Family::Corvid1, false));
  Port p(s.SlavePath());
  p.Write("m\r");
  EXPECT_EQ(p.ReadLine(), "3A5C8101\r\n");
  p.Write("m3A5C8101\r");
  EXPECT_EQ(p.ReadLine(), "3A5C8101\r\n");
  p.Write("m11223344\r");
  EXPECT_EQ(p.ReadLine(), "N\r\n");
  p.Write("m3A5C81\r");  // no UID length
  EXPECT_EQ(p.ReadLine(), "?\r\n");

  // Sorrel 0.15 sends multiselect without CR: the pause ends it.
  Simulator& o = Start(Config(Family::Sorrel015, false));
  Port po(o.SlavePath());
  po.Write("m3A5C8101");
  EXPECT_EQ(po.ReadLine(), "3A5C8101\r\n");
  o.SetCardPresent(0x01, false);
  po.Write("m\r");
  EXPECT_EQ(po.ReadLine(), "N\r\n");

  Simulator& b = Start(Config(Family::Gimlet2, true));
  Port pb(b.SlavePath());
  pb.Write(HostFrame(0x01, std::string("m\x3A\x5C\x81\x01\r", 6)));
  EXPECT_EQ(pb.ReadFrame(), AnswerFrame("\x3A\x5C\x81\x01"));
  pb.Write(HostFrame(0x01, "m\r"));
  EXPECT_EQ(pb.ReadFrame(), AnswerFrame("\x3A\x5C\x81\x01"));

  Simulator& t = Start(Config(Family::Tamsin1, false));
  Port pt(t.SlavePath());
  pt.Write("m\r");
  EXPECT_EQ(pt.ReadLine(), "?\r\n");
}

TEST_F(SimTest, MasterKeyIsTheKeyOfLoginsWithTheStoredKey) {
  Simulator& s = Start(Config(Family::Sorrel1, false));
  Port p(s.SlavePath());
  p.Write("s\r");
  p.ReadLine();
  p.Write("l02\r");  // stored key A of sector 2: the transport key, like the card's
  EXPECT_EQ(p.ReadLine(), "L\r\n");
  p.Write("wm02A0A1A2A3A4A5\r");
  EXPECT_EQ(p.ReadLine(), "02\r\n");  // the sector, never the key
  p.Write("l02\r");
  EXPECT_EQ(p.ReadLine(), "X\r\n");
  p.Write("l02BB\r");  // key B of the sector is still the transport key
  EXPECT_EQ(p.ReadLine(), "L\r\n");
  p.Write("wm02AAFFFFFFFFFFFF\r");
  EXPECT_EQ(p.ReadLine(), "02\r\n");
  p.Write("l02AA\r");
  EXPECT_EQ(p.ReadLine(), "L\r\n");
  p.Write("wm10FFFFFFFFFFFF\r");  // there is no sector 16
  EXPECT_EQ(p.ReadLine(), "F\r\n");

  for (Family family : {Family::Quern, Family::Tamsin1}) {
    Simulator& o = Start(Config(family, false));
    Port po(o.SlavePath());
    po.Write("wm02FFFFFFFFFFFF\r");
    // Refused: one "?" where "w" starts a command of the family, one per character elsewhere.
    const std::string refused = po.ReadLine() + po.ReadQuiet();
    EXPECT_EQ(refused.substr(0, 3), "?\r\n") << sim::FamilyWord(family);
    EXPECT_EQ(refused.find_first_not_of("?\r\n"), std::string::npos) << sim::FamilyWord(family);
  }
}

TEST_F(SimTest, CardReadAndWriteInBinaryWithSorrelLetters) {
  Simulator& s = Start(Config(Family::Sorrel014, true));
  Port p(s.SlavePath());
  p.Write(HostFrame(0x01, "s"));
  EXPECT_EQ(p.ReadFrame(), AnswerFrame("\x3A\x5C\x81\x01"));
  p.Write(HostFrame(0x01, std::string("l\x02\xAA\xFF\xFF\xFF\xFF\xFF\xFF", 9)));
  EXPECT_EQ(p.ReadFrame(), AnswerFrame("L"));
  std::string data;
  for (int i = 0; i < 16; ++i) data.push_back(static_cast<char>(0xF0 - i));
  p.Write(HostFrame(0x01, std::string("w\x08", 2) + data));
  EXPECT_EQ(p.ReadFrame(), AnswerFrame(data));
  p.Write(HostFrame(0x01, std::string("r\x08", 2)));
  EXPECT_EQ(p.ReadFrame(), AnswerFrame(data));
  // 76h is "v": the frame length decides it is a block number (out of range), not "rv".
  p.Write(HostFrame(0x01, std::string("r\x76", 2)));
  EXPECT_EQ(p.ReadFrame(), AnswerFrame("F"));
  p.Write(HostFrame(0x01, std::string("w\x08\x01", 3)));  // too short to be a block
  EXPECT_EQ(p.ReadQuiet(), "");  // this family keeps quiet about what it does not understand
}

TEST_F(SimTest, ValueBlocksKeepTheirFormatThroughWriteIncrementDecrementAndCopy) {
  Simulator& s = Start(Config(Family::Sorrel1, false));
  Port p(s.SlavePath());
  p.Write("s");
  EXPECT_EQ(p.ReadLine(), "3A5C8101\r\n");
  p.Write("rv05");  // no sector open
  EXPECT_EQ(p.ReadLine(), "F\r\n");
  p.Write("l01AA\r");
  EXPECT_EQ(p.ReadLine(), "L\r\n");
  p.Write("rv05");  // an empty block is no value block
  EXPECT_EQ(p.ReadLine(), "F\r\n");
  p.Write("wv0500000100");
  EXPECT_EQ(p.ReadLine(), "00000100\r\n");
  const std::vector<uint8_t> stored{0x00, 0x01, 0x00, 0x00, 0xFF, 0xFE, 0xFF, 0xFF,
                                    0x00, 0x01, 0x00, 0x00, 0x05, 0xFA, 0x05, 0xFA};
  EXPECT_EQ(s.CardBlock(0x01, 5), stored);
  p.Write("+0500000023");
  EXPECT_EQ(p.ReadLine(), "00000123\r\n");
  p.Write("-0500000200");
  EXPECT_EQ(p.ReadLine(), "FFFFFF23\r\n");  // negative balances are values too
  p.Write("=0506");
  EXPECT_EQ(p.ReadLine(), "FFFFFF23\r\n");
  p.Write("rv06");
  EXPECT_EQ(p.ReadLine(), "FFFFFF23\r\n");
  EXPECT_EQ(s.CardBlock(0x01, 6)[12], 0x06);  // the copy carries its own address
  p.Write("wv0700000001\r=0507\r");  // a sector trailer is no value block
  EXPECT_EQ(p.ReadBytes(6), "F\r\nF\r\n");
  p.Write("=0508");  // a value moves only within the open sector
  EXPECT_EQ(p.ReadLine(), "F\r\n");
  p.Write("l02AA\r");
  EXPECT_EQ(p.ReadLine(), "L\r\n");
  p.Write("wv087FFFFFFF\r+0800000001\r");
  EXPECT_EQ(p.ReadBytes(13), "7FFFFFFF\r\nF\r\n");  // overflow refused
}

TEST_F(SimTest, TransferDataTakesItsLengthFromTheCountByte) {
  Simulator& s = Start(Config(Family::Gimlet2, false));
  Port p(s.SlavePath());
  p.Write("t01E326\rv\r");  // REQA, then a version query straight after it
  EXPECT_EQ(p.ReadBytes(18), "0400\r\nGimlet 2.x\r\n");
  p.Write("t020393" "20");
  EXPECT_EQ(p.ReadLine(), "3A5C8101E6\r\n");  // UID and check byte
  p.Write("t030F0A0102");  // an APDU the card does not answer
  EXPECT_EQ(p.ReadLine(), "N\r\n");

  Simulator& b = Start(Config(Family::Corvid1, true));
  Port pb(b.SlavePath());
  pb.Write(HostFrame(0x01, std::string("t\x01\xE3\x26\x00", 5)));
  EXPECT_EQ(pb.ReadFrame(), AnswerFrame(std::string("\x04\x00", 2)));
}

TEST_F(SimTest, ContinuousReadRepeatsTheCardNumberUntilStopped) {
  Simulator& s = Start(Config(Family::Tamsin1, false));
  Port p(s.SlavePath());
  p.Write("c");
  const std::string three = "3A5C8101\r\n3A5C8101\r\n3A5C8101\r\n";
  EXPECT_EQ(p.ReadBytes(three.size()), three);
  EXPECT_TRUE(s.ContinuousReading(0x01));
  p.Write(".");
  // Card numbers already on their way may still arrive before the "?" of the stop.
  const std::string tail = p.ReadUntil([](const std::string& got) { return got.find("?\r\n") != std::string::npos; });
  EXPECT_NE(tail.find("?\r\n"), std::string::npos);
  EXPECT_FALSE(s.ContinuousReading(0x01));
  EXPECT_EQ(p.ReadQuiet(), "");

  SimConfig c = Config(Family::Corvid1, true);
  c.stations = {0x02};
  Simulator& b = Start(c);
  Port pb(b.SlavePath());
  pb.Write(HostFrame(0x02, "c"));
  const std::string frame = AnswerFrame("\x3A\x5C\x81\x02");
  EXPECT_EQ(pb.ReadBytes(frame.size() * 2), frame + frame);
  pb.Write(HostFrame(0x02, "."));
  pb.ReadUntil([](const std::string& got) { return got.find(AnswerFrame("?")) != std::string::npos; });
  EXPECT_FALSE(b.ContinuousReading(0x02));
}

// ---- Firmware update ----

TEST_F(SimTest, FirmwareStartsItsBootloaderWhichTakesFramesAndReturns) {
  SimConfig c = Config(Family::Gimlet2, true);
  c.stations = {0x04};
  c.firmwareFrames = 3;
  Simulator& s = Start(c);
  Port p(s.SlavePath());
  p.Write(HostFrame(0x04, std::string("%\x03", 2)));  // can you update?
  EXPECT_EQ(p.ReadFrame(), AnswerFrame("?"));
  EXPECT_EQ(p.ReadQuiet(), "");  // exactly one "?": yes
  p.Write(HostFrame(0x04, std::string("%\x02\x3C\x5A\x96\xE2", 6)));
  EXPECT_EQ(p.ReadFrame(), AnswerFrame("X"));
  p.Write(HostFrame(0x04, std::string("%\x02\x3C\x5A\x96\xE1", 6)));
  EXPECT_EQ(p.ReadFrame(), AnswerFrame("BL"));
  EXPECT_EQ(s.CurrentFamily(0x04), Family::Bootloader);

  p.Write(HostFrame(0x01, "v"));  // the bootloader answers whatever station is asked
  EXPECT_EQ(p.ReadFrame(), AnswerFrame("Bootloader 1.2"));
  const std::string chunk(249, '\x76');  // starts like "v" but is data
  std::string answers;
  for (int i = 0; i < 3; ++i) {
    p.Write(HostFrame(0x04, chunk));
    answers += p.ReadFrame();
  }
  EXPECT_EQ(answers, AnswerFrame("W") + AnswerFrame("W") + AnswerFrame("R"));
  EXPECT_EQ(s.FirmwareFramesReceived(0x04), 3);
  p.Write(HostFrame(0x04, "v"));
  EXPECT_EQ(p.ReadFrame(), AnswerFrame("Gimlet 2.x"));
}

TEST_F(SimTest, UpdateSupportShowsAsASingleQuestionMarkInAscii) {
  Simulator& s = Start(Config(Family::Corvid1, false));
  Port p(s.SlavePath());
  p.Write("%03");
  EXPECT_EQ(p.ReadLine(), "?\r\n");
  EXPECT_EQ(p.ReadQuiet(), "");
  p.Write("%023C5A96E1");
  EXPECT_EQ(p.ReadLine(), "BL\r\n");
  p.Write("pr");  // the bootloader does not know it
  EXPECT_EQ(p.ReadBytes(6), "?\r\n?\r\n");

  SimConfig c = Config(Family::Corvid1, false);
  c.firmwareUpdate = false;
  Simulator& old = Start(c);
  Port po(old.SlavePath());
  po.Write("%03");
  EXPECT_EQ(po.ReadBytes(9), "?\r\n?\r\n?\r\n");
}

// ---- Line ----

TEST_F(SimTest, LinkIsCreatedReplacedAndRemoved) {
  SimConfig c = Config();
  c.linkName = "com7";
  c.portDirectory = dir_ + "/sub/ports";  // created on demand
  const std::string link = c.portDirectory + "/com7";
  fs::create_directories(c.portDirectory);
  fs::create_symlink("/dev/pts/nowhere", link);  // left behind by a killed simulator
  {
    Simulator s(c);
    ASSERT_TRUE(s.Start());
    EXPECT_EQ(s.LinkPath(), link);
    EXPECT_EQ(fs::read_symlink(link), fs::path(s.SlavePath()));
    Port p(link);
    ASSERT_TRUE(p.ok());
    p.Write("v");
    EXPECT_EQ(p.ReadLine(), "Gimlet 2.x\r\n");
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));

  std::ofstream(link) << "not a link";
  Simulator refused(c);
  EXPECT_FALSE(refused.Start());
  EXPECT_TRUE(fs::is_regular_file(link));
}

TEST_F(SimTest, PortCanBeClosedAndReopenedAndVanishHangsUp) {
  SimConfig c = Config();
  c.linkName = "com2";
  Simulator& s = Start(c);
  {
    Port first(s.SlavePath());
    first.Write("g");
    EXPECT_EQ(first.ReadLine(), "01\r\n");
  }
  Port p(s.SlavePath());
  p.Write("v");
  EXPECT_EQ(p.ReadLine(), "Gimlet 2.x\r\n");

  s.Vanish();
  pollfd pf{p.fd(), POLLIN, 0};
  ASSERT_EQ(::poll(&pf, 1, kAnswerMs), 1);
  EXPECT_TRUE(pf.revents & (POLLHUP | POLLERR));
  char byte;
  EXPECT_LE(::read(p.fd(), &byte, 1), 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ + "/com2")));

  ASSERT_TRUE(s.Start());  // plugged in again, under the same name
  Port again(dir_ + "/com2");
  ASSERT_TRUE(again.ok());
  again.Write("v");
  EXPECT_EQ(again.ReadLine(), "Gimlet 2.x\r\n");
}

TEST_F(SimTest, InjectedBytesAndLogOfReceivedBytes) {
  SimConfig c = Config();
  c.logFile = dir_ + "/rx.log";
  Simulator& s = Start(c);
  Port p(s.SlavePath());
  s.InjectBytes("HELLO\r\n");
  EXPECT_EQ(p.ReadLine(), "HELLO\r\n");
  p.Write("g");
  EXPECT_EQ(p.ReadLine(), "01\r\n");
  s.Stop();
  std::ifstream in(c.logFile);
  std::string line;
  std::getline(in, line);
  EXPECT_NE(line.find(" RX 67  |g|"), std::string::npos) << line;
}

// ---- The writer waits for a slow receiver ----

SimConfig StreamConfig(SimConfig c) {
  c.baudRate = 460800;
  c.stream = true;
  return c;
}

// Waits until the line is full (the stream stops growing) while the program reads nothing;
// returns the lines sent.
uint64_t WaitUntilLineIsFull(const Simulator& s) {
  uint64_t last = 0, now = 1;
  for (int i = 0; i < 100 && (now != last || now == 0); ++i) {
    last = now;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    now = s.StreamLinesSent();
  }
  return now;
}

// Checks the stream lines in what arrived: numbered from 0, none missing. Other lines (card
// numbers, answers) are passed over. Returns the stream lines seen.
long CheckStreamLines(const std::string& got, const std::vector<std::string>& others = {}) {
  long expected = 0;
  size_t at = 0;
  for (size_t end; (end = got.find("\r\n", at)) != std::string::npos; at = end + 2) {
    const std::string line = got.substr(at, end - at);
    if (std::find(others.begin(), others.end(), line) != others.end()) continue;
    char name[24];
    std::snprintf(name, sizeof name, "%08lX", expected);
    EXPECT_EQ(line, name);
    if (line != name) return expected;
    ++expected;
  }
  return expected;
}

// Everything the program can read until the line has been quiet for a while.
std::string ReadAll(Port& p) {
  std::string got, more;
  while (!(more = p.ReadQuiet()).empty()) got += more;
  return got;
}

TEST_F(SimTest, SlowReaderGetsEveryStreamLineInOrder) {
  Simulator& s = Start(StreamConfig(Config()));
  Port p(s.SlavePath(), 460800);
  ASSERT_TRUE(p.ok());
  // About half the line rate, well past what the line holds, and one long stall on the way, so
  // the writer has to wait.
  std::string got;
  bool stalled = false;
  while (got.size() < 40000) {
    std::this_thread::sleep_for(std::chrono::milliseconds(stalled || got.size() < 10000 ? 10 : 1000));
    stalled = stalled || got.size() >= 10000;
    char buf[256];
    const ssize_t n = ::read(p.fd(), buf, sizeof buf);
    if (n > 0) got.append(buf, static_cast<size_t>(n));
  }
  got.resize(got.rfind("\r\n") + 2);
  EXPECT_EQ(CheckStreamLines(got), static_cast<long>(got.size() / 10));
}

TEST_F(SimTest, BlockedWriterStillHearsCommandsAndStops) {
  Simulator& s = Start(StreamConfig(Config(Family::Tamsin1)));
  Port p(s.SlavePath(), 460800);
  ASSERT_TRUE(p.ok());
  p.Write("c");
  ASSERT_GT(WaitUntilLineIsFull(s), 0u);
  ASSERT_TRUE(s.ContinuousReading(0x01));
  // The program has read nothing, so the writer is waiting; the stop must get through.
  p.Write(".");
  bool stillOn = true;
  for (int i = 0; i < 100 && stillOn; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stillOn = s.ContinuousReading(0x01);
  }
  EXPECT_FALSE(stillOn);
  EXPECT_EQ(s.ReceivedBytes(), "c.");
  s.SetStreaming(false);
  const std::string got = ReadAll(p);
  EXPECT_NE(got.find("?\r\n"), std::string::npos);
  EXPECT_GT(CheckStreamLines(got, {"3A5C8101", "?"}), 0);  // and nothing dropped meanwhile
  s.Stop();
}

TEST_F(SimTest, WriterDropsWhatNobodyReadsOnceTheProgramCloses) {
  Simulator& s = Start(StreamConfig(Config()));
  {
    Port p(s.SlavePath(), 460800);
    ASSERT_TRUE(p.ok());
    ASSERT_GT(WaitUntilLineIsFull(s), 0u);
  }
  s.SetStreaming(false);
  // The writer looks for the program every few tens of milliseconds while it waits.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  Port again(s.SlavePath(), 460800);
  const std::string left = again.ReadQuiet();
  EXPECT_TRUE(left.empty()) << left.size() << " bytes left over from the line nobody listened to";
  again.Write("v");
  EXPECT_EQ(again.ReadLine(), "Gimlet 2.x\r\n");
}

}  // namespace
