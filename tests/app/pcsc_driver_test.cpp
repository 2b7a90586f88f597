/*
 * Drives the PC/SC driver info logic through a fake control whose devices, identification answers,
 * run state and stop/start failures each test sets. The info object opens devices and keeps the
 * first one whose identification it accepts. It then asks that device for run state, port path and
 * version to build its status, version and button texts. Toggle stops or starts the driver and
 * returns an empty text on success or an error text on failure, and the info object closes the
 * device it kept when it is destroyed.
 */
#include "app/pcsc_driver.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// A driver whose devices, answers and failures the test decides.
class FakeDriver : public PcscDriverControl {
 public:
  // Only numbers listed here can be opened; any other number fails.
  std::map<int, std::string> identities;  // device number -> identification answer
  bool running = false;
  std::string portPath = "\\Device\\Serial0";
  std::string version = "2.1.4";
  bool stopFails = false;
  bool startFails = false;
  // -1 means that no device is open.
  int open = -1;
  int opens = 0;
  int closes = 0;

  // Opening closes the previous device first, so at most one device is open at a time and closes
  // counts every device that was left.
  bool OpenDevice(int n) override {
    CloseDevice();
    if (!identities.count(n)) return false;
    open = n;
    ++opens;
    return true;
  }
  void CloseDevice() override {
    if (open >= 0) ++closes;
    open = -1;
  }
  // Every request fails while no device is open. kPcscRunning answers with one byte: '\1' when
  // running, '\0' when halted.
  bool Request(uint32_t code, std::string& answer) override {
    answer.clear();
    if (open < 0) return false;
    switch (code) {
      case kPcscIdentify: answer = identities[open]; return true;
      case kPcscRunning: answer = std::string(1, running ? '\1' : '\0'); return true;
      case kPcscPortPath: answer = portPath; return true;
      case kPcscVersion: answer = version; return true;
      case kPcscStop:
        // A failing stop or start leaves the run state unchanged, which the failure test depends
        // on.
        if (stopFails) return false;
        running = false;
        return true;
      case kPcscStart:
        if (startFails) return false;
        running = true;
        return true;
    }
    // Unknown request codes fail.
    return false;
  }
};

TEST(PcscDriverInfo, NoDriver) {
  FakeDriver driver;
  PcscDriverInfo info(driver);
  info.Initialise();
  EXPECT_EQ(info.Status(), "no driver found");
  EXPECT_EQ(info.Version(), "N/A");
  EXPECT_EQ(info.ButtonText(), "Start");
  EXPECT_FALSE(info.ButtonEnabled());
  // Toggle without a driver returns an empty text and leaves the status unchanged.
  EXPECT_EQ(info.Toggle(), "");
  EXPECT_EQ(info.Status(), "no driver found");
}

TEST(PcscDriverInfo, SkipsForeignDevicesAndShowsThePort) {
  FakeDriver driver;
  driver.identities = {{0, "XYZ driver"}, {3, "QLN sc reader"}, {5, "QLN other"}};
  driver.running = true;
  {
    PcscDriverInfo info(driver);
    info.Initialise();
    EXPECT_EQ(driver.open, 3);  // the first device that identifies, not the foreign one
    // The status names only the last component of the port path, so "\Device\Serial0" is shown as
    // "Serial0".
    EXPECT_EQ(info.Status(), "running on Serial0");
    EXPECT_EQ(info.Version(), "2.1.4");
    EXPECT_EQ(info.ButtonText(), "Stop");
    EXPECT_TRUE(info.ButtonEnabled());
  }
  EXPECT_EQ(driver.open, -1);  // the dialog closes the device it kept
}

TEST(PcscDriverInfo, HaltedThenStartAndStop) {
  FakeDriver driver;
  driver.identities = {{0, "QLN"}};
  // This path reads \\.\COM3, and its last component "COM3" appears in the statuses below.
  driver.portPath = "\\\\.\\COM3";
  PcscDriverInfo info(driver);
  info.Initialise();
  EXPECT_EQ(info.Status(), "halted");
  EXPECT_EQ(info.ButtonText(), "Start");
  EXPECT_TRUE(info.ButtonEnabled());

  // An empty text means the toggle worked, and the status and button text follow the new run state
  // at once.
  EXPECT_EQ(info.Toggle(), "");
  EXPECT_EQ(info.Status(), "running on COM3");
  EXPECT_EQ(info.ButtonText(), "Stop");

  EXPECT_EQ(info.Toggle(), "");
  EXPECT_EQ(info.Status(), "halted");
  EXPECT_EQ(info.ButtonText(), "Start");
}

TEST(PcscDriverInfo, FailuresChangeNothing) {
  FakeDriver driver;
  driver.identities = {{1, "QLN"}};
  driver.running = true;
  driver.stopFails = true;
  PcscDriverInfo info(driver);
  info.Initialise();
  // A failed stop returns its error text and keeps the status and button as they were.
  EXPECT_EQ(info.Toggle(), "Unable to stop driver!");
  EXPECT_EQ(info.Status(), "running on Serial0");
  EXPECT_EQ(info.ButtonText(), "Stop");

  driver.running = false;
  driver.startFails = true;
  // Initialise reads the driver again, which is now halted, before the failing start is tried.
  info.Initialise();
  EXPECT_EQ(info.Toggle(), "Unable to start driver!");
  EXPECT_EQ(info.Status(), "halted");
  EXPECT_EQ(info.ButtonText(), "Start");
}

TEST(PcscDriverInfo, SystemControlFindsNoDriverHere) {
  // Uses the real system control and expects no PC/SC driver on the machine that runs the test.
  auto control = CreateSystemPcscDriverControl();
  PcscDriverInfo info(*control);
  info.Initialise();
  EXPECT_FALSE(info.Found());
  EXPECT_EQ(info.Status(), "no driver found");
  // Keeps the text after the last backslash, and returns text without a backslash unchanged.
  EXPECT_EQ(LastPathComponent("\\Device\\Serial0"), "Serial0");
  EXPECT_EQ(LastPathComponent("COM3"), "COM3");
}

}  // namespace
