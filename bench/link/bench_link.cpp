// One binary "read block" exchange through the link (also while recorded), beside the same exchange done as a bare
// write/poll/read loop on the same pseudo-terminal; and the cost of a port polled every 10 ms.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "common/reader_buffer.h"
#include "link/reader_link.h"
#include "platform/serial_port.h"
#include "sim/simulator.h"

namespace {

struct Bench {
  Bench() {
    char tmpl[] = "/tmp/quillon-bench-XXXXXX";
    ::setenv("COMPORT_DIR", ::mkdtemp(tmpl), 1);
    sim::SimConfig config;
    config.family = sim::Family::Gimlet2;
    config.binary = true;
    config.baudRate = 460800;
    simulator = std::make_unique<sim::Simulator>(config);
    simulator->Start();
  }
  std::unique_ptr<sim::Simulator> simulator;
};

Bench& Shared() {
  static Bench bench;
  return bench;
}

// A port to the shared simulator, opened as the application opens it by hand.
ReaderPortPtr OpenBenchPort(benchmark::State& state) {
  Shared();
  ReaderPortPtr port = OpenReaderPort("com1", PortSettings{460800, ProtocolBinary}, 0);
  if (!port) state.SkipWithError("port did not open");
  return port;
}

// Read and write system calls this thread has made (the kernel's own count).
struct IoCalls {
  long reads = 0, writes = 0;
};
IoCalls ThreadIoCalls() {
  IoCalls calls;
  std::ifstream io("/proc/thread-self/io");
  std::string key;
  long value = 0;
  while (io >> key >> value) {
    if (key == "syscr:") calls.reads = value;
    if (key == "syscw:") calls.writes = value;
  }
  return calls;
}
void ReportIoCalls(benchmark::State& state, const IoCalls& before) {
  const IoCalls after = ThreadIoCalls();
  const double n = static_cast<double>(state.iterations());
  state.counters["reads_per_exchange"] = n > 0 ? (after.reads - before.reads) / n : 0;
  state.counters["writes_per_exchange"] = n > 0 ? (after.writes - before.writes) / n : 0;
}

const std::string kBlockParameter = MakeCounted(std::string("\x01", 1));

// With a recorder the exchange is also recorded (the terminal's case); without, it is not.
void LinkExecuteReadBlock(benchmark::State& state, TraceRecorder* recorder) {
  ReaderPortPtr port = OpenBenchPort(state);
  if (!port) return;
  port->recorder = recorder;
  CDeviceGimlet2 device;
  device.port = port.get();
  std::string answer;
  ExecuteCommand(MakeCounted(std::string()), "select", &device, answer);
  // Block 1 is in sector 0, which takes a login with the card's transport key first.
  ExecuteCommand(MakeCounted(std::string("\x00\xAA\xFF\xFF\xFF\xFF\xFF\xFF", 8)), "login", &device, answer);
  const IoCalls before = ThreadIoCalls();
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    ExecuteCommand(kBlockParameter, "read block", &device, answer);
    if (CountedData(answer).size() != 16) {
      std::fprintf(stderr, "DIAG size %zu gone %d ms %.1f\n", answer.size(), int(port->deviceGone),
                   std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
      state.SkipWithError("no block");
    }
    benchmark::DoNotOptimize(answer);
  }
  ReportIoCalls(state, before);
}
void BM_LinkExecuteReadBlock(benchmark::State& state) { LinkExecuteReadBlock(state, nullptr); }
BENCHMARK(BM_LinkExecuteReadBlock)->UseRealTime();
void BM_LinkExecuteReadBlockRecorded(benchmark::State& state) {
  TraceRecorder recorder;
  LinkExecuteReadBlock(state, &recorder);
}
BENCHMARK(BM_LinkExecuteReadBlockRecorded)->UseRealTime();

void BM_BareWritePollRead(benchmark::State& state) {
  Shared();
  SerialPort port;
  if (port.Open("com1") != SerialStatus::Ok || port.SetBaudRate(460800) != SerialStatus::Ok) {
    state.SkipWithError("port did not open");
    return;
  }
  const std::string frame("\x02\x01\x03rb\x01\x13\x03", 8);  // read block 1, station 01h
  uint8_t buffer[300];
  const IoCalls before = ThreadIoCalls();
  for (auto _ : state) {
    size_t written = 0;
    port.Write(AsBytes(frame), written);
    // Read until the whole answer frame (02h 00h N data check 03h) is in.
    size_t held = 0;
    while (held < 3 || held < static_cast<size_t>(buffer[2]) + 5) {
      pollfd p{port.Descriptor(), POLLIN, 0};
      if (::poll(&p, 1, 300) <= 0) break;
      const ssize_t n = ::read(port.Descriptor(), buffer + held, sizeof buffer - held);
      if (n <= 0) break;
      held += static_cast<size_t>(n);
    }
    if (held != 21) state.SkipWithError("no block");
    benchmark::DoNotOptimize(buffer);
  }
  ReportIoCalls(state, before);
}
BENCHMARK(BM_BareWritePollRead)->UseRealTime();

// A port in Poll read mode, polled every 10 ms as the terminal does: CPU time per wall time.
void BM_PollEvery10ms(benchmark::State& state) {
  ReaderPortPtr port = OpenBenchPort(state);
  if (!port) return;
  CDeviceGimlet2 device;
  device.port = port.get();
  SetReadMode(port.get(), ReadPoll);
  std::string answer;
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    rusage before{}, after{};
    ::getrusage(RUSAGE_THREAD, &before);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 100; ++i) {
      ReceiveAnswer(&device, answer);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::getrusage(RUSAGE_THREAD, &after);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    cpu += seconds(after.ru_utime) - seconds(before.ru_utime) + seconds(after.ru_stime) - seconds(before.ru_stime);
  }
  state.counters["cpu_percent"] = wall > 0 ? 100.0 * cpu / wall : 0.0;
}
BENCHMARK(BM_PollEvery10ms)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
