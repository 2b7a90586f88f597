// The exchange trace: its dump format, its bound, where records begin and end on a real line,
// a known exchange with the simulated reader, and the dump imported by text2pcap.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/reader_session.h"
#include "common/reader_buffer.h"
#include "link/reader_link.h"
#include "pty_line.h"
#include "sim/simulator.h"

#include "link_test_support.h"

namespace {

using link_test::Bytes;

TraceRecord Record(TraceDirection direction, int64_t timeUs, std::vector<uint8_t> bytes) {
  return TraceRecord{direction, timeUs, std::move(bytes)};
}

// The time stamps are local time: the tests fix the zone.
class TraceDump : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
  }
};

// 1796610600 s is 2026-12-07 02:30:00 UTC.
constexpr int64_t kBase = 1796610600LL * 1000000;

TEST_F(TraceDump, RecordsWithFixedTimes) {
  std::vector<uint8_t> seventeen;
  for (int i = 0; i < 17; ++i) seventeen.push_back(static_cast<uint8_t>(0xF0 + i % 16));
  std::deque<TraceRecord> records{
      Record(TraceDirection::Out, kBase + 5, {0x02, 0x01, 0x01, 0x76, 0x76, 0x03}),
      Record(TraceDirection::In, kBase + 3600LL * 1000000 + 999999, seventeen),
      Record(TraceDirection::In, kBase + 7, {}),  // nothing received: no record in the dump
  };
  EXPECT_EQ(FormatTraceDump(records, 0),
            "O 02:30:00.000005\n"
            "000000 02 01 01 76 76 03\n"
            "\n"
            "I 03:30:00.999999\n"
            "000000 F0 F1 F2 F3 F4 F5 F6 F7 F8 F9 FA FB FC FD FE FF\n"
            "000010 F0\n"
            "\n");
  EXPECT_EQ(FormatTraceDump({}, 0), "");
  EXPECT_EQ(FormatTraceDump({Record(TraceDirection::In, kBase, {0x3F})}, 12),
            "# 12 earlier records were dropped.\nI 02:30:00.000000\n000000 3F\n\n");
}

TEST_F(TraceDump, RecorderClosesRecordsAndStaysWithinItsBound) {
  int64_t now = kBase;
  TraceRecorder recorder;
  recorder.SetClock([&now] { return now; });
  EXPECT_TRUE(recorder.Empty());
  recorder.Received(0x47);
  now += 10;
  recorder.Received(0x0D);  // joins the record begun 10 us before
  recorder.EndReceived();
  recorder.EndReceived();  // nothing under way: no empty record
  recorder.Received(0x3F);
  now += 10;
  recorder.Sent(AsBytes("v"));  // a write closes what was under way
  recorder.Received(0x31);      // not closed yet: the dump shows it all the same
  EXPECT_EQ(recorder.Dump(),
            "I 02:30:00.000000\n000000 47 0D\n\n"
            "I 02:30:00.000010\n000000 3F\n\n"
            "O 02:30:00.000020\n000000 76\n\n"
            "I 02:30:00.000020\n000000 31\n\n");

  // A reader that streams without ever ending a frame still gives records of bounded size.
  recorder.Clear();
  EXPECT_TRUE(recorder.Empty());
  for (size_t i = 0; i < kMaxTraceRecordBytes + 1; ++i) recorder.Received(0x55);
  recorder.EndReceived();
  ASSERT_EQ(recorder.Records().size(), 2u);
  EXPECT_EQ(recorder.Records()[0].bytes.size(), kMaxTraceRecordBytes);
  EXPECT_EQ(recorder.Records()[1].bytes.size(), 1u);

  // Past the bound the oldest records go in chunks; the newest stay and the dump says so.
  constexpr size_t kLimit = 1 << 20;
  TraceRecorder bounded(kLimit);
  bounded.SetClock([&now] { return now; });
  const std::vector<uint8_t> frame(100, 0xAA);
  constexpr int kWrites = 50000;  // about 8 MB of records and overhead
  for (int i = 0; i < kWrites; ++i) {
    std::vector<uint8_t> numbered = frame;
    numbered[0] = static_cast<uint8_t>(i);
    numbered[1] = static_cast<uint8_t>(i >> 8);
    bounded.Sent(numbered);
  }
  const auto& kept = bounded.Records();
  EXPECT_GT(bounded.DroppedRecords(), 0u);
  EXPECT_EQ(bounded.DroppedRecords() + kept.size(), static_cast<size_t>(kWrites));
  EXPECT_LT(kept.size() * frame.size(), kLimit);
  EXPECT_GT(kept.size() * frame.size(), kLimit / 4);  // chunks, not everything
  EXPECT_EQ(kept.back().bytes[0] | (kept.back().bytes[1] << 8), (kWrites - 1) & 0xFFFF);
  const std::string dump = bounded.Dump();
  EXPECT_EQ(dump.rfind("# " + std::to_string(bounded.DroppedRecords()) + " earlier records were dropped.\n", 0), 0u);
}

