// The link against a bare pseudo-terminal where the test plays the reader byte by byte:
// answer parsing, read modes, trace, timing, driver time-outs and line faults.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

#include "common/reader_buffer.h"
#include "link/reader_link.h"
#include "platform/serial_port.h"
#include "pty_line.h"

#include "link_test_support.h"

namespace {

using link_test::Bytes;

class LinkPty : public ::testing::Test {
 protected:
  void SetUp() override {
    SetHighResolutionTimerAvailable(true);
    SetPortTimeout(nullptr, 60);
    ASSERT_TRUE(line.ok());
  }
  void TearDown() override { SetHighResolutionTimerAvailable(true); }

  ReaderPortPtr OpenManual(uint8_t protocol, int baud = 9600) {
    ReaderPortPtr port = OpenReaderPort("com1", PortSettings{baud, protocol}, 0);
    line.Received(5);  // nothing is sent by a manual open; drain anyway
    return port;
  }
  std::string Collect(CReaderPort* port) {
    std::string answer;
    CollectAnswer(port, answer);
    return answer;
  }

  PtyLine line;
};

struct FrameCase {
  const char* what;
  std::string bytes;
  uint8_t prefix;
  std::string answer;  // data bytes; empty = no answer
  uint8_t station;     // last station ID afterwards
};

TEST_F(LinkPty, BinaryAnswerParser) {
  const std::string good = Bytes({2, 0, 2, 5, 0x31, 0x36, 3});
  const std::string lengthZero = Bytes({2, 0, 0}) + std::string(258, '\x55');
  const FrameCase cases[] = {
      {"prefix off", good, 0, Bytes({5, 0x31}), 0xFF},
      {"prefix on", good, 1, Bytes({0x31}), 0x05},
      {"prefix on, one data byte", Bytes({2, 0, 1, 7, 6, 3}), 1, Bytes({7}), 0xFF},
      {"wrong check, then good", Bytes({2, 0, 1, 7, 9, 3}) + good, 0, Bytes({5, 0x31}), 0xFF},
      {"host address not 00h", Bytes({2, 1, 1, 7, 6, 3}) + good, 0, Bytes({5, 0x31}), 0xFF},
      {"noise before", Bytes({0xFF, 0x13, 3, 0}) + good, 0, Bytes({5, 0x31}), 0xFF},
      {"not ended by ETX", Bytes({2, 0, 1, 7, 6, 4}) + good, 0, Bytes({5, 0x31}), 0xFF},
      {"length 0 dropped after 260 bytes", lengthZero + good, 0, Bytes({5, 0x31}), 0xFF},
      {"length 0 alone", Bytes({2, 0, 0, 0, 3}), 0, "", 0xFF},
      {"truncated", Bytes({2, 0, 3, 1}), 0, "", 0xFF},
  };
  ReaderPortPtr port = OpenManual(ProtocolBinary);
  ASSERT_TRUE(port);
  for (const FrameCase& c : cases) {
    PurgeInput(port.get(), 5);
    port->addressPrefix = c.prefix;
    port->lastStationId = 0xFF;
    line.Send(c.bytes);
    const std::string answer = Collect(port.get());
    EXPECT_EQ(answer, c.answer.empty() ? std::string() : MakeCounted(c.answer)) << c.what;
    EXPECT_EQ(port->lastStationId, c.station) << c.what;
  }
}

TEST_F(LinkPty, OverlongBinaryCommandSendsNothing) {
  ReaderPortPtr port = OpenManual(ProtocolBinary);
  ASSERT_TRUE(port);
  CDeviceGimlet2 device;
  device.port = port.get();
  device.stationId = 0x01;
  std::string answer = "stale";
  // "transfer data" ("t") with 255 data bytes: 256 bytes would not fit the length byte.
  ExecuteCommand(MakeCounted(std::string(255, '\x22')), "transfer data", &device, answer);
  EXPECT_EQ(answer, "");
  EXPECT_EQ(line.Received(), "");
  // With 254 the frame goes out whole: STX, address, length FFh, letter, data, check, ETX.
  SendCommand(&device, MakeCounted(std::string(254, '\x22')), "transfer data");
  const std::string sent = line.Received();
  ASSERT_EQ(sent.size(), 260u);
  EXPECT_EQ(static_cast<uint8_t>(sent[2]), 0xFF);
}

TEST_F(LinkPty, StationScanStopsAtOnceWhenTheDeviceVanishes) {
  ReaderPortPtr port = OpenManual(ProtocolBinary, 9600);  // 2050 ms of scan time at 9600 baud
  ASSERT_TRUE(port);
  std::thread unplug([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    line.Vanish();
  });
  const auto start = std::chrono::steady_clock::now();
  const std::clock_t cpuStart = std::clock();
  const std::vector<uint8_t> ids = ScanStationIds(port.get());
  const double cpuMs = 1000.0 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  const auto waited = std::chrono::steady_clock::now() - start;
  unplug.join();
  EXPECT_TRUE(ids.empty());
  // Not a speed check: a scan that kept spinning would run the full 2050 ms on a busy core.
  EXPECT_LT(waited, std::chrono::milliseconds(1500));
  EXPECT_LT(cpuMs, 1000.0);
}

TEST_F(LinkPty, AsciiLinesAndLongLines) {
  ReaderPortPtr port = OpenManual(ProtocolAscii);
  ASSERT_TRUE(port);
  line.Send("\r\n12\r\n");
  EXPECT_EQ(Collect(port.get()), "12");
  line.Send(std::string(600, 'A') + "\r\n");
  EXPECT_EQ(Collect(port.get()), std::string(512, 'A'));
  EXPECT_EQ(Collect(port.get()), std::string(88, 'A'));
  line.Send("partial");
  EXPECT_EQ(Collect(port.get()), "");  // time-out; the text stays pending
  line.Send(" line\r\n");
  EXPECT_EQ(Collect(port.get()), "partial line");
}

TEST_F(LinkPty, PollModeCollectsWaitingLinesAndFrames) {
  ReaderPortPtr port = OpenManual(ProtocolAscii);
  ASSERT_TRUE(port);
  SetReadMode(port.get(), ReadPoll);
  EXPECT_EQ(Collect(port.get()), "");
  line.Send("A\r\nB\r\nC\r\nD");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(Collect(port.get()), "A\r\nB\r\nC");
  line.Send("E\r\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(Collect(port.get()), "DE");

  // Lines that would make the answer too long wait for the next call; none is lost.
  std::string many;
  for (int i = 0; i < 40; ++i) many += std::string(20, static_cast<char>('a' + i % 26)) + "\r\n";
  line.Send(many);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  std::string all;
  for (int i = 0; i < 10; ++i) {
    const std::string part = Collect(port.get());
    EXPECT_LT(part.size(), 511u);
    if (!part.empty()) all += (all.empty() ? "" : "\r\n") + part;
  }
  EXPECT_EQ(all + "\r\n", many);

  ReaderPortPtr binary;
  port.reset();
  binary = OpenManual(ProtocolBinary);
  ASSERT_TRUE(binary);
  SetReadMode(binary.get(), ReadPoll);
  line.Send(Bytes({2, 0, 1, 7, 6, 4}));  // last byte not ETX: the call ends empty
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(Collect(binary.get()), "");
  line.Send(Bytes({2, 0, 1, 7, 6, 3, 2, 0, 1, 8, 9, 3}));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(Collect(binary.get()), MakeCounted(Bytes({7})));
  EXPECT_EQ(Collect(binary.get()), MakeCounted(Bytes({8})));
}

// The idle poll tick must not hold the GUI thread: with nothing waiting, a Poll receive ends at
// its first read instead of waiting for a byte that comes a few milliseconds later. That byte is
// then taken whole by the next poll. A few tries, so a busy machine's scheduling cannot decide it.
TEST_F(LinkPty, PollModeReturnsAtOnceWithNothingWaiting) {
  SetPortTimeout(nullptr, 300);
  for (uint8_t protocol : {ProtocolAscii, ProtocolBinary}) {
    ReaderPortPtr port = OpenManual(protocol);
    ASSERT_TRUE(port);
    SetReadMode(port.get(), ReadPoll);
    const std::string bytes = protocol == ProtocolAscii ? std::string("L\r\n") : Bytes({2, 0, 1, 7, 6, 3});
    const std::string expected = protocol == ProtocolAscii ? std::string("L") : MakeCounted(Bytes({7}));
    bool returnedEmpty = false;
    for (int attempt = 0; attempt < 3 && !returnedEmpty; ++attempt) {
      std::thread late([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
        line.Send(bytes);
      });
      const std::string first = Collect(port.get());
      late.join();
      returnedEmpty = first.empty();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      const std::string next = returnedEmpty ? Collect(port.get()) : first;
      EXPECT_EQ(next, expected) << "protocol " << int(protocol);
    }
    EXPECT_TRUE(returnedEmpty) << "protocol " << int(protocol);
    port.reset();
  }
}

TEST_F(LinkPty, RawModeTakesBytesUnframed) {
  ReaderPortPtr port = OpenManual(ProtocolAscii);
  ASSERT_TRUE(port);
  SetReadMode(port.get(), ReadRaw);
  line.Send(Bytes({0x31, 0x0D, 0x00, 0xFE}));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(Collect(port.get()), MakeCounted(Bytes({0x31, 0x0D, 0x00, 0xFE})));
  line.Send(std::string(300, 'z'));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(Collect(port.get()), MakeCounted(std::string(255, 'z')));
  EXPECT_EQ(Collect(port.get()), MakeCounted(std::string(45, 'z')));
}

TEST_F(LinkPty, ExecuteCommandWithTraceAndTiming) {
  ReaderPortPtr port = OpenManual(ProtocolBinary);
  ASSERT_TRUE(port);
  CDeviceGimlet2 device;
  device.port = port.get();
  device.stationId = 0x01;
  EnableTrace(&device, true);
  EnableTiming(&device);

  EXPECT_EQ(device.SendCommand("version", MakeCounted(std::string())), 6);
  EXPECT_EQ(GetResponseTime(&device), 0.0);  // no answer byte yet
  EXPECT_EQ(line.Received(), Bytes({2, 1, 1, 'v', 0x76, 3}));
  line.Send(Bytes({2, 0, 2, 'O', 'K', 2 ^ 'O' ^ 'K', 3}));
  std::string answer;
  ReceiveAnswer(&device, answer);
  EXPECT_EQ(answer, MakeCounted(std::string("OK")));
  EXPECT_FALSE(port->firstBytePending);
  EXPECT_EQ(TakeTrace(&device), ">>02 01 01 76 76 03 <<02 00 02 4F 4B 06 03 ");
  EXPECT_EQ(TakeTrace(&device), "");

  // The trace never outgrows its 2048 characters; once full it only gains markers.
  for (int i = 0; i < 200; ++i) device.SendCommand("version", "");
  const std::string full = TakeTrace(&device);
  EXPECT_LE(full.size(), 2047u);
  EXPECT_EQ(full.back(), '&');
  line.Received();
}

TEST_F(LinkPty, SendVariantsPutTheRightBytesOnTheLine) {
  ReaderPortPtr port = OpenManual(ProtocolAscii);
  ASSERT_TRUE(port);
  CDeviceCorvid1 corvid;
  CDeviceSorrel015 sorrel;
  corvid.port = sorrel.port = port.get();
  EXPECT_EQ(corvid.SendCommand("multiselect", ""), 2);
  EXPECT_EQ(line.Received(), "m\r");  // these readers end the multiselect parameters with CR
  EXPECT_EQ(sorrel.SendCommand("multiselect", ""), 1);
  EXPECT_EQ(line.Received(), "m");
  EXPECT_EQ(sorrel.SendCommand("multilist", ""), 2);
  EXPECT_EQ(line.Received(), "m\r");
  EXPECT_EQ(SendCommand(&sorrel, "0A0102", "iso apdu"), 11);
  EXPECT_EQ(line.Received(), "t030F0A0102");
  EXPECT_EQ(SendCommand(&sorrel, "", "X"), 1);
  EXPECT_EQ(line.Received(), "X");

  // The timed form waits its own time and leaves the port's time-out alone.
  std::string answer;
  line.Send("late\r\n");
  ExecuteCommandTimed("", "select", &corvid, answer, 200);
  EXPECT_EQ(answer, "late");
  EXPECT_EQ(GetPortTimeout(port.get()), 60);
  EXPECT_EQ(line.Received(), "s");
  ExecuteCommandTimed("", "version", &sorrel, answer, 20);
  EXPECT_EQ(answer, "");  // the reader answered nothing
}

TEST_F(LinkPty, DriverTimeoutPathWhenTheCounterIsUnavailable) {
  SetHighResolutionTimerAvailable(false);
  ReaderPortPtr port = OpenManual(ProtocolAscii);
  ASSERT_TRUE(port);
  EXPECT_FALSE(port->highResolutionMode);
  // The time-out limits the gap between bytes, so an answer slower than the time-out as a
  // whole still arrives complete.
  SetPortTimeout(port.get(), 400);
  std::thread reader([&] {
    for (const char* piece : {"Gim", "let ", "2.x\r", "\n"}) {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      line.Send(piece);
    }
  });
  EXPECT_EQ(Collect(port.get()), "Gimlet 2.x");
  reader.join();
  SetPortTimeout(port.get(), 60);
  EXPECT_EQ(Collect(port.get()), "");
  SetReadMode(port.get(), ReadPoll);
  line.Send("1\r\n2\r\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(Collect(port.get()), "1\r\n2");
}

TEST_F(LinkPty, PurgeOfANeverQuietLineEnds) {
  SetHighResolutionTimerAvailable(false);
  ReaderPortPtr port = OpenManual(ProtocolAscii);
  ASSERT_TRUE(port);
  std::atomic<bool> stop{false};
  std::thread chatter([&] {
    while (!stop) {
      line.Send("0102030405\r\n");
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  PurgeInput(port.get(), 50);  // returns although the line never falls quiet
  stop = true;
  chatter.join();
  EXPECT_EQ(port->receiveCount, 0u);
}

TEST_F(LinkPty, HalyardZeroLineRepair) {
  ReaderPortPtr port = OpenManual(ProtocolAscii);
  ASSERT_TRUE(port);
  CDeviceHalyard0 device;
  device.port = port.get();
  std::string answer;
  line.Send("Halyard 0.9\n\r");
  ReceiveAnswer(&device, answer);
  EXPECT_EQ(answer, "Halyard 0.9");
  line.Send("?");
  ReceiveAnswer(&device, answer);
  EXPECT_EQ(answer, "?");
  line.Send("0A\n\r0B\n\r");
  ReceiveAnswer(&device, answer);
  EXPECT_EQ(answer, "0A");
  ReceiveAnswer(&device, answer);  // the second line was kept pending
  EXPECT_EQ(answer, "0B");

  SetReadMode(port.get(), ReadRaw);
  line.Send("12\n\r?");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ReceiveAnswer(&device, answer);
  EXPECT_EQ(answer, MakeCounted(std::string("12\r\n?\r\n")));
}

TEST_F(LinkPty, OpenRulesAndLostOrHeldPorts) {
  EXPECT_FALSE(OpenReaderPort("\\\\.\\com1", PortSettings{}, 0));
  EXPECT_FALSE(OpenReaderPort("ttyS0", PortSettings{}, 0));
  ReaderPortPtr port = OpenReaderPort("COM1", PortSettings{14400, ProtocolAscii}, 0);
  ASSERT_TRUE(port);
  EXPECT_EQ(port->portName, "com1");
  EXPECT_EQ(port->baudRate, 9600);

  // Held by another program: a second open fails cleanly, and works once it is released.
  EXPECT_FALSE(OpenReaderPort("com1", PortSettings{}, 0));
  SerialPort other;
  EXPECT_EQ(other.Open("com1"), SerialStatus::Busy);
  CloseReaderPort(port);
  EXPECT_FALSE(port);
  EXPECT_EQ(other.Open("com1"), SerialStatus::Ok);
  EXPECT_FALSE(OpenReaderPort("com1", PortSettings{}, 0));
  other.Close();

  // The device vanishes mid-exchange: empty answers, no hang, and a new device opens.
  port = OpenManual(ProtocolBinary);
  ASSERT_TRUE(port);
  CDeviceGimlet2 device;
  device.port = port.get();
  line.Send(Bytes({2, 0, 3}));
  line.Vanish();
  std::string answer;
  ExecuteCommand("", "version", &device, answer);
  EXPECT_EQ(answer, "");
  SetReadMode(port.get(), ReadPoll);
  CollectAnswer(port.get(), answer);
  EXPECT_EQ(answer, "");
  CloseReaderPort(port);
  PtyLine again;
  port = OpenManual(ProtocolAscii);
  EXPECT_TRUE(port);
}

TEST_F(LinkPty, TimeoutDefaultAndPerPort) {
  ReaderPortPtr port = OpenManual(ProtocolAscii);
  ASSERT_TRUE(port);
  EXPECT_EQ(GetPortTimeout(port.get()), 60);
  SetPortTimeout(nullptr, 80);
  EXPECT_EQ(GetPortTimeout(port.get()), 60);  // the open port keeps its own
  EXPECT_EQ(GetPortTimeout(nullptr), 80);
  SetPortTimeout(port.get(), 20);
  EXPECT_EQ(GetPortTimeout(port.get()), 20);
  EXPECT_EQ(GetPortTimeout(nullptr), 80);
  port.reset();
  port = OpenManual(ProtocolAscii);
  EXPECT_EQ(GetPortTimeout(port.get()), 80);
}

}  // namespace

namespace {

// An exchange that is waiting when the device goes returns at once, in either protocol, and the
// port says the device is gone (so callers can tell it from a time-out).
TEST_F(LinkPty, AnExchangeInProgressReturnsAtOnceWhenTheDeviceGoes) {
  for (const uint8_t protocol : {ProtocolAscii, ProtocolBinary}) {
    PtyLine fresh;  // each case gets its own device
    ReaderPortPtr port = OpenManual(protocol);
    ASSERT_TRUE(port);
    SetPortTimeout(port.get(), 5000);
    CDeviceGimlet2 device;
    device.port = port.get();
    fresh.Send(protocol == ProtocolAscii ? "12" : Bytes({2, 0, 3}));  // half an answer, then nothing
    std::thread unplug([&fresh] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      fresh.Vanish();
    });
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpuStart = std::clock();
    std::string answer;
    ExecuteCommand("", "version", &device, answer);
    const double cpuMs = 1000.0 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    const auto waited = std::chrono::steady_clock::now() - start;
    unplug.join();
    EXPECT_EQ(answer, "") << int(protocol);
    EXPECT_TRUE(port->deviceGone) << int(protocol);
    // Not a speed check: an exchange that kept waiting would take the full 5 s time-out.
    EXPECT_LT(waited, std::chrono::milliseconds(3000)) << int(protocol);
    EXPECT_LT(cpuMs, 2500.0) << int(protocol);
    // Later exchanges fail at once too.
    ExecuteCommand("", "version", &device, answer);
    EXPECT_EQ(answer, "");
    EXPECT_TRUE(port->deviceGone);
  }
}

// A reader that ends its lines with LF CR, opened in binary mode: its line repair must leave
// binary frames alone. A cut-off frame is no answer, and the parser's state never refers to
// bytes the repair took away.
TEST_F(LinkPty, LineRepairLeavesBinaryFramesAlone) {
  ReaderPortPtr port = OpenManual(ProtocolBinary);
  ASSERT_TRUE(port);
  CDeviceHalyard0 device;
  device.port = port.get();
  line.Send(Bytes({0x02, 0x00, 0x05, 0x41, 0x0D, 0x0A}));  // then silence
  std::string answer;
  ReceiveAnswer(&device, answer);
  EXPECT_EQ(answer, "");

  PurgeInput(port.get(), 10);
  line.Send(Bytes({0x02, 0x00, 0x03, 0x41, 0x0D, 0x0A, 0x45, 0x03}));
  ReceiveAnswer(&device, answer);  // must not throw
  EXPECT_EQ(answer, MakeCounted(Bytes({0x41, 0x0D, 0x0A})));
  // The same frame cut in two receives, and then a whole frame.
  line.Send(Bytes({0x02, 0x00, 0x03, 0x41, 0x0D}));
  ReceiveAnswer(&device, answer);
  EXPECT_EQ(answer, "");
  line.Send(Bytes({0x0A, 0x45, 0x03, 0x02, 0x00, 0x01, 0x07, 0x06, 0x03}));
  ReceiveAnswer(&device, answer);
  EXPECT_EQ(answer, MakeCounted(Bytes({0x41, 0x0D, 0x0A})));
  ReceiveAnswer(&device, answer);
  EXPECT_EQ(answer, MakeCounted(Bytes({0x07})));

  // Raw reads in binary mode are not rewritten either.
  SetReadMode(port.get(), ReadRaw);
  line.Send(Bytes({0x3F, 0x0A, 0x0D}));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ReceiveAnswer(&device, answer);
  EXPECT_EQ(answer, MakeCounted(Bytes({0x3F, 0x0A, 0x0D})));
}

// In ASCII mode the repair still works, and what it leaves pending is a fresh start.
TEST_F(LinkPty, LineRepairInAsciiModeResetsThePendingState) {
  ReaderPortPtr port = OpenManual(ProtocolAscii);
  ASSERT_TRUE(port);
  CDeviceHalyard0 device;
  device.port = port.get();
  line.Send("12\n\r34");
  std::string answer;
  ReceiveAnswer(&device, answer);
  EXPECT_EQ(answer, "12");
  line.Send("\n\r");
  ReceiveAnswer(&device, answer);
  EXPECT_EQ(answer, "34");
  EXPECT_EQ(port->receiveCount, 0u);
}

}  // namespace
