// The link's receive path fed with arbitrary reader bytes over a real pseudo-terminal: binary
// frames and ASCII lines in every read mode, with and without the station-ID prefix and the line
// repair of readers that end lines with LF CR. The answers must stay within their bounds, and the
// exchange trace must hold every byte taken off the line.
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "common/reader_buffer.h"
#include "link/reader_link.h"
#include "link/trace_recorder.h"
#include "fuzz_check.h"

namespace {
int g_master = -1;
ReaderPortPtr g_port;

int Waiting(int fd) {
  int n = 0;
  return ::ioctl(fd, FIONREAD, &n) == 0 ? n : 0;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  int slave = -1;
  if (::openpty(&g_master, &slave, nullptr, nullptr, nullptr) != 0) std::abort();
  char dir[] = "/tmp/quillon-fuzz-XXXXXX";
  if (::mkdtemp(dir) == nullptr) std::abort();
  ::setenv("COMPORT_DIR", dir, 1);
  std::filesystem::create_symlink(::ptsname(g_master), std::filesystem::path(dir) / "com1");
  // Driver time-outs of 0: every read returns at once, so one input costs no waiting.
  SetHighResolutionTimerAvailable(false);
  g_port = OpenReaderPort("com1", PortSettings{9600, ProtocolBinary}, 0);
  std::filesystem::remove_all(dir);
  if (!g_port) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 3000) return 0;  // the terminal's input queue holds 4 KiB
  const uint8_t control = data[0];
  CReaderPort* port = g_port.get();
  port->protocolMode = (control & 1) ? ProtocolBinary : ProtocolAscii;
  port->addressPrefix = (control >> 3) & 1;
  port->traceEnabled = (control >> 5) & 1;
  port->trace.clear();
  // Every byte the link takes off the line must be in the exchange trace, in order.
  TraceRecorder recorder;
  port->recorder = (control >> 6) & 1 ? &recorder : nullptr;
  const uint8_t modes[] = {ReadNormal, ReadRaw, ReadPoll, ReadNormal};
  SetReadMode(port, modes[(control >> 1) & 3]);
  CDeviceHalyard0 repairing;
  CDeviceGimlet2 plain;
  CReaderDevice* device = (control >> 4) & 1 ? static_cast<CReaderDevice*>(&repairing) : &plain;
  device->port = port;

  const int fd = port->handle.Descriptor();
  const size_t n = size - 1;
  if (n > 0 && ::write(g_master, data + 1, n) != static_cast<ssize_t>(n)) std::abort();
  // The pseudo-terminal passes bytes on asynchronously: wait until all have arrived.
  for (int i = 0; i < 1000 && Waiting(fd) < static_cast<int>(n); ++i) std::this_thread::sleep_for(std::chrono::microseconds(50));

  std::string answer;
  for (int round = 0; round < 4000; ++round) {
    ReceiveAnswerTimed(device, 0, answer);
    const bool binaryForm = port->readMode == ReadRaw || port->protocolMode == ProtocolBinary;
    if (binaryForm) {
      Check(answer.empty() || static_cast<uint8_t>(answer[0]) + 1u == answer.size());
    } else {
      Check(answer.size() <= 512);  // one line of at most 512, or lines that fit together
    }
    Check(port->receiveCount < kReceiveBufferSize);
    Check(port->trace.size() < kTraceCapacity);
    if (answer.empty() && Waiting(fd) == 0) break;
  }
  PurgeInput(port, 0);
  if (port->recorder) {
    recorder.EndReceived();
    std::string recorded;
    for (const TraceRecord& record : recorder.Records()) {
      Check(record.direction == TraceDirection::In && !record.bytes.empty());
      Check(record.bytes.size() <= kMaxTraceRecordBytes);
      recorded.append(record.bytes.begin(), record.bytes.end());
    }
    Check(recorded == std::string(reinterpret_cast<const char*>(data + 1), n));
    port->recorder = nullptr;
  }
  return 0;
}
