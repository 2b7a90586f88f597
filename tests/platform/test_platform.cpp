// The serial platform layer: port names and the port directory, and waits that signals interrupt.
#include <gtest/gtest.h>

#include <pty.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/port_names.h"
#include "platform/serial_port.h"

namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the length of a scope (unset when `value` is null).
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    if (value) ::setenv(name, value, 1); else ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (had_) ::setenv(name_, old_.c_str(), 1); else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

TEST(PortNames, FixedTableAndNameRules) {
  const ScopedEnv dir("COMPORT_DIR", "/nonexistent-quillon-ports");
  struct Case {
    const char* name;
    const char* device;  // "" = not a port name
  };
  const Case cases[] = {
      {"com1", "/dev/ttyS0"},       {"COM32", "/dev/ttyS31"},     {"com33", "/dev/ttyUSB0"},
      {"Com64", "/dev/ttyUSB31"},   {"com65", "/dev/ttyACM0"},    {"com96", "/dev/ttyACM31"},
      {"com97", "/dev/rfcomm0"},    {"com100", "/dev/rfcomm3"},   {"com0", ""},
      {"com101", ""},               {"com01", ""},                {"com", ""},
      {"ttyS0", ""},                {"com1x", ""},                {"\\\\.\\com1", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolvePortDevice(c.name), c.device) << c.name;
}

TEST(PortNames, PortDirectoryTakesPrecedenceInItsOrder) {
  struct Case {
    const char* comportDir;
    const char* xdg;
    const char* home;
    std::string expected;
  };
  const Case cases[] = {
      {"/tmp/ports", "/x/config", "/home/u", "/tmp/ports"},
      {nullptr, "/x/config", "/home/u", "/x/config/comports"},
      {"", "", "/home/u", "/home/u/.config/comports"},
  };
  for (const Case& c : cases) {
    const ScopedEnv dir("COMPORT_DIR", c.comportDir);
    const ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
    const ScopedEnv home("HOME", c.home);
    EXPECT_EQ(PortDirectory(), c.expected);
  }

  // An entry comN in the directory names the device; other numbers keep the fixed table.
  const fs::path ports = fs::temp_directory_path() / ("quillon-ports-" + std::to_string(::getpid()));
  fs::create_directories(ports);
  fs::create_symlink("/dev/null", ports / "com5");
  const ScopedEnv dir("COMPORT_DIR", ports.c_str());
  EXPECT_EQ(ResolvePortDevice("com5"), (ports / "com5").string());
  EXPECT_EQ(ResolvePortDevice("com6"), "/dev/ttyS5");
  fs::remove_all(ports);
}

void OnSignal(int) {}

TEST(SerialPort, AReadWaitInterruptedByASignalGoesOn) {
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  SerialPort port;
  ASSERT_EQ(port.Open(::ptsname(master)), SerialStatus::Ok);
  // A handler without SA_RESTART: the signal cuts poll() short with EINTR.
  struct sigaction action {};
  action.sa_handler = OnSignal;
  struct sigaction old {};
  ASSERT_EQ(::sigaction(SIGUSR1, &action, &old), 0);
  const pthread_t reader = ::pthread_self();
  std::thread other([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::pthread_kill(reader, SIGUSR1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    (void)!::write(master, "A", 1);
  });
  port.SetReadTimeout(2000);
  uint8_t byte = 0;
  const SerialStatus status = port.ReadByte(byte);
  other.join();
  ::sigaction(SIGUSR1, &old, nullptr);
  EXPECT_EQ(status, SerialStatus::Ok);
  EXPECT_EQ(byte, 'A');

  // Unsupported rates are told apart from a vanished device.
  EXPECT_EQ(port.SetBaudRate(14400), SerialStatus::Unsupported);
  EXPECT_EQ(port.SetBaudRate(115200), SerialStatus::Ok);
  port.Close();
  EXPECT_EQ(port.SetBaudRate(115200), SerialStatus::Gone);
  EXPECT_EQ(port.ReadByte(byte), SerialStatus::Gone);
  ::close(master);
  ::close(slave);
}


// A device that vanishes is told apart from a quiet one by every operation.
TEST(SerialPort, AVanishedDeviceIsGoneNotTimedOut) {
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  SerialPort port;
  ASSERT_EQ(port.Open(::ptsname(master)), SerialStatus::Ok);
  ::close(slave);
  port.SetReadTimeout(20);
  uint8_t byte = 0;
  std::array<uint8_t, 8> block{};
  size_t count = 99;
  EXPECT_EQ(port.ReadByte(byte), SerialStatus::TimedOut);
  EXPECT_EQ(port.ReadSome(block, count), SerialStatus::TimedOut);
  EXPECT_EQ(count, 0u);
  ::close(master);  // unplugged
  port.SetReadTimeout(5000);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(port.ReadByte(byte), SerialStatus::Gone);
  EXPECT_EQ(port.ReadSome(block, count), SerialStatus::Gone);
  const uint8_t data[3] = {1, 2, 3};
  size_t written = 99;
  EXPECT_EQ(port.Write(data, written), SerialStatus::Gone);
  EXPECT_EQ(written, 0u);
  // Not a speed check: a read that waited for its time-out would take 5 s each.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4000));
}

// A port-directory entry that is a dangling link names a device that is not there: comN does not
// open, and does not fall back to the fixed table. Why a port does not open is told in words.
TEST(SerialPort, DanglingEntryDoesNotOpenAndTheReasonIsTold) {
  const fs::path ports = fs::temp_directory_path() / ("quillon-dangling-" + std::to_string(::getpid()));
  fs::create_directories(ports);
  fs::create_symlink("/nonexistent-quillon-device", ports / "com1");
  const ScopedEnv dir("COMPORT_DIR", ports.c_str());
  EXPECT_EQ(ResolvePortDevice("com1"), (ports / "com1").string());
  SerialPort port;
  EXPECT_EQ(port.Open("com1"), SerialStatus::NotFound);
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(OpenFailureReason("com1"), "com1 (" + (ports / "com1").string() + "): No such file or directory.");
  for (const auto& entry : ListPorts()) EXPECT_NE(entry.name, "com1");

  // A port held by another opener is "in use"; once free it opens and the reason is empty.
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  fs::remove(ports / "com1");
  fs::create_symlink(::ptsname(master), ports / "com1");
  SerialPort holder;
  ASSERT_EQ(holder.Open("com1"), SerialStatus::Ok);
  EXPECT_EQ(OpenFailureReason("com1"), "com1 is in use by another program.");
  holder.Close();
  EXPECT_EQ(OpenFailureReason("com1"), "");
  ::close(master);
  ::close(slave);
  fs::remove_all(ports);
}

}  // namespace
