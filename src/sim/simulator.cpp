#include "sim/simulator.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <thread>

#include "common/hex_text.h"
#include "platform/port_names.h"
#include "sim/sim_line.h"
#include "sim/sim_noise.h"
#include "sim/sim_reader.h"
#include "sim/sim_wake.h"

namespace sim {

namespace {
using Clock = std::chrono::steady_clock;
constexpr int kStreamTickMs = 2;
constexpr int kStreamIdleTickMs = 20;

// The slot in which a reader answers a broadcast is its station ID times this time at the
// line's speed, so that the readers of a line answer one after the other, lowest ID first, and
// the highest ID (FEh) still answers within the time a host listens after a broadcast.
struct SlotTime {
  int baud;
  int micros;
};
constexpr SlotTime kSlots[]{{9600, 7500},  {19200, 3800},  {38400, 1850}, {57600, 1300},
                            {115200, 500}, {230400, 250}, {460800, 140}};

Clock::duration Slot(int baud) {
  for (const auto& s : kSlots) {
    if (s.baud == baud) return std::chrono::microseconds(s.micros);
  }
  return std::chrono::microseconds(kSlots[0].micros);
}

// Ten bit times per character.
Clock::duration WireTime(size_t bytes, int baud) {
  return std::chrono::microseconds(static_cast<int64_t>(bytes) * 10'000'000 / std::max(baud, 1));
}

// An answer and the reader that sends it, at its own speed.
struct Outgoing {
  std::string bytes;
  int baud = 0;
  uint8_t station = 0;
  bool slotted = false;
};
}  // namespace

struct Simulator::Impl {
  SimConfig config;
  PtyLine line;
  std::string slavePath;
  std::string linkPath;
  std::vector<std::unique_ptr<SimReader>> readers;
  mutable std::mutex mutex;  // readers, received
  std::string received;
  std::string pendingInject;
  FILE* log = nullptr;
  WakeEvent wake;
  std::atomic<bool> stopping{false};
  Clock::time_point quietAt;
  // Answers to commands heard while a write waited for the program to read.
  std::vector<Outgoing> heardAnswers;
  std::atomic<bool> streaming{false};
  std::atomic<uint64_t> streamLinesSent{0};
  bool streamPaced = false;
  Clock::time_point streamBase;
  uint64_t streamBaseLines = 0;
  std::thread thread;
  bool running = false;

  SimReader* Find(uint8_t station) const {
    for (const auto& r : readers) {
      if (r->station() == station) return r.get();
    }
    return nullptr;
  }

  void Wake() const { wake.Set(); }

  // Waits until `until` unless asked to stop; false when stopping.
  bool SleepUntil(Clock::time_point until) const { return wake.WaitUntil(until, stopping); }
  bool Sleep(int ms) const { return ms <= 0 ? !stopping.load() : SleepUntil(Clock::now() + std::chrono::milliseconds(ms)); }

  void Log(const std::string& bytes, int speed, bool heard) {
    if (!log) return;
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    ::localtime_r(&ts.tv_sec, &local);
    std::fprintf(log, "%02d:%02d:%02d.%03ld RX", local.tm_hour, local.tm_min, local.tm_sec, ts.tv_nsec / 1000000);
    std::string shown;
    for (char ch : bytes) {
      const auto b = static_cast<unsigned char>(ch);
      std::fprintf(log, " %02X", b);
      shown.push_back(b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '.');
    }
    std::fprintf(log, "  |%s|", shown.c_str());
    if (!heard) std::fprintf(log, "  (line at %d baud: garbled for the reader)", speed);
    std::fprintf(log, "\n");
    std::fflush(log);
  }

  // Puts an answer on the line. Sent at a speed other than the line's, it arrives as the
  // garbage a receiver at the line's speed makes of it.
  void WriteOut(const Outgoing& o) {
    const int speed = line.LineSpeed();
    if (speed == 0) return;
    const std::string bytes = o.baud == speed ? o.bytes : ReceiveAtOtherSpeed(o.bytes, o.baud, speed);
    if (!bytes.empty()) Write(bytes);
  }

