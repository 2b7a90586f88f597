// One bench-reader exchange at 38400 baud through the event-driven link, beside the same bytes
// exchanged by a bare write/poll/read loop on the same pseudo-terminal. The simulated reader
// waits the wire time of the command and its answer before answering, so the bare loop measures
// "wire time plus the simulator's answer time"; the link should stay close to it.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/cls_comunicazioni.h"
#include "bench/cls_philips.h"
#include "platform/serial_port.h"
#include "sim/vireo/bench_simulator.h"

namespace {

constexpr int kBaud = 38400;
constexpr int kAddress = 32;

struct Shared {
  Shared() {
    char tmpl[] = "/tmp/vireo-bench-XXXXXX";
    ::setenv("COMPORT_DIR", ::mkdtemp(tmpl), 1);
    vireo_sim::SimConfig config;
    config.reader.baudRate = kBaud;
    simulator = std::make_unique<vireo_sim::Simulator>(config);
    simulator->Start();
  }
  std::unique_ptr<vireo_sim::Simulator> simulator;
};

Shared& Sim() {
  static Shared shared;
  return shared;
}

// ReadState: the command frame and the answer frame with two state bytes.
const std::string kCommand = vireo::Philips(kAddress, 'P', vireo::cmd::ReadState(), true);
constexpr size_t kAnswerBytes = 1 + 2 + 4 + 1 + 1;

double WireSeconds() { return static_cast<double>(kCommand.size() + kAnswerBytes) * 10.0 / kBaud; }

void BM_LinkExchange38400(benchmark::State& state) {
  Sim();
  vireo::clsComunicazioni link;
  vireo::clsPhilips philips(link);
  link.SetCommPort(1);
  link.SetCommSettings("38400,N,8,1");
  link.SetAttivo(true);
  if (!link.PortOpen()) {
    state.SkipWithError("port did not open");
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    bool done = false;
    int result = -1;
    philips.ReadState(kAddress, [&](int esito, const std::optional<std::string>&) {
      done = true;
      result = esito;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (result != 0) state.SkipWithError("no answer");
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.counters["wire_ms"] = WireSeconds() * 1000;
  // Time of one exchange over the wire time of its bytes alone.
  state.counters["ratio_to_wire"] = seconds / (static_cast<double>(state.iterations()) * WireSeconds());
}

void BM_BareExchange38400(benchmark::State& state) {
  Sim();
  SerialPort port;
  if (port.Open("com1") != SerialStatus::Ok || port.SetBaudRate(kBaud) != SerialStatus::Ok) {
    state.SkipWithError("port did not open");
    return;
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(kCommand.data());
  uint8_t buffer[64];
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    port.DiscardInput();
    size_t written = 0;
    port.Write({bytes, kCommand.size()}, written);
    size_t got = 0;
    while (got < kAnswerBytes) {
      pollfd p{port.Descriptor(), POLLIN, 0};
      if (::poll(&p, 1, 5000) <= 0) break;
      const ssize_t n = ::read(port.Descriptor(), buffer, sizeof buffer);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    if (got < kAnswerBytes) state.SkipWithError("no answer");
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.counters["wire_ms"] = WireSeconds() * 1000;
  state.counters["ratio_to_wire"] = seconds / (static_cast<double>(state.iterations()) * WireSeconds());
}

BENCHMARK(BM_BareExchange38400)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_LinkExchange38400)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
