#pragma once
// A bare pseudo-terminal linked into a private port directory as comN. The test plays the reader
// by hand: it writes exactly the bytes under test and reads what the program sent.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

class PtyLine {
 public:
  explicit PtyLine(const std::string& name = "com1") {
    PrivatePortDirectory();
    if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    link_ = std::filesystem::path(std::getenv("COMPORT_DIR")) / name;
    std::filesystem::remove(link_);
    std::filesystem::create_symlink(::ptsname(master_), link_);
  }
  ~PtyLine() {
    Vanish();
    std::error_code ec;
    std::filesystem::remove(link_, ec);
  }
  bool ok() const { return master_ >= 0; }

  void Send(const std::string& bytes) {
    if (master_ >= 0) (void)!::write(master_, bytes.data(), bytes.size());
  }
  // What the program wrote, collected until the line has been quiet for quietMs.
  std::string Received(int quietMs = 30) {
    std::string out;
    char buf[512];
    for (;;) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, quietMs) <= 0) break;
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }
  // The device disappears, as when a USB reader is unplugged.
  void Vanish() {
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
    master_ = slave_ = -1;
  }

  static void PrivatePortDirectory() {
    static const std::string dir = [] {
      char tmpl[] = "/tmp/quillon-test-XXXXXX";
      const char* d = ::mkdtemp(tmpl);
      ::setenv("COMPORT_DIR", d, 1);
      return std::string(d);
    }();
    (void)dir;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::filesystem::path link_;
};
