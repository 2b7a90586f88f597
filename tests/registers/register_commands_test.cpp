// Register commands against the simulated reader over a real pseudo-terminal.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/reader_session.h"
#include "registers/register_commands.h"
#include "sim/simulator.h"

namespace {

// Each case encodes the same three requests two ways. In ASCII the bytes go out as two-digit
// uppercase hex. In binary, a count byte precedes the raw bytes, so reading register 0Bh is 01h
// 0Bh and writing 43h to it is 02h 0Bh 43h.
TEST(RegisterCommandParameters, BothModes) {
  struct Case {
    bool ascii;
    std::string read, write, immediate;
  };
  const Case cases[] = {
      {true, "0B", "0B43", "0801"},
      {false, std::string("\x01\x0B", 2), std::string("\x02\x0B\x43", 3), std::string("\x02\x08\x01", 3)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadRegisterParameters(c.ascii, 0x0B), c.read);
    EXPECT_EQ(WriteRegisterParameters(c.ascii, 0x0B, 0x43), c.write);
    EXPECT_EQ(ImmediateParameters(c.ascii, 0x08, 0x01), c.immediate);
  }
  // The explicit length keeps the embedded zero bytes, which a plain literal would cut off; a zero
  // address and value must still give three bytes.
  EXPECT_EQ(WriteRegisterParameters(false, 0x00, 0x00), std::string("\x02\x00\x00", 3));
  // In ASCII mode only the last two hex digits count. Text that is not hex, or is empty, gives 0.
  EXPECT_EQ(RegisterValueFromAnswer(true, "3F"), 0x3F);
  EXPECT_EQ(RegisterValueFromAnswer(true, "123F"), 0x3F);  // low byte kept
  EXPECT_EQ(RegisterValueFromAnswer(true, "?"), 0x00);     // an error answer converts to garbage/0
  EXPECT_EQ(RegisterValueFromAnswer(true, ""), 0x00);
  // In binary mode the value is the byte after the first one. An answer of one byte or none gives
  // 0.
  EXPECT_EQ(RegisterValueFromAnswer(false, std::string("\x01\xA9", 2)), 0xA9);
  EXPECT_EQ(RegisterValueFromAnswer(false, std::string("\x00", 1)), 0x00);  // no data byte: 0, not a read past the end
  EXPECT_EQ(RegisterValueFromAnswer(false, ""), 0x00);
}

// Each command accepts a null device: reads give 0 or an empty RegisterValues, writes do nothing,
// and applying a section returns false.
TEST(RegisterCommands, NothingWithoutDevice) {
  EXPECT_EQ(ReadRegister(nullptr, true, 0x0A), 0);
  WriteRegister(nullptr, false, 0x0A, 1);
  SetFlagImmediately(nullptr, true, 1, 1);
  EXPECT_EQ(ReadAllRegisters(nullptr, true, 6), RegisterValues{});
  EXPECT_FALSE(ApplyRegisterSection(nullptr, true, 6, "[Register]\r\nProtocol_0 = 43\r\n"));
}

// Pairs a simulated family with the family number the session must report for it and the line
// settings the simulator uses.
struct Setup {
  sim::Family simFamily;
  int family;
  bool binary;
  int baudRate;
};

// The parameter name joins the family word with the protocol mode, e.g. a family word followed by
// "_binary"; each family appears once per suite, so names stay distinct.
std::string Describe(const testing::TestParamInfo<Setup>& info) {
  return sim::FamilyWord(info.param.simFamily) + (info.param.binary ? "_binary" : "_ascii");
}

// Fixture that starts a one-station simulator behind link "com9" in a per-process temporary
// directory. It opens a session with probing off, so the session uses the Setup's baud rate and
// protocol instead of searching for them.
class SimulatedReader : public testing::TestWithParam<Setup> {
 protected:
  void SetUp() override {
    // The process id keeps concurrent test processes from sharing a directory. COMPORT_DIR and
    // config.portDirectory name the same directory.
    dir_ = std::filesystem::temp_directory_path() / ("quillon-reg-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    ::setenv("COMPORT_DIR", dir_.c_str(), 1);
    SetProbeAnswerTimeout(40);
    sim::SimConfig config;
    config.family = GetParam().simFamily;
    config.binary = GetParam().binary;
    config.baudRate = GetParam().baudRate;
    config.stations = {0x01};
    config.linkName = "com9";
    config.portDirectory = dir_.string();
    simulator_ = std::make_unique<sim::Simulator>(config);
    ASSERT_TRUE(simulator_->Start());
    OpenRequest request;
    request.probe = false;
    request.manualBaudRate = GetParam().baudRate;
    request.manualProtocol = GetParam().binary ? 1 : 0;
    // Open must succeed and the session must identify the simulated reader as the Setup's family
    // number before any test body runs.
    ASSERT_EQ(session_.Open("com9", request), OpenResult::Opened);
    ASSERT_EQ(session_.ReaderFamily(), GetParam().family);
    SetPortTimeout(session_.Port(), 150);
  }
  // The session is closed before the simulator goes away, and the directory is removed last.
  void TearDown() override {
    session_.Close(0);
    simulator_.reset();
    std::filesystem::remove_all(dir_);
  }

  // Reads the simulator's stored byte directly, without the session. A station id of FFh is mapped
  // to 01h, the only configured station.
  uint8_t Eeprom(uint8_t address) const { return simulator_->Register(session_.StationId() == 0xFF ? 0x01 : session_.StationId(), address); }
  CReaderDevice* Device() const { return session_.Device(); }
  bool Ascii() const { return session_.AsciiMode(); }
  int Family() const { return GetParam().family; }

  std::filesystem::path dir_;
  std::unique_ptr<sim::Simulator> simulator_;
  ReaderSession session_;
};

// The expected set is built straight from simulator memory at every location the family lists. It
// must equal what ReadAllRegisters fetched through the device.
TEST_P(SimulatedReader, ReadsEveryRegisterOfTheFamily) {
  const RegisterValues values = ReadAllRegisters(Device(), Ascii(), Family());
  RegisterValues expected;
  for (const RegisterLocation& where : RegisterLocations(Family())) ValueAt(expected, where) = Eeprom(where.address);
  EXPECT_EQ(values, expected);
  // The simulated EEPROM starts at the factory defaults apart from the line settings.
  EXPECT_EQ(values.registers[1], FactoryDefaults(Family()).registers[1]);
  // The protocol-mode bit of Prot. 1 must match the mode the simulator was started in.
  EXPECT_EQ((values.protocol[0] & kProtocolModeBit) != 0, GetParam().binary);
}

// Checks both directions: the write must land in simulator memory, and a read through the device
// must return it.
TEST_P(SimulatedReader, WritesAndReadsBack) {
  const uint8_t address = RegisterAddress(Family(), 0, 1);  // "Baud Rate" is present everywhere
  WriteRegister(Device(), Ascii(), address, 0x03);
  EXPECT_EQ(Eeprom(address), 0x03);
  EXPECT_EQ(ReadRegister(Device(), Ascii(), address), 0x03);
  // A second register with a value of mostly set bits shows the read-back does not depend on the
  // first write.
  const uint8_t last = RegisterAddress(Family(), 0, 0);
  WriteRegister(Device(), Ascii(), last, 0xFE);
  EXPECT_EQ(ReadRegister(Device(), Ascii(), last), 0xFE);
}

// Families with immediate numbers; "Sorrel 0.14" does not know the commands, and the page never
// sends them there.
class ImmediateReader : public SimulatedReader {};

TEST_P(ImmediateReader, ImmediateCommandsGoOutAsOgAndOf) {
  // ASCII: letters and two hex bytes; binary: STX, station, length 4, letters, the two bytes,
  // XOR check of station to last byte, ETX.
  const auto expected = [this](const std::string& letters, uint8_t number, uint8_t value) {
    if (Ascii()) {
      char text[8];
      std::snprintf(text, sizeof text, "%02X%02X", number, value);
      return letters + text;
    }
    const uint8_t station = session_.StationId();
    const uint8_t check = static_cast<uint8_t>(station ^ 4 ^ letters[0] ^ letters[1] ^ number ^ value);
    return std::string{'\x02', static_cast<char>(station), '\x04', letters[0], letters[1], static_cast<char>(number),
                       static_cast<char>(value), static_cast<char>(check), '\x03'};
  };
  // Clearing first means find can only match bytes sent by the command that follows.
  simulator_->ClearReceived();
  SetRegisterImmediately(Device(), Ascii(), 0x09, 0x3E);
  EXPECT_NE(simulator_->ReceivedBytes().find(expected("og", 0x09, 0x3E)), std::string::npos);
  simulator_->ClearReceived();
  SetFlagImmediately(Device(), Ascii(), 0x08, 0x02);
  EXPECT_NE(simulator_->ReceivedBytes().find(expected("of", 0x08, 0x02)), std::string::npos)
      << simulator_->ReceivedBytes();

  // The reader takes the new value at once: reading the register back shows it.
  const uint8_t address = ImmediateRegisterAddress(Family(), 0x09);
  // Address 0 means the family has no register behind number 9, so no read-back is possible.
  if (address != 0) {
    EXPECT_EQ(ReadRegister(Device(), Ascii(), address), 0x3E);
  }
  ImmediateFlag flag;
  if (ImmediateFlagTarget(Family(), 0x08, flag)) {
    // Only the flag's field is compared: value 2 shifted into place and masked, leaving the
    // register's other bits free.
    EXPECT_EQ(ReadRegister(Device(), Ascii(), flag.address) & flag.mask, (0x02 << flag.shift) & flag.mask);
  }
}

// Sorrel014 runs only the plain register tests. ImmediateReader repeats the other three families
// without it.
INSTANTIATE_TEST_SUITE_P(Families, SimulatedReader,
                         testing::Values(Setup{sim::Family::Sorrel014, 1, false, 9600},
                                         Setup{sim::Family::Corvid1, 6, true, 57600},
                                         Setup{sim::Family::Gimlet2, 7, false, 115200},
                                         Setup{sim::Family::Tamsin1, 5, true, 115200}),
                         Describe);
INSTANTIATE_TEST_SUITE_P(Families, ImmediateReader,
                         testing::Values(Setup{sim::Family::Corvid1, 6, true, 57600},
                                         Setup{sim::Family::Gimlet2, 7, false, 115200},
                                         Setup{sim::Family::Tamsin1, 5, true, 115200}),
                         Describe);

// Batch configuration: the "[Register]" section is written with the Apply writes, and after the
// reset the reader is found at its new line settings.
TEST(RegisterApply, SectionReopensAtNewSettings) {
  // Opens with a default OpenRequest and expects the family 7 reader in ASCII mode. The later
  // reopen then shows a change of line settings and protocol.
  const auto dir = std::filesystem::temp_directory_path() / ("quillon-apply-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  ::setenv("COMPORT_DIR", dir.c_str(), 1);
  SetProbeAnswerTimeout(40);
  sim::SimConfig config;
  config.family = sim::Family::Gimlet2;
  config.linkName = "com8";
  config.portDirectory = dir.string();
  sim::Simulator simulator(config);
  ASSERT_TRUE(simulator.Start());
  ReaderSession session;
  ASSERT_EQ(session.Open("com8", OpenRequest{}), OpenResult::Opened);
  ASSERT_EQ(session.ReaderFamily(), 7);
  ASSERT_TRUE(session.AsciiMode());

  // Station 05h, baud code 3 (57600), binary protocol; a third-group key has no register to go to.
  const std::string text =
      "[Terminal]\r\nLoop = 0\r\n\r\n[Register]\r\nRegister_0_0 = 05\r\nRegister_0_1 = 03\r\n"
      "Protocol_0 = 43\r\nRegister_1_4 = 3E\r\nRegister_2_0 = 12\r\n\r\n";
  RegisterValues written;
  // written receives the full value set that was applied, including values read from the reader
  // for keys the section leaves out.
  ASSERT_TRUE(ApplyRegisterSection(session.Device(), session.AsciiMode(), 7, text, &written));
  EXPECT_EQ(written.registers[0][2], 0x0A);  // keys not in the section keep what the reader had
  // Register_1_4 lands at 1Dh and Protocol_0 at 0Bh, the addresses family 7 gives these keys.
  EXPECT_EQ(simulator.Register(0x01, 0x1D), 0x3E);
  EXPECT_EQ(simulator.Register(0x01, 0x0B), 0x43);
  // Text without a "[Register]" section applies nothing and returns false.
  EXPECT_FALSE(ApplyRegisterSection(session.Device(), session.AsciiMode(), 7, "[Terminal]\r\nLoop = 1\r\n"));

  session.Close(50);
  // The default request again has to find the reader, now at 57600 in binary mode with station
  // 05h, as the section set.
  ASSERT_EQ(session.Open("com8", OpenRequest{}), OpenResult::Opened);
  EXPECT_EQ(session.BaudRate(), 57600);
  EXPECT_FALSE(session.AsciiMode());
  EXPECT_EQ(session.StationId(), 0x05);
  EXPECT_EQ(ReadRegister(session.Device(), false, 0x1D), 0x3E);
  session.Close(0);
  std::filesystem::remove_all(dir);
}

}  // namespace