// Where records end on a real line: at each line or frame the parser completes, at the end of a
// receive that leaves nothing half-parsed, and not inside a frame that spans two receives.
class TraceOnPty : public ::testing::Test {
 protected:
  void SetUp() override {
    SetHighResolutionTimerAvailable(true);
    SetPortTimeout(nullptr, 60);
    ASSERT_TRUE(line.ok());
  }
  ReaderPortPtr Open(uint8_t protocol) {
    ReaderPortPtr port = OpenReaderPort("com1", PortSettings{9600, protocol}, 0, {}, &recorder);
    line.Received(5);
    return port;
  }
  // The records as "I 41 0D 0A" lines, without the times.
  std::vector<std::string> Records() const {
    std::vector<std::string> out;
    for (const TraceRecord& r : recorder.Records()) {
      std::string text = r.direction == TraceDirection::In ? "I" : "O";
      for (uint8_t b : r.bytes) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02X", b);
        text += hex;
      }
      out.push_back(text);
    }
    return out;
  }
  void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

  TraceRecorder recorder;
  PtyLine line;
};

TEST_F(TraceOnPty, OneRecordPerLineOrFrame) {
  ReaderPortPtr port = Open(ProtocolAscii);
  ASSERT_TRUE(port);
  std::string answer;
  SetReadMode(port.get(), ReadPoll);
  line.Send("A\r\nB\r\nC");  // two lines and the start of a third in one poll
  Settle();
  CollectAnswer(port.get(), answer);
  EXPECT_EQ(answer, "A\r\nB");
  line.Send("D\r\n");
  Settle();
  CollectAnswer(port.get(), answer);
  EXPECT_EQ(answer, "CD");
  SetReadMode(port.get(), ReadNormal);
  EXPECT_GT(WriteFrame(port.get(), "v"), 0);
  EXPECT_EQ(line.Received(), "v");
  EXPECT_EQ(Records(), (std::vector<std::string>{"I 41 0D 0A", "I 42 0D 0A", "I 43 44 0D 0A", "O 76"}));

  port.reset();
  recorder.Clear();
  port = Open(ProtocolBinary);
  ASSERT_TRUE(port);
  SetReadMode(port.get(), ReadPoll);
  line.Send(Bytes({0x55, 0x02, 0x00, 0x01}));  // a stray byte, then half a frame
  Settle();
  CollectAnswer(port.get(), answer);
  EXPECT_EQ(answer, "");
  line.Send(Bytes({0x07, 0x06, 0x03, 0x02, 0x00, 0x01, 0x08, 0x09, 0x03, 0x44}));
  Settle();
  CollectAnswer(port.get(), answer);
  EXPECT_EQ(answer, MakeCounted(Bytes({0x07})));
  CollectAnswer(port.get(), answer);
  EXPECT_EQ(answer, MakeCounted(Bytes({0x08})));
  CollectAnswer(port.get(), answer);  // the byte after the frame: no frame, the receive ends
  EXPECT_EQ(Records(), (std::vector<std::string>{"I 55 02 00 01 07 06 03", "I 02 00 01 08 09 03", "I 44"}));
}

