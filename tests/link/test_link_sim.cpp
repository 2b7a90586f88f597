// The link and the reader session against the simulated readers, over a real pseudo-terminal:
// probing, station scan, identification, address prefix, fallbacks and baud settings.
#include <gtest/gtest.h>

#include <memory>

#include "app/reader_session.h"
#include "common/reader_buffer.h"
#include "link/reader_link.h"
#include "pty_line.h"
#include "sim/simulator.h"

namespace {

// Fixture for the simulator tests: each case starts a simulator that serves the port "com1", and
// the code under test then opens that same name.
class LinkSim : public ::testing::Test {
 protected:
  // Gives each test its own port directory and turns the high-resolution timer back on. It also
  // sets the default time-out to 80, which ports opened later take up.
  void SetUp() override {
    PtyLine::PrivatePortDirectory();
    SetHighResolutionTimerAvailable(true);
    SetPortTimeout(nullptr, 80);
  }
  // Overwrites any link name in the config with "com1", then replaces the simulator. The new
  // simulator is built before the old one is destroyed. A failed start is only an EXPECT, so the
  // test goes on and fails at the open that follows.
  sim::Simulator& Start(sim::SimConfig config) {
    config.linkName = "com1";
    simulator = std::make_unique<sim::Simulator>(config);
    EXPECT_TRUE(simulator->Start());
    return *simulator;
  }
  // Builds a config with only family, protocol and baud rate set; every other field keeps its
  // default.
  static sim::SimConfig Reader(sim::Family family, bool binary, int baudRate) {
    sim::SimConfig config;
    config.family = family;
    config.binary = binary;
    config.baudRate = baudRate;
    return config;
  }
  // Lives until the next Start or the end of the test, so a port opened on it must be closed or
  // reset before Start is called again.
  std::unique_ptr<sim::Simulator> simulator;
};

// One row per reader family and protocol, with what the session should report once it has opened
// that reader.
struct FamilyCase {
  sim::Family family;
  bool binary;
  const char* className;
  const char* version;  // nullptr: the simulator's own version text
  int readerFamily;
  bool serialNumber;    // false: "N/A"
};

// Each row goes through a full session open: probe, station scan and identification.
TEST_F(LinkSim, EveryFamilyIsIdentifiedInBothProtocols) {
  using F = sim::Family;
  const FamilyCase cases[] = {
      {F::Sorrel014, false, "CDeviceSorrel014", "Sorrel 0.14e/f", FamilySorrel014, true},
      {F::Sorrel014, true, "CDeviceSorrel014", "Sorrel 0.14e/f", FamilySorrel014, true},
      {F::Sorrel015, false, "CDeviceSorrel015", nullptr, FamilySorrel015, true},
      {F::Sorrel015, true, "CDeviceSorrel015", nullptr, FamilySorrel015, true},
      {F::Sorrel1, false, "CDeviceSorrel1", nullptr, FamilySorrel1, true},
      {F::Sorrel1, true, "CDeviceSorrel1", nullptr, FamilySorrel1, true},
      {F::Corvid1, false, "CDeviceCorvid1", nullptr, FamilyCorvid1, true},
      {F::Corvid1, true, "CDeviceCorvid1", nullptr, FamilyCorvid1, true},
      {F::Gimlet20, false, "CDeviceGimlet2", nullptr, FamilyGimlet20, true},
      {F::Gimlet20, true, "CDeviceGimlet2", nullptr, FamilyGimlet20, true},
      {F::Gimlet2, false, "CDeviceGimlet2", nullptr, FamilyGimlet2, true},
      {F::Gimlet2, true, "CDeviceGimlet2", nullptr, FamilyGimlet2, true},
      {F::Tamsin1, false, "CDeviceTamsinHalyard1", nullptr, FamilyTamsinHalyard1, true},
      {F::Tamsin1, true, "CDeviceTamsinHalyard1", nullptr, FamilyTamsinHalyard1, true},
      {F::Halyard1, false, "CDeviceTamsinHalyard1", nullptr, FamilyTamsinHalyard1, true},
      {F::Halyard1, true, "CDeviceTamsinHalyard1", nullptr, FamilyTamsinHalyard1, true},
      {F::Quern, false, "CDeviceQuern", nullptr, FamilyQuern, true},
      {F::Quern, true, "CDeviceQuern", nullptr, FamilyQuern, true},
      {F::Bootloader, false, "CDeviceBootloader", nullptr, FamilyOther, false},
      {F::Bootloader, true, "CDeviceBootloader", nullptr, FamilyOther, false},
      {F::Halyard0, false, "CDeviceHalyard0", nullptr, FamilyOther, false},
  };
  // The simulator is restarted for every row, so no state carries over from the row before.
  for (const FamilyCase& c : cases) {
    sim::SimConfig config;
    config.family = c.family;
    config.binary = c.binary;
    // A bootloader knows no station IDs: the scan gives 01h and the reader must answer to it.
    const uint8_t station = c.family == F::Bootloader ? 0x01 : 0x05;
    config.stations = {station};
    sim::Simulator& s = Start(config);
    ReaderSession session;
    const std::string what = sim::FamilyWord(c.family) + (c.binary ? " binary" : " ascii");
    ASSERT_EQ(session.Open("com1", OpenRequest{}), OpenResult::Opened) << what;
    EXPECT_STREQ(session.Device()->ClassName(), c.className) << what;
    EXPECT_EQ(session.VersionText(), c.version ? c.version : sim::FamilyVersionText(c.family)) << what;
    EXPECT_EQ(session.ReaderFamily(), c.readerFamily) << what;
    EXPECT_EQ(session.AsciiMode(), !c.binary) << what;
    // Only a binary link keeps the scanned station ID; an ASCII session reports FFh.
    EXPECT_EQ(session.StationId(), c.binary ? station : 0xFF) << what;
    if (c.serialNumber) {
      // The Sorrel 0.14, 0.15 and 1 families give 8-digit serial texts; every other family with a
      // serial gives 10.
      const size_t digits = c.className == std::string("CDeviceSorrel014") || c.readerFamily == FamilySorrel015 ||
                                    c.readerFamily == FamilySorrel1
                                ? 8u
                                : 10u;
      EXPECT_EQ(session.SerialText().size(), digits) << what << " " << session.SerialText();
    } else {
      EXPECT_EQ(session.SerialText(), "N/A") << what;
    }
    EXPECT_EQ(session.IsBootloader(), c.family == F::Bootloader) << what;
    // Closing here frees "com1" before the next row's Start.
    session.Close(0);
    (void)s;
  }
}

// Probing with only default port settings must find each reader's rate and protocol, within the
// limits the flags set.
TEST_F(LinkSim, ProbeFindsTheRateAndProtocol) {
  struct ProbeCase {
    int baud;
    bool binary;
    unsigned flags;
    bool found;
  };
  const ProbeCase cases[] = {
      {115200, true, kProbeStationId, true},
      {460800, false, kProbeStationId, true},
      {57600, true, kProbeUserPort | kProbeFirstFour, true},
      {19200, true, kProbeUserPort | kProbeFirstFour, false},  // bit 2: only the first four rates
      {19200, false, kProbeUserPort, true},
      // The last rate of the probe: the reader first hears six rates of garbage.
      {230400, true, kProbeStationId, true},
      {230400, false, kProbeUserPort, true},
  };
  for (const ProbeCase& c : cases) {
    sim::SimConfig config = Reader(sim::Family::Gimlet2, c.binary, c.baud);
    Start(config);
    ReaderPortPtr port = OpenReaderPort("com1", PortSettings{}, c.flags);
    // A row marked not found must leave no port at all, not a port set up wrongly.
    ASSERT_EQ(port != nullptr, c.found) << c.baud;
    if (!port) continue;
    EXPECT_EQ(port->baudRate, c.baud);
    EXPECT_EQ(port->protocolMode, c.binary ? ProtocolBinary : ProtocolAscii);
    // These readers send no address prefix, so the probe must not switch one on.
    EXPECT_EQ(port->addressPrefix, 0);
  }
}

// A reader that answers the ASCII probe is taken as ASCII at once.
TEST_F(LinkSim, AsciiProbeAcceptsWithoutTryingBinary) {
  sim::SimConfig config;
  config.binary = false;
  sim::Simulator& s = Start(config);
  ReaderPortPtr port = OpenReaderPort("com1", PortSettings{}, kProbeStationId);
  ASSERT_TRUE(port);
  EXPECT_EQ(port->protocolMode, ProtocolAscii);
  // 02h is the binary frame's STX. Its absence from everything the simulator heard shows that no
  // binary frame was sent.
  EXPECT_EQ(s.ReceivedBytes().find('\x02'), std::string::npos);  // no binary frame went out
}

// The stations are configured out of order on purpose, to show that the scan returns them sorted.
TEST_F(LinkSim, StationScanAndAddressing) {
  sim::SimConfig config = Reader(sim::Family::Gimlet2, true, 115200);
  config.stations = {0x0B, 0x03, 0x07};  // they answer a broadcast in the slots of their IDs
  sim::Simulator& s = Start(config);

  ReaderSession session;
  std::vector<uint8_t> offered;
  // Records the list the session offers and picks its second entry. With the sorted list 03h, 07h,
  // 0Bh, that is 07h.
  auto chooser = [&](const std::vector<uint8_t>& ids) {
    offered = ids;
    return ids[1];
  };
  ASSERT_EQ(session.Open("com1", OpenRequest{}, chooser), OpenResult::Opened);
  EXPECT_EQ(offered, (std::vector<uint8_t>{0x03, 0x07, 0x0B}));
  EXPECT_EQ(session.StationId(), 0x07);
  // Clears what the simulator has heard, so only the next command's frame is compared.
  s.ClearReceived();
  std::string answer;
  ExecuteCommand(MakeCounted(std::string("\x0C", 1)), "read register", session.Device(), answer);
  EXPECT_EQ(CountedData(answer).size(), 1u);
  // The frame is STX, station 07h, length 3 (the letters "rp" count toward it), data 0Ch, a check
  // that XORs address, length and all payload bytes, and ETX.
  EXPECT_EQ(s.ReceivedBytes(), std::string("\x02\x07\x03rp\x0C", 6) + static_cast<char>(0x07 ^ 3 ^ 'r' ^ 'p' ^ 0x0C) + "\x03");

  // Broadcast reaches every reader; each answers in turn.
  SetBroadcast(session.Device(), true);
  // With broadcast set, the scan reaches every configured reader.
  EXPECT_EQ(ScanStationIds(session.Port()), (std::vector<uint8_t>{0x03, 0x07, 0x0B}));
  session.Close(0);
}

// A scan on a binary line with two readers, then on an ASCII reader that cannot report a station
// ID.
TEST_F(LinkSim, TwoReadersAndAnAsciiReaderWithoutStationIds) {
  sim::SimConfig config = Reader(sim::Family::Gimlet2, true, 115200);
  config.stations = {0x03, 0x07};
  Start(config);
  ReaderPortPtr port = OpenReaderPort("com1", PortSettings{115200, ProtocolBinary}, 0);
  ASSERT_TRUE(port);
  EXPECT_EQ(ScanStationIds(port.get()), (std::vector<uint8_t>{0x03, 0x07}));
  // The port is released before the simulator is restarted for the second reader.
  port.reset();

  config.binary = false;
  config.family = sim::Family::Sorrel015;  // knows no get-station-ID: answers "?"
  config.stations = {0x01};
  Start(config);
  port = OpenReaderPort("com1", PortSettings{115200, ProtocolAscii}, 0);
  ASSERT_TRUE(port);
  // A reader that answers the scan with "?" still yields the single ID 01h.
  EXPECT_EQ(ScanStationIds(port.get()), (std::vector<uint8_t>{0x01}));
}

// A reader that puts its address before each answer: the session must detect this and remove the
// address from the data.
TEST_F(LinkSim, AddressPrefixIsDetectedAndStripped) {
  sim::SimConfig config = Reader(sim::Family::Gimlet2, true, 115200);
  config.prefix = true;
  config.stations = {0x09};
  Start(config);
  ReaderSession session;
  ASSERT_EQ(session.Open("com1", OpenRequest{}), OpenResult::Opened);
  EXPECT_EQ(session.Port()->addressPrefix, 1);
  EXPECT_EQ(GetAddressMode(session.Device()), 2);
  EXPECT_EQ(session.VersionText(), sim::FamilyVersionText(config.family));
  std::string answer;
  ExecuteCommand(MakeCounted(std::string()), "read userport", session.Device(), answer);
  EXPECT_EQ(CountedData(answer).size(), 1u);
  // The last station ID can be taken only once: the first call returns 09h and the next returns
  // FFh.
  EXPECT_EQ(TakeLastStationId(session.Device()), 0x09);
  EXPECT_EQ(TakeLastStationId(session.Device()), 0xFF);
  session.Close(0);
}

// A reader that never answers must fail the probed open. Opened by hand, it becomes the Unknown
// device.
TEST_F(LinkSim, UnknownAndSilentReaders) {
  sim::SimConfig config = Reader(sim::Family::Unknown, true, 460800);
  Start(config);
  ReaderSession session;
  // Nothing answers the probe.
  EXPECT_EQ(session.Open("com1", OpenRequest{true, true}), OpenResult::PortFailed);
  EXPECT_FALSE(session.IsOpen());
  // Opened by hand, the silent reader is "Unknown" and supports nothing.
  OpenRequest manual;
  // No probe, so the given rate and protocol are used as they stand.
  manual.probe = false;
  manual.manualBaudRate = 460800;
  manual.manualProtocol = 1;
  ASSERT_EQ(session.Open("com1", manual), OpenResult::Opened);
  EXPECT_EQ(session.VersionText(), "Unknown");
  EXPECT_STREQ(session.Device()->ClassName(), "CDeviceUnknown");
  EXPECT_EQ(session.SerialText(), "N/A");
  EXPECT_FALSE(IsCommandSupported("reset", session.Device()));
  session.Close(0);

  // Without memory for the device the open fails and the port is free again.
  config.family = sim::Family::Gimlet2;
  Start(config);
  // When device creation is forced to fail, the open must report DeviceFailed. The following
  // successful open on the same port shows that the failed attempt released it.
  SetDeviceCreationFails(true);
  EXPECT_EQ(session.Open("com1", manual), OpenResult::DeviceFailed);
  SetDeviceCreationFails(false);
  EXPECT_FALSE(session.IsOpen());
  EXPECT_EQ(session.Open("com1", manual), OpenResult::Opened);
  session.Close(0);

  // A port nobody serves does not open at all.
  EXPECT_EQ(session.Open("com2", OpenRequest{}), OpenResult::PortFailed);
}

// Halyard 0 is opened without a probe, and its answers must come through the line repair.
TEST_F(LinkSim, HalyardZeroOpensByHandAndAnswersThroughLineRepair) {
  sim::SimConfig config = Reader(sim::Family::Halyard0, false, 38400);
  Start(config);
  ReaderSession session;
  OpenRequest manual;
  manual.probe = false;
  manual.manualBaudRate = 38400;
  ASSERT_EQ(session.Open("com1", manual), OpenResult::Opened);
  EXPECT_STREQ(session.Device()->ClassName(), "CDeviceHalyard0");
  std::string answer;
  ExecuteCommand("", "version", session.Device(), answer);
  EXPECT_EQ(answer, sim::FamilyVersionText(config.family));
  ExecuteCommand("", "zz", session.Device(), answer);
  // A command the reader does not know is answered with "?".
  EXPECT_EQ(answer, "?");
  session.Close(0);
}

// The register values are set before the open, so the values checked afterwards come only from
// ApplyBaudSettings.
TEST_F(LinkSim, ApplyBaudSettingsWritesTheRegistersAndResets) {
  sim::SimConfig config = Reader(sim::Family::Gimlet2, true, 115200);
  sim::Simulator& s = Start(config);
  s.SetRegister(0x01, 0x0C, 0xF8 | 0x04);
  s.SetRegister(0x01, 0x0B, 0x00);
  ReaderPortPtr port = OpenReaderPort("com1", PortSettings{115200, ProtocolBinary}, 0);
  ASSERT_TRUE(port);
  // The device is created for station 01h, the station whose registers were set above.
  ReaderDevicePtr device = CreateReaderDevice(port.get(), 0x01);
  ASSERT_TRUE(device);
  // Clears the received bytes, so the tail check below sees only what ApplyBaudSettings sent.
  s.ClearReceived();
  device->ApplyBaudSettings(BaudSettings{57600, true, 0x42});
  // Register 0Ah holds the station ID: after the reset the reader answers as station 42h.
  EXPECT_EQ(s.Register(0x42, 0x0A), 0x42);
  EXPECT_EQ(s.Register(0x42, 0x0C), 0xF8 | 0x03);
  EXPECT_EQ(s.Register(0x42, 0x0B) & 0x02, 0x02);
  const std::string sent = s.ReceivedBytes();
  // The reset frame goes to the old station 01h: STX, 01h, length 1, 'x', check 01h^01h^'x' = 'x',
  // ETX.
  const std::string reset("\x02\x01\x01xx\x03", 6);
  ASSERT_GE(sent.size(), reset.size());
  EXPECT_EQ(sent.substr(sent.size() - reset.size()), reset);  // the reset went out last
}

}  // namespace
