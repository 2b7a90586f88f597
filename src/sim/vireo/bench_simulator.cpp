/*
 * Runs a BenchReader on a worker thread behind a pseudo-terminal, so a program that opens the
 * slave side, or its link in the port directory, talks to it as to a serial device. Run polls the
 * master descriptor and a wake event, and feeds received bytes to the reader only while the line
 * speed matches the reader's. It delays each answer by the time the bytes would take on a real
 * line, and sends unprompted tag answers in continuous read. The public methods take the thread's
 * mutex to read or change the reader, the received record, injected bytes and the silent flag.
 * Stop joins the thread before the line is closed.
 */
#include "sim/vireo/bench_simulator.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <thread>

#include "platform/port_names.h"
#include "sim/sim_line.h"
#include "sim/sim_wake.h"

namespace vireo_sim {

namespace {
// This is the limit handed to WriteAll for each send.
constexpr int kWriteTimeoutMs = 500;
}

struct Simulator::Impl {
  SimConfig config;
  BenchReader reader;
  sim::PtyLine line;
  std::string slavePath;
  std::string linkPath;
  mutable std::mutex mutex;  // reader, received, pendingInject, silent
  std::string received;
  std::string pendingInject;
  bool silent = false;
  FILE* log = nullptr;
  sim::WakeEvent wake;
  std::atomic<bool> stopping{false};
  std::thread thread;

  explicit Impl(SimConfig c) : config(std::move(c)), reader(config.reader), silent(config.silent) {}

  void Wake() const { wake.Set(); }
  // Waits on the wake event until the time passes, Wake is called or stopping is set. Run treats a
  // false result as the signal to leave its loop.
  bool Sleep(int64_t micros) const {
    return wake.WaitUntil(std::chrono::steady_clock::now() + std::chrono::microseconds(micros), stopping);
  }

  // Writes one line per transfer, such as "12:03:04.567 RX 02 69 ..  |.i..|" followed by the note.
  // Non-printable bytes show as dots, and the flush keeps the file current while the process runs.
  void Log(const char* direction, const std::string& bytes, const char* note) {
    if (!log) return;
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    ::localtime_r(&ts.tv_sec, &local);
    std::fprintf(log, "%02d:%02d:%02d.%03ld %s", local.tm_hour, local.tm_min, local.tm_sec, ts.tv_nsec / 1000000,
                 direction);
    std::string shown;
    for (char ch : bytes) {
      const auto b = static_cast<unsigned char>(ch);
      std::fprintf(log, " %02X", b);
      shown.push_back(b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '.');
    }
    std::fprintf(log, "  |%s|%s\n", shown.c_str(), note);
    std::fflush(log);
  }

  void Send(const std::string& bytes) {
    Log("TX", bytes, "");
    line.WriteAll(bytes, kWriteTimeoutMs, wake.fd());
  }

  // Ten bit times per character at the line speed.
  static int64_t WireMicros(size_t characters, int baud) {
    // At 9600 baud, 12 characters take 12 × 10,000,000 / 9600 = 12,500 µs. The max stops a zero
    // speed from dividing by zero.
    return static_cast<int64_t>(characters) * 10'000'000 / std::max(baud, 1);
  }

  void Run() {
    using Clock = std::chrono::steady_clock;
    auto nextContinuous = Clock::now();
    bool wasContinuous = false;
    std::string buffer(512, '\0');
    while (!stopping) {
      bool continuous;
      {
        std::lock_guard lock(mutex);
        // The silent flag also stops continuous answers.
        continuous = reader.continuous() && !silent;
      }
      // On entering continuous read, the first tag answer waits a full interval.
      if (continuous && !wasContinuous) nextContinuous = Clock::now() + std::chrono::milliseconds(config.continuousIntervalMs);
      wasContinuous = continuous;
      // A timeout of -1 blocks poll until input or a wake. In continuous read the timeout is the
      // time left before the next answer, never negative.
      int timeout = -1;
      if (continuous) {
        timeout = static_cast<int>(std::max<int64_t>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(nextContinuous - Clock::now()).count()));
      }
      pollfd fds[2] = {{line.masterFd(), POLLIN, 0}, {wake.fd(), POLLIN, 0}};
      ::poll(fds, 2, timeout);
      if (stopping) break;
      // The wake event is drained so the next poll does not return at once for the same wake.
      if (fds[1].revents & POLLIN) wake.Drain();

      std::string inject;
      {
        std::lock_guard lock(mutex);
        inject.swap(pendingInject);
      }
      // Injected bytes go out ahead of any answer to the data read in this pass.
      if (!inject.empty()) Send(inject);

      if (fds[0].revents & POLLIN) {
        const ssize_t n = ::read(line.masterFd(), buffer.data(), buffer.size());
        if (n > 0) {
          const std::string bytes(buffer.data(), static_cast<size_t>(n));
          const int speed = line.LineSpeed();
          std::vector<std::string> answers;
          int answerSpeed = speed;
          bool lineChanged = false;
          {
            std::lock_guard lock(mutex);
            // Bytes at another speed are logged but neither recorded nor fed to the reader.
            const bool heard = speed == reader.baudRate();
            Log("RX", bytes, heard ? "" : "  (ignored: line at another speed)");
            if (heard) {
              received += bytes;
              answers = reader.Feed(bytes);
              // A silent reader is still fed, so its state changes, but its answers are dropped.
              if (silent) answers.clear();
            }
          }
          if (!answers.empty()) {
            // The delay covers the command and every answer of this pass, plus the configured
            // answer delay, all counted at the speed the command arrived at.
            size_t answerBytes = 0;
            for (const auto& a : answers) answerBytes += a.size();
            // A pty moves bytes at once; a real line takes its time for the command and the answer.
            if (!Sleep(WireMicros(static_cast<size_t>(n) + answerBytes, answerSpeed) +
                       int64_t{config.answerDelayMs} * 1000)) {
              // If stopping is set during the delay, the thread ends without sending.
              break;
            }
            for (const auto& a : answers) Send(a);
          }
          {
            std::lock_guard lock(mutex);
            // The pending line is applied only after the answers are out, so the ACK to "57" still
            // uses the old address and speed.
            lineChanged = reader.ApplyPendingLine();
          }
          (void)lineChanged;
        }
      } else if (fds[0].revents & (POLLHUP | POLLERR)) {
        // On a hang-up or error there is nothing to read, and the 10 ms pause keeps the loop from
        // spinning.
        Sleep(10'000);
      }

      if (continuous && Clock::now() >= nextContinuous) {
        std::string answer;
        {
          std::lock_guard lock(mutex);
          // Both conditions are checked again under the lock, because continuous read may have
          // ended or the line speed changed since the top of the loop.
          if (reader.continuous() && line.LineSpeed() == reader.baudRate()) answer = reader.ContinuousAnswer();
        }
        if (!answer.empty()) Send(answer);
        // The next answer is timed from now and comes at least 1 ms later.
        nextContinuous = Clock::now() + std::chrono::milliseconds(std::max(1, config.continuousIntervalMs));
      }
    }
  }