// The session with a recorder against the simulated reader: the whole exchange of opening is
// recorded, and a known exchange afterwards gives a known dump, byte for byte but for the times.
std::string MaskTimes(const std::string& dump) {
  static const std::regex time(R"(^([IO]) \d\d:\d\d:\d\d\.\d{6}$)", std::regex::multiline);
  return std::regex_replace(dump, time, "$1 T");
}

struct ExchangeCase {
  const char* what;
  bool binary;
  const char* expected;
};

class TraceWithSimulator : public ::testing::Test {
 protected:
  void SetUp() override {
    PtyLine::PrivatePortDirectory();
    SetHighResolutionTimerAvailable(true);
    SetPortTimeout(nullptr, 80);
  }
  bool Start(bool binary) {
    sim::SimConfig config;
    config.family = sim::Family::Gimlet2;
    config.binary = binary;
    config.linkName = "com1";
    simulator = std::make_unique<sim::Simulator>(config);
    return simulator->Start();
  }
  std::unique_ptr<sim::Simulator> simulator;
};

TEST_F(TraceWithSimulator, AKnownExchangeByteForByte) {
  const ExchangeCase cases[] = {
      {"ascii", false,
       // "v" and the version line.
       "O T\n000000 76\n\n"
       "I T\n000000 47 69 6D 6C 65 74 20 32 2E 78 0D 0A\n\n"},
      {"binary", true,
       // STX, station 01h, length 1, "v", check 01h ^ 01h ^ 76h, ETX; the answer to host 00h.
       "O T\n000000 02 01 01 76 76 03\n\n"
       "I T\n000000 02 00 0A 47 69 6D 6C 65 74 20 32 2E 78 70 03\n\n"},
  };
  for (const ExchangeCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Start(c.binary));
    TraceRecorder recorder;
    ReaderSession session;
    session.SetTraceRecorder(&recorder);
    OpenRequest manual;
    manual.probe = false;
    manual.manualProtocol = c.binary ? 1 : 0;
    ASSERT_EQ(session.Open("com1", manual), OpenResult::Opened);
    // Opening is recorded from its first byte: identification asks for the version first.
    ASSERT_FALSE(recorder.Records().empty());
    EXPECT_EQ(recorder.Records().front().direction, TraceDirection::Out);
    const std::string opening = recorder.Dump();
    EXPECT_NE(opening.find(c.binary ? "000000 02 01 01 76 76 03\n" : "000000 76\n"), std::string::npos) << opening;

    recorder.Clear();
    std::string answer;
    ExecuteCommand("", "v", session.Device(), answer);
    EXPECT_EQ(MaskTimes(recorder.Dump()), c.expected);
    // Times are in order and the answer comes after the command.
    ASSERT_EQ(recorder.Records().size(), 2u);
    EXPECT_LE(recorder.Records()[0].timeUs, recorder.Records()[1].timeUs);

    session.SetTraceRecorder(nullptr);  // no longer recording: nothing more is added
    ExecuteCommand("", "v", session.Device(), answer);
    EXPECT_EQ(recorder.Records().size(), 2u);
    session.CloseWithoutReset();
    simulator.reset();
  }
}

