// quillon-cli run as a program against quillon-sim run as a program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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

  Result Cli(std::vector<std::string> args) {
    args.insert(args.begin(), {QUILLON_CLI, "--timeout", "80"});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string out = dir_ + "/cli.out", err = dir_ + "/cli.err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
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

TEST_F(CliTest, PortsAndFailures) {
  StartSim({"--family", "gimlet2"});
  Result r = Cli({"ports"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(std::regex_search(r.out, std::regex("^com1 /dev/pts/[0-9]+\n"))) << r.out;

  r = Cli({"--port", "com9", "--manual", "9600", "ascii", "identify"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "Can not open communication device!\n");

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

}  // namespace