  void Shutdown() {
    // Only a running thread is stopped and joined, so Shutdown can run again: Start calls it
    // through Stop, and so does the destructor.
    if (thread.joinable()) {
      stopping = true;
      Wake();
      thread.join();
    }
    if (!linkPath.empty()) sim::RemovePortLink(linkPath, slavePath);
    line.Close();
    wake.Close();
    if (log) std::fclose(log);
    log = nullptr;
  }
};

Simulator::Simulator(SimConfig config) : impl_(std::make_unique<Impl>(std::move(config))) {}
Simulator::~Simulator() { Stop(); }

bool Simulator::Start() {
  // Any previous line and thread are torn down first, so Start also serves as a restart.
  Stop();
  auto& d = *impl_;
  d.stopping = false;
  if (!d.line.Open()) return false;
  d.slavePath = d.line.slavePath();
  if (!d.config.linkName.empty()) {
    const std::string dir = d.config.portDirectory.empty() ? PortDirectory() : d.config.portDirectory;
    d.linkPath = dir + "/" + d.config.linkName;
    std::string error;
    // A link that cannot be made fails the whole start, and the pty is closed again.
    if (!sim::CreatePortLink(d.linkPath, d.slavePath, error)) {
      std::fprintf(stderr, "vireo-sim: %s\n", error.c_str());
      d.linkPath.clear();
      d.line.Close();
      return false;
    }
  }
  // A log file that cannot be opened leaves log null, and Log then writes nothing.
  if (!d.config.logFile.empty()) d.log = std::fopen(d.config.logFile.c_str(), "a");
  d.wake.Open();
  // The thread holds a reference into impl_, which lives until the destructor has joined the
  // thread through Stop.
  d.thread = std::thread([&d] { d.Run(); });
  return true;
}

void Simulator::Stop() { impl_->Shutdown(); }
const std::string& Simulator::SlavePath() const { return impl_->slavePath; }
std::string Simulator::LinkPath() const { return impl_->linkPath; }

std::string Simulator::ReceivedBytes() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->received;
}
void Simulator::ClearReceived() {
  std::lock_guard lock(impl_->mutex);
  impl_->received.clear();
}
void Simulator::InjectBytes(const std::string& bytes) {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->pendingInject += bytes;
  }
  impl_->Wake();
}
int Simulator::Address() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->reader.address();
}
int Simulator::BaudRate() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->reader.baudRate();
}
bool Simulator::Continuous() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->reader.continuous();
}
std::pair<int, int> Simulator::States() const {
  std::lock_guard lock(impl_->mutex);
  return {impl_->reader.state1(), impl_->reader.state2()};
}
std::vector<std::string> Simulator::TagUids() const {
  std::lock_guard lock(impl_->mutex);
  std::vector<std::string> out;
  for (const auto& t : impl_->reader.tags()) out.push_back(UidText(t));
  return out;
}
std::string Simulator::Block(int tag, int block) const {
  std::lock_guard lock(impl_->mutex);
  const auto& tags = impl_->reader.tags();
  if (tag < 0 || tag >= static_cast<int>(tags.size()) || block < 0 || block >= kBlocks) return {};
  // Uses the same two-digit encoding as the reader's Hex: block A0 03 FC 5A gives "A003FC5A".
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (uint8_t b : tags[static_cast<size_t>(tag)].blocks[static_cast<size_t>(block)]) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}
int Simulator::Selected() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->reader.selected();
}
void Simulator::SetSilent(bool silent) {
  std::lock_guard lock(impl_->mutex);
  impl_->silent = silent;
}

}  // namespace vireo_sim