// text2pcap (Debian package wireshark-common) from PATH; empty when it is not installed.
std::string FindText2pcap() {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::filesystem::path candidate = std::filesystem::path(dir) / "text2pcap";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

struct CapturedPacket {
  uint32_t flags = 0;  // direction in bits 0-1: 1 inbound, 2 outbound
  uint64_t time = 0;   // in units of the interface's resolution
  std::vector<uint8_t> data;
};

// The packets of a little-endian pcapng file (what text2pcap writes on this machine), and the
// interface's time resolution in decimal digits.
std::vector<CapturedPacket> ReadPcapng(const std::string& file, int& resolution) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto u32 = [&bytes](size_t at) {
    uint32_t v = 0;
    if (at + 4 <= bytes.size()) std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  const auto u16 = [&bytes](size_t at) {
    uint16_t v = 0;
    if (at + 2 <= bytes.size()) std::memcpy(&v, bytes.data() + at, 2);
    return v;
  };
  std::vector<CapturedPacket> packets;
  resolution = 6;
  for (size_t at = 0; at + 12 <= bytes.size();) {
    const uint32_t type = u32(at), length = u32(at + 4);
    if (length < 12 || at + length > bytes.size()) break;
    const auto options = [&](size_t from, auto&& each) {
      for (size_t o = from; o + 4 <= at + length - 4;) {
        const uint16_t code = u16(o), size = u16(o + 2);
        if (code == 0) break;
        each(code, o + 4, size);
        o += 4 + ((size + 3u) & ~3u);
      }
    };
    if (type == 1) {  // interface description: if_tsresol
      options(at + 16, [&](uint16_t code, size_t value, uint16_t) {
        if (code == 9) resolution = static_cast<uint8_t>(bytes[value]);
      });
    } else if (type == 6) {  // enhanced packet
      CapturedPacket p;
      p.time = (static_cast<uint64_t>(u32(at + 12)) << 32) | u32(at + 16);
      const uint32_t captured = u32(at + 20);
      p.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at + 28),
                    bytes.begin() + static_cast<std::ptrdiff_t>(at + 28 + captured));
      options(at + 28 + ((captured + 3u) & ~3u), [&](uint16_t code, size_t value, uint16_t) {
        if (code == 2) p.flags = u32(value);
      });
      packets.push_back(std::move(p));
    }
    at += length;
  }
  return packets;
}

TEST_F(TraceDump, Text2pcapImportsTheDump) {
  const std::string text2pcap = FindText2pcap();
  if (text2pcap.empty()) GTEST_SKIP() << "text2pcap is not installed (Debian package wireshark-common)";
  std::vector<uint8_t> long_frame(40);
  for (size_t i = 0; i < long_frame.size(); ++i) long_frame[i] = static_cast<uint8_t>(i * 7);
  std::deque<TraceRecord> records{
      Record(TraceDirection::Out, kBase + 250000, {0x02, 0x01, 0x01, 0x76, 0x76, 0x03}),
      Record(TraceDirection::In, kBase + 1250001, long_frame),
      Record(TraceDirection::In, kBase + 1500000, {0x3F}),
  };
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("quillon-trace-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string dump = (dir / "trace.txt").string(), capture = (dir / "trace.pcapng").string();
  std::ofstream(dump) << FormatTraceDump(records, 2);
  const std::string command =
      text2pcap + " -q -D -t \"%H:%M:%S.%f\" \"" + dump + "\" \"" + capture + "\" >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  int resolution = 0;
  const std::vector<CapturedPacket> packets = ReadPcapng(capture, resolution);
  std::filesystem::remove_all(dir);
  ASSERT_EQ(packets.size(), 3u);
  const uint32_t kOutbound = 2, kInbound = 1;
  EXPECT_EQ(packets[0].flags & 3, kOutbound);
  EXPECT_EQ(packets[1].flags & 3, kInbound);
  EXPECT_EQ(packets[2].flags & 3, kInbound);
  EXPECT_EQ(packets[0].data, records[0].bytes);
  EXPECT_EQ(packets[1].data, long_frame);
  EXPECT_EQ(packets[2].data, records[2].bytes);
  // The microseconds survive: 1.000001 s between the first two packets.
  ASSERT_GE(resolution, 6);
  uint64_t perMicrosecond = 1;
  for (int i = 6; i < resolution; ++i) perMicrosecond *= 10;
  EXPECT_EQ(packets[1].time - packets[0].time, 1000001 * perMicrosecond);
}

}  // namespace