  // A write waits for the program however slow it reads, and hears its commands meanwhile.
  PtyLine::WriteEnd Write(std::string_view bytes) {
    return line.WriteBlocking(
        bytes, wake.fd(),
        [this](std::string_view heard) {
          auto wireEnd = Clock::now();
          if (!heard.empty()) {
            Hear(std::string(heard), heardAnswers, wireEnd);
          } else if (Clock::now() >= quietAt) {
            std::lock_guard lock(mutex);
            for (auto& r : readers) {
              if (r->CommandPending()) Collect(*r, r->LineQuiet(), heardAnswers);
            }
          }
        },
        // Other wake-ups (bytes to inject, the stream switched) are seen by the next turn of
        // the loop, which looks at them every time.
        [this] {
          wake.Drain();
          return stopping.load();
        });
  }

  // Bytes from the program, fed to every reader (as garbage to those at another speed).
  void Hear(const std::string& bytes, std::vector<Outgoing>& answers, Clock::time_point& wireEnd) {
    const int speed = line.LineSpeed();
    bool heard = false;
    {
      std::lock_guard lock(mutex);
      for (auto& r : readers) {
        if (speed == 0) continue;
        const bool same = r->baudRate() == speed;
        heard |= same;
        Collect(*r, r->Feed(same ? bytes : ReceiveAtOtherSpeed(bytes, speed, r->baudRate())), answers);
      }
      if (heard) received += bytes;
    }
    wireEnd += WireTime(bytes.size() + 1, speed);
    quietAt = wireEnd + std::chrono::milliseconds(config.commandGapMs);
    Log(bytes, speed, heard);
  }

  // Numbered lines at the first reader's full line rate while a program holds the port at its
  // speed. A line held up by a slow receiver goes on at its rate afterwards, without a burst to
  // catch up.
  static constexpr int kStreamLineBytes = 10;  // "%08X\r\n"
  void StreamTick() {
    int baud;
    {
      std::lock_guard lock(mutex);
      baud = readers.front()->baudRate();
    }
    // Lines start once the program has set the line to the reader's speed, so they start whole.
    const int speed = line.LineSpeed();
    if (!streaming || speed != baud || !line.PeerOpen()) {
      streamPaced = false;
      return;
    }
    const double linesPerSecond = baud / 10.0 / kStreamLineBytes;
    const auto maxBehind = static_cast<uint64_t>(linesPerSecond / 50) + 1;  // 20 ms of lines
    const auto now = Clock::now();
    const uint64_t sent = streamLinesSent;
    if (!streamPaced) {
      streamPaced = true;
      streamBase = now;
      streamBaseLines = sent;
    }
    uint64_t due = streamBaseLines + static_cast<uint64_t>(std::chrono::duration<double>(now - streamBase).count() * linesPerSecond);
    if (due > sent + maxBehind) {
      due = sent + maxBehind;
      streamBase = now;
      streamBaseLines = due;
    }
    if (due <= sent) return;
    std::string burst;
    burst.reserve((due - sent) * kStreamLineBytes);
    char text[16];
    for (uint64_t n = sent; n < due; ++n) {
      std::snprintf(text, sizeof text, "%08llX\r\n", static_cast<unsigned long long>(n & 0xFFFFFFFFu));
      burst += text;
    }
    if (Write(burst) == PtyLine::WriteEnd::Written) {
      streamLinesSent = due;
    } else {
      streamPaced = false;
    }
  }

  // A pty moves bytes at once; a real line needs ten bit times per character before the reader
  // has the whole command and the host has the first answer byte. Waiting until `wireEnd` keeps
  // the link's response-time measurement (first byte minus transmit time) meaningful. Answers to
  // a broadcast wait for their station's slot after it.
  void Deliver(std::vector<Outgoing>& out, Clock::time_point wireEnd) {
    if (out.empty() || !SleepUntil(wireEnd)) return;
    auto order = [](const Outgoing& o) { return o.slotted ? 1 + o.station : 0; };
    std::stable_sort(out.begin(), out.end(), [&](const Outgoing& a, const Outgoing& b) { return order(a) < order(b); });
    for (const auto& o : out) {
      if (o.slotted && !SleepUntil(wireEnd + o.station * Slot(o.baud))) return;
      if (!Sleep(config.answerDelayMs)) return;
      WriteOut(o);
    }
  }

  void Collect(SimReader& r, std::vector<Reply> replies, std::vector<Outgoing>& out) const {
    for (auto& reply : replies) out.push_back({std::move(reply.bytes), r.baudRate(), r.station(), reply.slotted});
  }

