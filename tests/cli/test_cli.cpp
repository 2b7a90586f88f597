// quillon-cli run as a program against quillon-sim run as a program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <cstdio>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/efw_builder.h"
#include "platform/serial_port.h"

extern char** environ;

namespace {

struct Result {
  int status = -1;
  std::string out, err;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/quillon-cli-test-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    ::setenv("COMPORT_DIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    StopSim();
    std::filesystem::remove_all(dir_);
  }

  void StartSim(std::vector<std::string> args) {
    StopSim();
    args.insert(args.begin(), QUILLON_SIM);
    args.insert(args.end(), {"--port-dir", dir_});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string log = dir_ + "/sim.out";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_EQ(posix_spawn(&sim_, QUILLON_SIM, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The simulator has its link in place once it says so.
    for (int i = 0; i < 200 && ReadFile(log).find('\n') == std::string::npos; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(dir_ + "/com1")));
  }
  void StopSim() {
    if (sim_ > 0) {
      ::kill(sim_, SIGTERM);
      ::waitpid(sim_, nullptr, 0);
      sim_ = -1;
    }
  }

  // `input`: what the program reads on standard input (nothing by default).
  Result Cli(std::vector<std::string> args, const std::string& input = {}) {
    args.insert(args.begin(), {QUILLON_CLI, "--timeout", "80"});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string out = dir_ + "/cli.out", err = dir_ + "/cli.err", in = dir_ + "/cli.in";
    std::ofstream(in, std::ios::binary) << input;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    Result r;
    if (posix_spawn(&pid, QUILLON_CLI, &actions, nullptr, argv.data(), environ) == 0) {
      int status = 0;
      ::waitpid(pid, &status, 0);
      r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    r.out = ReadFile(out);
    r.err = ReadFile(err);
    return r;
  }

  std::string dir_;
  pid_t sim_ = -1;
};

TEST_F(CliTest, IdentifyPrintsTheSixLines) {
  StartSim({"--family", "gimlet2", "--protocol", "binary", "--baud", "115200", "--station", "0x0A"});
  Result r = Cli({"identify"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::regex_match(r.out, std::regex("Reader: Gimlet 2\\.x\nDevice ID: [0-9A-F]{10}\nFamily: 7\n"
                                                 "Protocol: Binary\nBaud rate: 115200\nStation ID: 0A\n")))
      << r.out;

  StartSim({"--family", "sorrel015", "--protocol", "ascii", "--baud", "57600"});
  r = Cli({"--manual", "57600", "ascii", "identify"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::regex_match(r.out, std::regex("Reader: Sorrel 0\\.15e\nDevice ID: [0-9A-F]{8}\nFamily: 2\n"
                                                 "Protocol: ASCII\nBaud rate: 57600\nStation ID: FF\n")))
      << r.out;
}

TEST_F(CliTest, IdentifiesAtEveryProbeRate) {
  struct Case {
    const char* family;
    const char* protocol;
    const char* baud;
    const char* readerFamily;
  };
  const Case cases[] = {
      {"sorrel014", "ascii", "9600", "1"},   {"corvid1", "binary", "115200", "6"}, {"quern", "ascii", "460800", "3"},
      {"tamsin1", "binary", "57600", "5"},   {"sorrel1", "ascii", "19200", "8"},   {"gimlet20", "binary", "38400", "4"},
      {"halyard1", "ascii", "230400", "5"},
  };
  for (const Case& c : cases) {
    StartSim({"--family", c.family, "--protocol", c.protocol, "--baud", c.baud});
    const Result r = Cli({"--fast", "identify"});
    EXPECT_EQ(r.status, 0) << c.family << r.err;
    EXPECT_NE(r.out.find(std::string("Family: ") + c.readerFamily + "\n"), std::string::npos) << c.family << r.out;
    EXPECT_NE(r.out.find(std::string("Baud rate: ") + c.baud + "\n"), std::string::npos) << c.family << r.out;
    EXPECT_NE(r.out.find(std::string("Protocol: ") + (c.protocol == std::string("ascii") ? "ASCII" : "Binary")),
              std::string::npos)
        << c.family;
  }
}

TEST_F(CliTest, SendPrintsAnswersTimingAndTrace) {
  StartSim({"--family", "gimlet2", "--protocol", "binary", "--baud", "115200"});
  Result r = Cli({"send", "read userport", "x", "zz (unknown command)"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::regex_match(r.out, std::regex("01\n\\(unknown command\\)\n3F\n"))) << r.out;

  r = Cli({"--timing", "--trace", "send", "read register:0C"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::regex_match(r.out, std::regex(">>02 01 03 72 70 0C 0C 03 <<02 00 01 ([0-9A-F]{2}) [0-9A-F]{2} 03 \n"
                                                 "[0-9A-F]{2}\n\\([0-9]+\\.[0-9]{2} ms\\)\n")))
      << r.out;

  StartSim({"--family", "unknown", "--protocol", "binary", "--baud", "115200"});
  r = Cli({"--manual", "115200", "binary", "send", "v"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "No answer received within timeout. Increase timeout.\n");

  StartSim({"--family", "gimlet2", "--protocol", "ascii", "--baud", "9600"});
  r = Cli({"--manual", "9600", "ascii", "send", "version", "reset", "read userport"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::regex_match(r.out, std::regex("Gimlet 2\\.x\n01\n"))) << r.out;
}

TEST_F(CliTest, QuotedNamePlaysAMacro) {
  StartSim({"--family", "gimlet2", "--protocol", "ascii", "--baud", "9600"});
  const std::string macros = dir_ + "/test.mac";
  std::ofstream(macros) << "[other]\r\nv\r\n\r\n[check]\r\nread userport(user port)\r\nx (after reset)\r\n"
                           "(only a remark)\r\nversion\r\n\r\n";
  Result r = Cli({"--manual", "9600", "ascii", "--macro-file", macros, "send", "\"check\"", "zz"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Remarks wait for the next answer, as in the terminal's log; a line that is only a remark sends
  // nothing, and its remark replaces the one still pending.
  EXPECT_TRUE(std::regex_match(r.out, std::regex("\\(user port\\)\n01\n\\(only a remark\\)\nGimlet 2\\.x\n\\?\n")))
      << r.out;

  r = Cli({"--manual", "9600", "ascii", "--macro-file", macros, "send", "\"missing\""});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no macro \"missing\""), std::string::npos) << r.err;
}

TEST_F(CliTest, RegistersAndApplyASettingsFile) {
  StartSim({"--family", "corvid1", "--protocol", "ascii", "--baud", "115200"});
  Result r = Cli({"--fast", "registers"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::regex_search(r.out, std::regex("0Ch +Baud Rate +04\n"))) << r.out;
  EXPECT_TRUE(std::regex_search(r.out, std::regex("0Bh +Protocol +41 +Auto Start, Extend Protocol\n"))) << r.out;

  // Station 07h, 57600 baud, binary protocol: the reader is found again at its new settings.
  const std::string cfg = dir_ + "/batch.cfg";
  std::ofstream(cfg) << "[Register]\r\nRegister_0_0 = 07\r\nRegister_0_1 = 03\r\nProtocol_0 = 43\r\n\r\n"
                        "[Terminal]\r\nLogTiming = 0\r\n";
  r = Cli({"--fast", "apply", cfg});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::regex_search(r.out, std::regex("Protocol: Binary\nBaud rate: 57600\nStation ID: 07\n$"))) << r.out;

  std::ofstream(cfg) << "[Terminal]\r\nLogTiming = 0\r\n";
  r = Cli({"--fast", "apply", cfg});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("has no [Register] section"), std::string::npos) << r.err;
  EXPECT_EQ(Cli({"apply"}).status, 1);
}

// Ends the simulator (the reader disappears) once the command line has printed something, or
// once `file` holds at least minBytes.
class Unplugger {
 public:
  Unplugger(const std::string& outFile, std::function<void()> unplug, size_t minBytes = 1)
      : thread_([outFile, unplug = std::move(unplug), minBytes] {
          for (int i = 0; i < 1000 && ReadFile(outFile).size() < minBytes; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
          }
          unplug();
        }) {}
  ~Unplugger() { thread_.join(); }

 private:
  std::thread thread_;
};

TEST_F(CliTest, AReaderThatDisappearsEndsEveryVerbWithStatusFour) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
  };
  std::vector<std::string> many{"--manual", "9600", "ascii", "send"};
  for (int i = 0; i < 400; ++i) many.push_back("v");
  const Case cases[] = {
      {"listen", {"--manual", "9600", "ascii", "listen", "30", "continuous read"}},
      {"send", many},
  };
  for (const Case& c : cases) {
    StartSim({"--family", "gimlet2", "--protocol", "ascii", "--baud", "9600", "--interval", "20"});
    std::remove((dir_ + "/cli.out").c_str());
    Result r;
    const auto start = std::chrono::steady_clock::now();
    {
      Unplugger unplug(dir_ + "/cli.out", [this] { StopSim(); });
      r = Cli(c.args);
    }
    EXPECT_EQ(r.status, 4) << c.what << "\n" << r.err;
    EXPECT_EQ(r.err, "Reader disconnected.\n") << c.what;
    EXPECT_FALSE(r.out.empty()) << c.what;
    EXPECT_EQ(r.out.find("No answer"), std::string::npos) << c.what;
    // Not a speed check: listening on would last 30 s, and 400 time-outs as long.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << c.what;
  }
}

// ksw reads a logger card of 255 values in some 270 exchanges; the reader goes while it does.
// The trace file is written all the same.
TEST_F(CliTest, KswEndsWithStatusFourWhenTheReaderDisappears) {
  const std::string simLog = dir_ + "/sim.log", trace = dir_ + "/ksw-trace.txt";
  StartSim({"--family", "corvid1", "--protocol", "binary", "--card", "ksw", "--ksw-log", "255", "--log", simLog});
  Result r;
  {
    // About sixty commands into the run: the card is selected and its values are being read.
    Unplugger unplug(simLog, [this] { StopSim(); }, 3000);
    r = Cli({"--manual", "9600", "binary", "--trace-file", trace, "ksw", "read"});
  }
  EXPECT_EQ(r.status, 4) << r.err;
  EXPECT_EQ(r.err, "Reader disconnected.\n");
  EXPECT_EQ(r.out, "");  // values read up to then are not all the card holds: none are printed
  const std::string dump = ReadFile(trace);
  EXPECT_EQ(dump.rfind("O ", 0), 0u) << dump.substr(0, 200);
  // The exchange up to the end: many answers came before the reader went.
  size_t answers = 0;
  for (size_t at = 0; (at = dump.find("\n\nI ", at)) != std::string::npos; ++at) ++answers;
  EXPECT_GT(answers, 20u) << dump.substr(0, 200);
}

// --trace-file records the run from the first byte of opening to the reset of closing, and is
// written however the command ends.
TEST_F(CliTest, TraceFileRecordsTheWholeRun) {
  StartSim({"--family", "gimlet2", "--protocol", "ascii", "--baud", "9600"});
  const std::string trace = dir_ + "/trace.txt";
  Result r = Cli({"--manual", "9600", "ascii", "--trace-file", trace, "send", "v"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Gimlet 2.x\n");
  const std::regex record(R"(([IO]) \d\d:\d\d:\d\d\.\d{6}\n((?:[0-9A-F]{6}(?: [0-9A-F]{2}){1,16}\n)+)\n)");
  std::string dump = ReadFile(trace);
  std::vector<std::string> records;  // "O 76", "I 47 ..."
  for (std::sregex_iterator it(dump.begin(), dump.end(), record), end; it != end; ++it) {
    std::string bytes = (*it)[2];
    bytes = std::regex_replace(bytes, std::regex("(^|\n)[0-9A-F]{6}"), "");
    bytes = std::regex_replace(bytes, std::regex("\n"), "");
    records.push_back((*it)[1].str() + bytes);
  }
  // Every line of the file belongs to a record.
  EXPECT_EQ(std::regex_replace(dump, record, ""), "") << dump;
  ASSERT_GE(records.size(), 4u) << dump;
  EXPECT_EQ(records.front().substr(0, 1), "O");  // opening speaks first
  // The command line's "v" and its answer, then the reset that closes the reader: "x".
  const std::vector<std::string> tail(records.end() - 3, records.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"O 76", "I 47 69 6D 6C 65 74 20 32 2E 78 0D 0A", "O 78"})) << dump;

  // A run that fails still writes its trace: here no reader answers at all.
  StopSim();
  std::filesystem::remove(trace);
  r = Cli({"--port", "com1", "--fast", "--trace-file", trace, "identify"});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(std::filesystem::exists(trace));
  // A trace that cannot be written fails a command that succeeded otherwise.
  r = Cli({"--trace-file", dir_ + "/no/such/folder/t.txt", "des", "strength", "0123456789ABCDEF"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("can not write " + dir_ + "/no/such/folder/t.txt"), std::string::npos) << r.err;
  EXPECT_EQ(Cli({"--trace-file"}).status, 1);
}

TEST_F(CliTest, FilesThatAreNotSettingsFilesAndNumbersOutOfRange) {
  // Settings files that are no regular files, or too large, are refused with the reason.
  const std::string fifo = dir_ + "/pipe.cfg";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string big = dir_ + "/big.cfg";
  std::ofstream(big).close();
  std::filesystem::resize_file(big, 1024 * 1024 + 1);
  struct Case {
    std::string file;
    std::string reason;
  };
  const Case cases[] = {
      {dir_, "it is a folder, not a file"},
      {fifo, "it is not a regular file"},
      {"/dev/zero", "it is not a regular file"},
      {big, "it is larger than 1 MiB"},
      {dir_ + "/none.cfg", "no such file"},
  };
  for (const Case& c : cases) {
    const Result r = Cli({"apply", c.file});
    EXPECT_EQ(r.status, 1) << c.file;
    EXPECT_EQ(r.err, "quillon-cli: can not read " + c.file + ": " + c.reason + "\n");
  }
  // Numbers out of range are refused before anything is opened.
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"listen", "3000000"}, {"listen", "-1"}, {"--timeout", "0", "identify"},
        {"--timeout", "99999999999", "identify"}, {"--manual", "99999999999", "ascii", "identify"}}) {
    const Result r = Cli(bad);
    EXPECT_EQ(r.status, 1) << bad[0] << " " << bad[1];
    EXPECT_NE(r.err.find("Usage: quillon-cli"), std::string::npos);
  }
}

TEST_F(CliTest, APortInUseSaysSo) {
  StartSim({"--family", "gimlet2", "--protocol", "ascii", "--baud", "9600"});
  SerialPort holder;  // another program has the port
  ASSERT_EQ(holder.Open("com1"), SerialStatus::Ok);
  const Result r = Cli({"--manual", "9600", "ascii", "identify"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "Can not open communication device!\ncom1 is in use by another program.\n");
}

TEST_F(CliTest, ListenPrintsContinuousRead) {
  StartSim({"--family", "gimlet2", "--protocol", "ascii", "--baud", "9600", "--interval", "50"});
  const Result r = Cli({"--manual", "9600", "ascii", "listen", "1", "continuous read"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::istringstream lines(r.out);
  std::string line, first;
  int count = 0;
  while (std::getline(lines, line)) {
    if (first.empty()) first = line;
    EXPECT_EQ(line, first);  // the same card, again and again, one line each
    ++count;
  }
  EXPECT_GE(count, 5);
  EXPECT_FALSE(first.empty());
}

// Closing resets the reader ("x" in ASCII) unless --no-reset leaves it as it is; the answers are
// the same either way.
TEST_F(CliTest, NoResetClosesWithoutTheReset) {
  const std::string rx = dir_ + "/rx.log";
  StartSim({"--family", "gimlet2", "--protocol", "ascii", "--baud", "9600", "--log", rx});
  const std::regex reset("\\|x\\|");
  struct Case {
    std::vector<std::string> args;
    bool resets;
  };
  for (const Case& c : {Case{{"--manual", "9600", "ascii", "--no-reset", "send", "version"}, false},
                        Case{{"--manual", "9600", "ascii", "send", "version"}, true}}) {
    const size_t before = ReadFile(rx).size();  // the simulator appends to its log
    const Result r = Cli(c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Gimlet 2.x\n");
    const std::string heard = ReadFile(rx).substr(before);
    // Opening itself may send "x" while it identifies the reader; what counts is after "version".
    const size_t version = heard.rfind("|v|");
    ASSERT_NE(version, std::string::npos) << heard;
    EXPECT_EQ(std::regex_search(heard.substr(version), reset), c.resets) << heard;
  }
  EXPECT_NE(Cli({"--help"}).out.find("--no-reset"), std::string::npos);

  // ksw closes as the other verbs do: the last thing it sends is the reset ("x"), unless told not to.
  StartSim({"--family", "corvid1", "--protocol", "ascii", "--baud", "9600", "--card", "ksw"});
  const std::string trace = dir_ + "/ksw.txt";
  for (const bool noReset : {true, false}) {
    std::vector<std::string> args{"--manual", "9600", "ascii", "--trace-file", trace, "ksw", "stop"};
    if (noReset) args.insert(args.begin(), "--no-reset");
    const Result r = Cli(args);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string dump = ReadFile(trace);
    const size_t lastOut = dump.rfind("\nO ");
    ASSERT_NE(lastOut, std::string::npos) << dump;
    EXPECT_EQ(dump.find("\n000000 78\n\n", lastOut) != std::string::npos, !noReset) << dump.substr(lastOut);
  }
}

TEST_F(CliTest, PortsAndFailures) {
  StartSim({"--family", "gimlet2"});
  Result r = Cli({"ports"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(std::regex_search(r.out, std::regex("^com1 /dev/pts/[0-9]+\n"))) << r.out;

  // com9 is a dangling entry: it does not fall back to the fixed table's device.
  std::filesystem::create_symlink("/nonexistent-quillon-device", dir_ + "/com9");
  r = Cli({"--port", "com9", "--manual", "9600", "ascii", "identify"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "Can not open communication device!\ncom9 (" + dir_ + "/com9): No such file or directory.\n");

  StartSim({"--family", "unknown", "--baud", "460800"});
  r = Cli({"--fast", "identify"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "Can not open communication device!\n");

  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"send"}, {"--manual", "9600", "serial", "identify"}, {"--port", "lpt1", "identify"},
        {"listen", "soon"}, {"frobnicate"}, {}}) {
    r = Cli(bad);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Usage: quillon-cli"), std::string::npos);
  }
}

// A logger card holding three values (entry i: index 3 i, -5.0 + 0.3 i C, period 2 s) whose clock
// stands at 7 December 2026, 02:30:00 UTC: it was started an hour before.
TEST_F(CliTest, KswReadStartAndStop) {
  ::setenv("TZ", "UTC0", 1);
  StartSim({"--family", "corvid1", "--protocol", "binary", "--card", "ksw", "--ksw-clock", "1796610600",
            "--ksw-log", "3"});
  // Opened at the simulator's settings: probing is tested elsewhere.
  auto Ksw = [this](std::vector<std::string> args) {
    args.insert(args.begin(), {"--manual", "9600", "binary", "ksw"});
    return Cli(args);
  };
  Result r = Ksw({"read"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "07.12.2026;01:30:00;-5.000000\n"
            "07.12.2026;01:30:06;-4.700000\n"
            "07.12.2026;01:30:12;-4.400000\n");
  EXPECT_EQ(r.err, "");
  r = Ksw({"read", "--csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "time,temperature_c\n"
            "2026-12-07T01:30:00,-5.000000\n"
            "2026-12-07T01:30:06,-4.700000\n"
            "2026-12-07T01:30:12,-4.400000\n");

  // Started afresh, the card has measured once, inside the window: nothing logged yet.
  r = Ksw({"start", "20.0", "30.0", "2", "--peak"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Logger On\n");
  r = Ksw({"read", "--csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "time,temperature_c\n");
  r = Ksw({"stop"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Logger Off\n");

  // A window the card cannot hold: refused after reading the calibration.
  r = Ksw({"start", "-99.9", "30.0", "2"});
  EXPECT_EQ(r.status, 6);
  EXPECT_EQ(r.err, "Low T. or High T. lies outside the range of the card!\nCan not activate logging!\n");
}

TEST_F(CliTest, KswFailures) {
  // The block card in the field does not answer logger requests.
  StartSim({"--family", "quern", "--card", "mifare"});
  Result r = Cli({"ksw", "read"});
  EXPECT_EQ(r.status, 6);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Can not get temperature values or no values available!\nBe sure the card is in the field!\n");
  r = Cli({"ksw", "stop"});
  EXPECT_EQ(r.status, 6);
  EXPECT_EQ(r.err, "Can not deactivate logging!\nBe sure the card is in the field!\n");
  r = Cli({"ksw", "start", "20", "30", "2"});
  EXPECT_EQ(r.status, 6);
  EXPECT_EQ(r.err, "Can not activate logging!\n");

  // A reader without ISO 15693.
  StartSim({"--family", "gimlet2", "--card", "ksw"});
  r = Cli({"ksw", "read"});
  EXPECT_EQ(r.status, 6);
  EXPECT_NE(r.err.find("does not reach ISO 15693 cards"), std::string::npos) << r.err;

  // Bad arguments: nothing is opened or sent.
  const std::pair<std::vector<std::string>, const char*> bad[] = {
      {{"ksw", "start", "20", "30", "0"}, "Periode must be 1 to 65536 seconds!"},
      {{"ksw", "start", "warm", "30", "2"}, "Low T. and High T. must be numbers!"},
      {{"ksw", "start", "30", "20", "2"}, "High T. must not be below Low T.!"},
      {{"ksw", "start", "20", "30"}, "ksw start needs LOW HIGH PERIOD"},
      {{"ksw", "read", "--peak"}, "unexpected argument --peak"},
      {{"ksw", "erase"}, "ksw needs start, stop or read, not erase"},
      {{"ksw"}, "ksw needs start, stop or read"},
  };
  for (const auto& [args, error] : bad) {
    r = Cli(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind(std::string("quillon-cli: ") + error + "\n", 0), 0U) << r.err;
  }
}

}  // namespace

TEST_F(CliTest, DesEncryptsDecryptsAndRatesKeys) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"des", "encrypt", "0123456789ABCDEF", "4E6F772069732074"}, "3FA40E8A984D4815\n"},
      {{"des", "decrypt", "0123456789abcdef", "3fa40e8a984d4815"}, "4E6F772069732074\n"},
      // A short key and data are padded on the left, as the window does when they lose the focus.
      // (key 01h differs from the zero key only in a parity bit)
      {{"des", "encrypt", "1", "0"}, "8CA64DE9C1B123A7\n"},
      // 32 digits: triple DES; equal halves give the single DES result.
      {{"des", "encrypt", "0123456789ABCDEF0123456789ABCDEF", "4E6F772069732074"}, "3FA40E8A984D4815\n"},
      {{"des", "strength", "0101010101010101"}, "L: WEAK\nR: N/A\n"},
      {{"des", "strength", "0123456789ABCDEF01FE01FE01FE01FE"}, "L: GOOD\nR: SEMI WEAK\n"},
      {{"des", "strength", "AB1F1F1F1F0E0E0E0E"}, "L: GOOD\nR: WEAK\n"},  // 18 digits become 32
  };
  for (const Case& c : cases) {
    const Result r = Cli(c.args);
    EXPECT_EQ(r.status, 0) << c.args[2] << r.err;
    EXPECT_EQ(r.out, c.out) << c.args[2];
  }
  EXPECT_EQ(Cli({"des", "encrypt", "00"}).status, 1);
  EXPECT_EQ(Cli({"des", "encrypt", std::string(33, '1'), "00"}).status, 1);
}

class CliFirmwareTest : public CliTest {
 protected:
  std::string WriteEfw(const std::vector<uint8_t>& bytes, const std::string& name = "fw.efw") {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  std::vector<uint8_t> Payloads() {
    const std::string text = ReadFile(dir_ + "/payloads.bin");
    return {text.begin(), text.end()};
  }
  void StartReader(const std::string& family, std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"--family", family, "--protocol", "binary", "--baud", "115200",
                                  "--firmware-frames", "3", "--firmware-payloads", dir_ + "/payloads.bin"};
    args.insert(args.end(), extra.begin(), extra.end());
    StartSim(args);
  }
  static std::string LastLine(const std::string& text) {
    std::string t = text;
    if (!t.empty() && t.back() == '\n') t.pop_back();
    return t.substr(t.rfind('\n') == std::string::npos ? 0 : t.rfind('\n') + 1);
  }
};

TEST_F(CliFirmwareTest, UpdatesFromTheApplicationAndFromTheBootloader) {
  const auto plain = efw::SampleImage(3);
  const std::string file = WriteEfw(efw::Build(plain, "Sesame"));
  for (const char* family : {"gimlet2", "bootloader"}) {
    SCOPED_TRACE(family);
    StartReader(family);
    const Result r = Cli({"--manual", "115200", "binary", "firmware", file, "--eeprom"}, "Sesame\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Upload complete!\n");
    EXPECT_EQ(r.err, "Frame 1 of 3\nFrame 2 of 3\nFrame 3 of 3\n");
    EXPECT_EQ(Payloads(), efw::ExpectedPayloads(plain, true));
    EXPECT_EQ(r.out.find("Sesame"), std::string::npos);
  }
}

TEST_F(CliFirmwareTest, EveryFailureEndsWithItsMessageAndStatusFive) {
  const std::string good = WriteEfw(efw::Build(efw::SampleImage(3), "Sesame"));
  const std::string tiny = WriteEfw({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "tiny.efw");
  const std::string headerOnly = WriteEfw(efw::Build({}, "Sesame"), "header.efw");
  auto partial = efw::Build(efw::SampleImage(2), "Sesame");
  partial.insert(partial.end(), 40, 0x00);
  const std::string tail = WriteEfw(partial, "tail.efw");
  struct Case {
    const char* name;
    std::string family;
    std::vector<std::string> simArgs;  // after the binary protocol, so they may change it
    std::string file;
    std::string password;
    std::vector<std::string> cliArgs;
    std::string message;
  } cases[] = {
      {"missing", "bootloader", {}, dir_ + "/none.efw", "Sesame", {}, "Unable to open specified file!"},
      {"directory", "bootloader", {}, dir_, "Sesame", {}, "Unable to open specified file!"},
      {"tiny", "bootloader", {}, tiny, "Sesame", {}, "File too small, nothing to update!"},
      {"header only", "bootloader", {}, headerOnly, "Sesame", {}, "File too small, nothing to update!"},
      {"password", "bootloader", {}, good, "sesame", {}, "Password incorrect or invalid firmware file!"},
      {"PIN", "gimlet2", {}, good, "Sesame", {"--pin", "12345678"},
       "Error activating Bootloader!\r\nBe sure the PIN Code is correct!"},
      {"no update", "gimlet2", {"--no-firmware-update", "--protocol", "ascii"}, good, "Sesame", {},
       "Reader does not support Firmware update!"},
      {"E", "bootloader", {"--firmware-fault", "2:E"}, good, "Sesame", {},
       "Error during update process!\n\rRetry update process."},
      {"F", "bootloader", {"--firmware-fault", "2:F"}, good, "Sesame", {}, "Frame error!"},
      {"X", "bootloader", {"--firmware-fault", "1:X"}, good, "Sesame", {},
       "Firmware type does not match with modul type!"},
      {"partial chunk", "bootloader", {"--firmware-frames", "0"}, tail, "Sesame", {}, "Unexpected end of data!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartReader(c.family, c.simArgs);
    const bool ascii = std::find(c.simArgs.begin(), c.simArgs.end(), "ascii") != c.simArgs.end();
    std::vector<std::string> cli{"--manual", "115200", ascii ? "ascii" : "binary", "firmware", c.file};
    cli.insert(cli.end(), c.cliArgs.begin(), c.cliArgs.end());
    const Result r = Cli(cli, c.password + "\n");
    EXPECT_EQ(r.status, 5) << r.err;
    EXPECT_EQ(LastLine(r.out), c.message.substr(c.message.rfind('\n') + 1));
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
  }
}
