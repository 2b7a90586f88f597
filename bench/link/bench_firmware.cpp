// A 64-chunk firmware upload to the simulated bootloader at 115200 and 460800 baud, beside the
// wire time of the same bytes in both directions (10 bits per byte): each frame with its version
// query, and the answers.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "app/reader_session.h"
#include "link/firmware_upload.h"
#include "link/reader_link.h"
#include "sim/simulator.h"
#include "support/efw_builder.h"

namespace {

constexpr int kChunks = 64;

void BM_FirmwareUpload(benchmark::State& state) {
  const int baud = static_cast<int>(state.range(0));
  char tmpl[] = "/tmp/quillon-bench-fw-XXXXXX";
  ::setenv("COMPORT_DIR", ::mkdtemp(tmpl), 1);
  sim::SimConfig config;
  config.family = sim::Family::Bootloader;
  config.binary = true;
  config.baudRate = baud;
  config.firmwareFrames = kChunks;
  sim::Simulator simulator(config);
  if (!simulator.Start()) return state.SkipWithError("no simulator");
  ReaderSession session;
  OpenRequest request;
  request.probe = false;
  request.manualBaudRate = baud;
  request.manualProtocol = 1;
  if (session.Open("com1", request) != OpenResult::Opened) return state.SkipWithError("not opened");
  const std::vector<uint8_t> image = efw::Build(efw::SampleImage(kChunks), "bench");
  if (PrepareFirmware(session.Device(), FirmwareKeyFromPassword(std::string_view("bench")), image, 2) != kChunks) {
    return state.SkipWithError("image refused");
  }
  double wireSeconds = 0;
  for (auto _ : state) {
    simulator.ClearReceived();
    RestartFirmwareUpload();
    int result = FrameAccepted;
    while (result == FrameAccepted) result = UploadFirmwareFrame(session.Device());
    if (result != UploadComplete) return state.SkipWithError("upload failed");
    // Host bytes as the reader received them; reader bytes: per frame the version answer
    // ("Bootloader 1.2", 14 data bytes) and the one-letter answer, each framed with 5 bytes.
    const double hostBytes = static_cast<double>(simulator.ReceivedBytes().size());
    if (hostBytes < kChunks * 254.0) return state.SkipWithError("frames missing");
    wireSeconds += (hostBytes + kChunks * ((14 + 5) + (1 + 5))) * 10.0 / baud;
  }
  state.counters["wire_ms"] = 1000.0 * wireSeconds / static_cast<double>(state.iterations());
  session.Close(0);
}
BENCHMARK(BM_FirmwareUpload)->Arg(115200)->Arg(460800)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