  void Run() {
    auto nextContinuous = Clock::now();
    quietAt = Clock::now();
    bool continuousWasOn = false;
    std::string buffer(512, '\0');
    while (!stopping) {
      bool anyContinuous = false;
      bool anyPending = false;
      {
        std::lock_guard lock(mutex);
        for (const auto& r : readers) {
          anyContinuous |= r->continuous();
          anyPending |= r->CommandPending();
        }
      }
      if (anyContinuous && !continuousWasOn) nextContinuous = Clock::now();
      continuousWasOn = anyContinuous;
      int timeout = -1;
      auto until = [&](Clock::time_point t) {
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(t - Clock::now()).count();
        const int wait = static_cast<int>(std::max<int64_t>(0, ms));
        timeout = timeout < 0 ? wait : std::min(timeout, wait);
      };
      if (anyContinuous) until(nextContinuous);
      if (anyPending) until(quietAt);
      // Until a program listens at the reader's speed, the stream only looks now and then.
      if (streaming) {
        const int tick = streamPaced ? kStreamTickMs : kStreamIdleTickMs;
        timeout = timeout < 0 ? tick : std::min(timeout, tick);
      }
      if (!heardAnswers.empty()) timeout = 0;
      pollfd fds[3] = {{line.masterFd(), POLLIN, 0}, {wake.fd(), POLLIN, 0}, {line.watchFd(), POLLIN, 0}};
      ::poll(fds, line.watchFd() >= 0 ? 3 : 2, timeout);
      if (stopping) break;
      if (fds[1].revents & POLLIN) wake.Drain();
      if (fds[2].revents & POLLIN) line.PeerOpen();  // a program came or went

      std::vector<Outgoing> answers;
      auto wireEnd = Clock::now();
      std::string inject;
      {
        std::lock_guard lock(mutex);
        inject.swap(pendingInject);
      }
      if (!inject.empty()) Write(inject);

      if (fds[0].revents & POLLIN) {
        const ssize_t n = ::read(line.masterFd(), buffer.data(), buffer.size());
        if (n > 0) Hear(std::string(buffer.data(), static_cast<size_t>(n)), answers, wireEnd);
      } else if (fds[0].revents & (POLLHUP | POLLERR)) {
        // Cannot happen while we hold the slave open; avoid spinning if it does.
        Sleep(10);
      } else if (anyPending && Clock::now() >= quietAt) {
        std::lock_guard lock(mutex);
        for (auto& r : readers) Collect(*r, r->LineQuiet(), answers);
      }
      Deliver(answers, wireEnd);
      // Commands heard while a write waited are answered once it is done.
      while (!heardAnswers.empty() && !stopping) {
        std::vector<Outgoing> late;
        late.swap(heardAnswers);
        Deliver(late, Clock::now());
      }
      StreamTick();

      if (anyContinuous && Clock::now() >= nextContinuous) {
        std::vector<Outgoing> numbers;
        {
          std::lock_guard lock(mutex);
          for (auto& r : readers) {
            std::string a = r->ContinuousAnswer();
            if (!a.empty()) numbers.push_back({std::move(a), r->baudRate(), r->station(), false});
          }
        }
        Deliver(numbers, Clock::now());
        nextContinuous = Clock::now() + std::chrono::milliseconds(std::max(1, config.continuousReadIntervalMs));
      }
    }
  }

