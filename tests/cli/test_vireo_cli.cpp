// vireo-cli as a program, against the simulated bench reader and a hand-played line.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "link/pty_line.h"
#include "sim/vireo/bench_simulator.h"

namespace {

// Result of one CLI run: status holds the process exit code, or -1 when the process did not end
// through exit, and out and err hold the text the process wrote to stdout and stderr.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the VIREO_CLI program through the shell, sending stdout and stderr to files in COMPORT_DIR.
// The static counter gives every call its own pair of files, so a later run, or the run on another
// thread, never reads an earlier run's output.
Outcome Cli(const std::string& args) {
  // Runs first because the next line builds a std::string from getenv("COMPORT_DIR"), which must
  // not be null.
  PtyLine::PrivatePortDirectory();
  static int n = 0;
  const std::string base = std::string(std::getenv("COMPORT_DIR")) + "/cli" + std::to_string(++n);
  const std::string line = std::string(VIREO_CLI) + " " + args + " >" + base + ".out 2>" + base + ".err";
  const int raw = std::system(line.c_str());
  Outcome o;
  // The tests expect status codes 0 to 4. A run killed by a signal maps to -1, so it matches none
  // of them.
  o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  o.out = Slurp(base + ".out");
  o.err = Slurp(base + ".err");
  return o;
}

class VireoCli : public ::testing::Test {
 protected:
  // Starts a simulated reader named "com4" in the same port directory the CLI searches. With a
  // continuous interval of 50 ms, "listen 1" has time to hear unsolicited answers.
  void SetUp() override {
    PtyLine::PrivatePortDirectory();
    vireo_sim::SimConfig config;
    config.linkName = "com4";
    config.portDirectory = std::getenv("COMPORT_DIR");
    config.continuousIntervalMs = 50;
    sim_ = std::make_unique<vireo_sim::Simulator>(config);
    ASSERT_TRUE(sim_->Start());
  }
  std::unique_ptr<vireo_sim::Simulator> sim_;
};

TEST_F(VireoCli, CommandsPrintWhatTheListShows) {
  const auto inv = Cli("--port com4 inventory --collision");
  EXPECT_EQ(inv.status, 0) << inv.err;
  EXPECT_EQ(inv.out, "E004010012345678\nE0040100AABBCCDD\nE004010055667788\n");
  EXPECT_EQ(Cli("--port com4 inventory").out, "E004010012345678\n");

  // "--port 4" reaches the same link as "com4". The second number is one less than the block
  // count: "write 3 1" carries two strings, which land in blocks 3 and 4.
  const auto write = Cli("--port 4 write 3 1 0badcafe 12345678 --code E004010055667788");
  EXPECT_EQ(write.status, 0) << write.err;
  EXPECT_EQ(sim_->Block(2, 3), "0BADCAFE");
  EXPECT_EQ(sim_->Block(2, 4), "12345678");
  // Lower-case hex written above comes back in upper case.
  EXPECT_EQ(Cli("--port com4 read 3 1 --selected").out, "0BADCAFE\n12345678\n");
  EXPECT_EQ(Cli("--port com4 write-single 63 A1B2C3D4").status, 0);
  EXPECT_EQ(Cli("--port com4 read-single 63").out, "A1B2C3D4\n");

  EXPECT_EQ(Cli("--port com4 set-state 3 15").status, 0);
  EXPECT_EQ(Cli("--port com4 state").out, "0315\n");

  // Continuous read: answers arrive by themselves until "DD".
  EXPECT_EQ(Cli("--port com4 continuous").status, 0);
  // After "continuous", answers arrive without any request, and "listen 1" prints whatever the
  // line delivered.
  const auto heard = Cli("--port com4 listen 1");
  EXPECT_EQ(heard.status, 0);
  EXPECT_NE(heard.out.find("<02>i`001"), std::string::npos) << heard.out;
  EXPECT_EQ(Cli("--port com4 exit-continuous").status, 0);
  EXPECT_FALSE(sim_->Continuous());

  // The reader takes the new address and speed after answering.
  EXPECT_EQ(Cli("--port com4 set-address 7 4").status, 0);
  // After set-address, the reader answers only when called with its new address and speed, so this
  // call must pass both.
  EXPECT_EQ(Cli("--port com4 --baud 38400 --address 7 state").out, "0315\n");
}

// Exit codes checked here are 1 for bad arguments or an unknown command, 2 for a port name with no
// link, and 3 for a reader that never answers.
TEST_F(VireoCli, ValidationPortAndTimeOut) {
  struct Case {
    const char* args;
    const char* message;
  } cases[] = {
      {"read 28 1", "Il valore di First Block non è valido"},
      {"read 0 16", "Il valore di N Block non è valido"},
      {"read-single 64", "Il valore di Block non è valido"},
      {"read 0 1 --code E00401001234567", "Il valore di Code non è valido"},
      {"write 0 2 11111111 22222222", "Il numero di stringhe blocchi è minore del valore del campo Num Blocchi"},
      {"write 0 0 1111111", "Il valore del campo Block String non è corretto"},
      {"write 0 0 11111111 --code 12", "Il valore del campo Code non è corretto"},
      {"set-state 4 0", "Il valore inserito non è valido"},
      {"frobnicate", "unknown command"},
  };
  // Each case must fail with status 1 and put its message on stderr.
  for (const auto& c : cases) {
    const auto o = Cli(std::string("--port com4 ") + c.args);
    EXPECT_EQ(o.status, 1) << c.args;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
  }
  // An empty receive log shows every argument check runs before the reader is ever contacted.
  EXPECT_TRUE(sim_->ReceivedBytes().empty());  // nothing reached the wire

  const auto missing = Cli("--port com99 state");
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("Seriale inesistente"), std::string::npos);

  // A silent simulator lets the CLI's wait for an answer run out, which gives status 3.
  sim_->SetSilent(true);
  EXPECT_EQ(Cli("--port com4 state").status, 3);
}

// Uses a hand-driven pty named "com5" instead of the simulator, so the test can send an answer
// whose check character is wrong, which must give status 4 and no output.
TEST(VireoCliHand, FailedCheckIsStatusFour) {
  PtyLine line("com5");
  ASSERT_TRUE(line.ok());
  Outcome o;
  // Cli blocks until it has an answer, so it runs on a thread while this thread plays the reader.
  // Joining before the checks makes o safe to read.
  std::thread run([&o] { o = Cli("--port com5 state"); });
  std::string got;
  // Polls up to 200 times until the CLI's request arrives, so the answer is sent only after the
  // request.
  for (int i = 0; i < 200 && got.empty(); ++i) got = line.Received(10);
  line.Send("\x02i`0000\x03\x01");  // wrong check character
  run.join();
  EXPECT_FALSE(got.empty());
  EXPECT_EQ(o.status, 4);
  EXPECT_EQ(o.out, "");
}

}  // namespace
