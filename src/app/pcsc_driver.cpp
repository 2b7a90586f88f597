/*
 * Finds a PC/SC driver among the character devices /dev/screader0 to /dev/screader31 and talks to
 * it through ioctl requests that take no input and return a short answer. PcscDriverInfo works on
 * any PcscDriverControl. Initialise finds the driver and fills the dialog texts, and Toggle then
 * stops or starts it. The found device stays open until the info object is destroyed.
 */
#include "app/pcsc_driver.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>

namespace {

class SystemPcscDriverControl final : public PcscDriverControl {
 public:
  ~SystemPcscDriverControl() override { CloseDevice(); }

  bool OpenDevice(int n) override {
    CloseDevice();
    const std::string path = "/dev/screader" + std::to_string(n);
    struct stat info {};
    // Only a character device can be the driver; anything else is left alone.
    if (::stat(path.c_str(), &info) != 0 || !S_ISCHR(info.st_mode)) return false;
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    return fd_ >= 0;
  }

  void CloseDevice() override {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  bool Request(uint32_t code, std::string& answer) override {
    answer.clear();
    if (fd_ < 0) return false;
    // The buffer is zero-filled one byte past the answer size, so a text answer read up to a zero
    // byte always stops inside it.
    std::array<char, kPcscAnswerSize + 1> buffer{};
    const int n = ::ioctl(fd_, static_cast<unsigned long>(code), buffer.data());
    if (n < 0) return false;
    // The ioctl's non-negative return is taken as the answer length, clipped to 127 bytes: 200
    // gives 127.
    const size_t length = static_cast<size_t>(n) > kPcscAnswerSize ? kPcscAnswerSize : static_cast<size_t>(n);
    answer.assign(buffer.data(), length);
    return true;
  }

 private:
  int fd_ = -1;
};

}  // namespace

std::unique_ptr<PcscDriverControl> CreateSystemPcscDriverControl() {
  return std::make_unique<SystemPcscDriverControl>();
}

std::string LastPathComponent(const std::string& path) {
  const size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

PcscDriverInfo::~PcscDriverInfo() {
  if (found_) control_.CloseDevice();
}

void PcscDriverInfo::Initialise() {
  status_ = "no driver found";
  version_ = "N/A";
  buttonText_ = "Start";
  buttonEnabled_ = false;
  found_ = false;
  // Stops at the first device whose identify answer starts with "QLN"; each device that fails is
  // closed before the next is tried.
  for (int n = 0; n < kPcscDeviceCount && !found_; ++n) {
    if (!control_.OpenDevice(n)) continue;
    std::string answer;
    if (control_.Request(kPcscIdentify, answer) && answer.compare(0, 3, "QLN") == 0) {
      found_ = true;
    } else {
      control_.CloseDevice();
    }
  }
  if (!found_) return;

  if (IsRunning()) {
    ShowRunning();
  } else {
    status_ = "halted";
    buttonText_ = "Start";
  }
  buttonEnabled_ = true;
  std::string version;
  // The version is kept up to its first zero byte; it stays N/A when the request fails.
  if (control_.Request(kPcscVersion, version)) version_ = version.substr(0, version.find('\0'));
}

bool PcscDriverInfo::IsRunning() {
  std::string answer;
  // Running means a non-empty answer with a non-zero first byte.
  return control_.Request(kPcscRunning, answer) && !answer.empty() && answer[0] != 0;
}

void PcscDriverInfo::ShowRunning() {
  std::string path;
  control_.Request(kPcscPortPath, path);
  // A port path such as /dev/ttyS0 is shown as running on ttyS0.
  status_ = "running on " + LastPathComponent(path.substr(0, path.find('\0')));
  buttonText_ = "Stop";
}

std::string PcscDriverInfo::Toggle() {
  // Until Initialise finds a driver, the button does nothing and reports no error.
  if (!found_) return {};
  std::string answer;
  if (IsRunning()) {
    if (!control_.Request(kPcscStop, answer)) return "Unable to stop driver!";
    status_ = "halted";
    buttonText_ = "Start";
  } else {
    if (!control_.Request(kPcscStart, answer)) return "Unable to start driver!";
    ShowRunning();
  }
  return {};
}