  void Shutdown(bool removeLink) {
    if (thread.joinable()) {
      stopping = true;
      Wake();
      thread.join();
    }
    running = false;
    if (removeLink && !linkPath.empty()) RemovePortLink(linkPath, slavePath);
    line.Close();
    wake.Close();
    if (log) std::fclose(log);
    log = nullptr;
  }
};

Simulator::Simulator(SimConfig config) : impl_(std::make_unique<Impl>()) {
  impl_->config = std::move(config);
  if (impl_->config.stations.empty()) impl_->config.stations.push_back(0x01);
  const auto& c = impl_->config;
  // ASCII has no addressing: only the first reader of the line takes part.
  const size_t count = c.binary ? c.stations.size() : 1;
  ReaderSetup setup;
  setup.family = c.family;
  setup.binary = c.binary;
  setup.prefix = c.prefix;
  setup.baudRate = c.baudRate;
  setup.firmwareUpdate = c.firmwareUpdate;
  const std::string pin = HexPairsToBytes(c.bootloaderPin);
  setup.pin.assign(pin.begin(), pin.end());
  setup.firmwareFrames = c.firmwareFrames;
  setup.bootloaderFaults = c.bootloaderFaults;
  setup.firmwarePayloadFile = c.firmwarePayloadFile;
  setup.card = c.card;
  setup.kswCard = c.card == "ksw";
  setup.kswClock = c.kswClock;
  setup.kswLog = c.kswLog;
  for (size_t i = 0; i < count; ++i) {
    setup.station = c.stations[i];
    impl_->readers.push_back(std::make_unique<SimReader>(setup));
  }
}

Simulator::~Simulator() { Stop(); }

bool Simulator::Start() {
  Impl& d = *impl_;
  if (d.running) return true;
  if (!d.line.Open()) return false;
  d.slavePath = d.line.slavePath();
  if (!d.wake.Open()) {
    d.line.Close();
    return false;
  }
  if (!d.config.linkName.empty()) {
    const std::string dir = d.config.portDirectory.empty() ? PortDirectory() : d.config.portDirectory;
    d.linkPath = dir + "/" + d.config.linkName;
    std::string error;
    if (!CreatePortLink(d.linkPath, d.slavePath, error)) {
      std::fprintf(stderr, "quillon-sim: %s\n", error.c_str());
      d.linkPath.clear();
      d.Shutdown(false);
      return false;
    }
  }
  if (!d.config.logFile.empty()) d.log = std::fopen(d.config.logFile.c_str(), "a");
  d.stopping = false;
  d.streaming = d.config.stream;
  d.running = true;
  d.thread = std::thread([&d] { d.Run(); });
  return true;
}

void Simulator::Stop() { impl_->Shutdown(true); }

void Simulator::Vanish() {
  // An unplugged device: the line goes away (the program sees a hang-up) and so does its name.
  impl_->Shutdown(true);
}

const std::string& Simulator::SlavePath() const { return impl_->slavePath; }

std::string Simulator::LinkPath() const { return impl_->linkPath; }

void Simulator::InjectBytes(const std::string& bytes) {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->pendingInject += bytes;
  }
  impl_->Wake();
}

void Simulator::SetStreaming(bool on) {
  impl_->streaming = on;
  impl_->Wake();
}

uint64_t Simulator::StreamLinesSent() const { return impl_->streamLinesSent; }

std::string Simulator::ReceivedBytes() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->received;
}

void Simulator::ClearReceived() {
  std::lock_guard lock(impl_->mutex);
  impl_->received.clear();
}

uint8_t Simulator::Register(uint8_t station, uint8_t address) const {
  std::lock_guard lock(impl_->mutex);
  SimReader* r = impl_->Find(station);
  return r ? r->reg(address) : 0;
}

void Simulator::SetRegister(uint8_t station, uint8_t address, uint8_t value) {
  std::lock_guard lock(impl_->mutex);
  if (SimReader* r = impl_->Find(station)) r->reg(address) = value;
}

void Simulator::SetCardPresent(uint8_t station, bool present) {
  std::lock_guard lock(impl_->mutex);
  if (SimReader* r = impl_->Find(station)) r->card().present = present;
}

std::vector<uint8_t> Simulator::CardUid(uint8_t station) const {
  std::lock_guard lock(impl_->mutex);
  SimReader* r = impl_->Find(station);
  return r ? r->card().uid : std::vector<uint8_t>{};
}

std::vector<uint8_t> Simulator::CardBlock(uint8_t station, int block) const {
  std::lock_guard lock(impl_->mutex);
  SimReader* r = impl_->Find(station);
  if (!r || block < 0 || block >= kCardBlocks) return {};
  const auto& b = r->card().blocks[static_cast<size_t>(block)];
  return {b.begin(), b.end()};
}

bool Simulator::ContinuousReading(uint8_t station) const {
  std::lock_guard lock(impl_->mutex);
  SimReader* r = impl_->Find(station);
  return r && r->continuous();
}

Family Simulator::CurrentFamily(uint8_t station) const {
  std::lock_guard lock(impl_->mutex);
  SimReader* r = impl_->Find(station);
  return r ? r->family() : impl_->config.family;
}

int Simulator::FirmwareFramesReceived(uint8_t station) const {
  std::lock_guard lock(impl_->mutex);
  SimReader* r = impl_->Find(station);
  return r ? r->firmwareFrames() : 0;
}

std::vector<uint8_t> Simulator::FirmwarePayloads(uint8_t station) const {
  std::lock_guard lock(impl_->mutex);
  SimReader* r = impl_->Find(station);
  return r ? r->firmwarePayloads() : std::vector<uint8_t>{};
}

void Simulator::WithKswCard(uint8_t station, const std::function<void(SimKswCard&)>& use) {
  std::lock_guard lock(impl_->mutex);
  if (SimReader* r = impl_->Find(station)) use(r->kswCard());
}

}  // namespace sim
