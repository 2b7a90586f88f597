// vireo-sim: a simulated bench reader on a pseudo-terminal linked into the port directory.
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "sim/sim_process.h"
#include "sim/vireo/bench_simulator.h"

namespace {

// Set only by OnSignal. The main loop checks it each time pause returns.
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

void Usage(FILE* out) {
  std::fputs(
      "Usage: vireo-sim [options]\n"
      "Simulates the bench reader behind a pseudo-terminal named comN.\n"
      "\n"
      "  --address N         reader address 0..32 (default 32)\n"
      "  --baud N            1200 2400 4800 9600 19200 38400 (default 9600)\n"
      "  --tag UID           a tag in the field, 16 hex digits; repeat for several\n"
      "                      (default E004010012345678 E0040100AABBCCDD E004010055667788)\n"
      "  --no-tags           no tag in the field\n"
      "  --link comN         name in the port directory (default com1)\n"
      "  --port-dir DIR      port directory (default $COMPORT_DIR or ~/.config/comports)\n"
      "  --log FILE          append every byte received and sent, with a time stamp, to FILE\n"
      "  --interval MS       time between tag answers in continuous read (default 200)\n"
      "  --delay MS          time before each answer (default 0)\n"
      "  --exit-with-parent  stop when the process that started us ends\n"
      "  --help              show this text\n",
      out);
}

// Only digits are accepted, at most nine, so strtol cannot overflow and a sign or a space is
// refused. The value must then lie within lo..hi.
bool Number(const std::string& text, long lo, long hi, long& value) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  value = std::strtol(text.c_str(), nullptr, 10);
  return value >= lo && value <= hi;
}

}  // namespace

int main(int argc, char** argv) {
  vireo_sim::SimConfig config;
  bool exitWithParent = false;
  bool ownTags = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    std::string v;
    // Takes the next argument into v and moves i past it. When the option is the last argument, it
    // prints a message and returns false.
    auto value = [&] {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "vireo-sim: %s needs a value\n", arg.c_str());
        return false;
      }
      v = argv[++i];
      return true;
    };
    long n = 0;
    if (arg == "--help" || arg == "-h") {
      Usage(stdout);
      return 0;
    } else if (arg == "--address") {
      if (!value()) return 2;
      if (!Number(v, 0, 32, n)) {
        std::fprintf(stderr, "vireo-sim: the address is 0..32\n");
        return 2;
      }
      config.reader.address = static_cast<int>(n);
    } else if (arg == "--baud") {
      if (!value()) return 2;
      // Only the six listed speeds pass. Number first rejects any text that is not a plain number.
      if (!Number(v, 1, 100000, n) || (n != 1200 && n != 2400 && n != 4800 && n != 9600 && n != 19200 && n != 38400)) {
        std::fprintf(stderr, "vireo-sim: unsupported baud rate '%s'\n", v.c_str());
        return 2;
      }
      config.reader.baudRate = static_cast<int>(n);
    } else if (arg == "--tag") {
      if (!value()) return 2;
      // MakeTag only validates the text here; BenchReader's constructor builds the real tags.
      if (!vireo_sim::MakeTag(v, 0)) {
        std::fprintf(stderr, "vireo-sim: a tag identifier is 16 hex digits, not '%s'\n", v.c_str());
        return 2;
      }
      // The first --tag drops the three default tags and later ones add to the list. A --no-tags
      // before them has already emptied it, so nothing more is cleared.
      if (!ownTags) config.reader.tags.clear();
      ownTags = true;
      // The identifier is stored upper-case; MakeTag accepts either case.
      for (auto& c : v) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      config.reader.tags.push_back(v);
    } else if (arg == "--no-tags") {
      ownTags = true;
      config.reader.tags.clear();
    } else if (arg == "--link") {
      if (!value()) return 2;
      config.linkName = v;
    } else if (arg == "--port-dir") {
      if (!value()) return 2;
      config.portDirectory = v;
    } else if (arg == "--log") {
      if (!value()) return 2;
      config.logFile = v;
    } else if (arg == "--interval" || arg == "--delay") {
      if (!value()) return 2;
      // The interval must be at least 1 ms and the delay may be 0. Both are at most 60000 ms.
      if (!Number(v, arg == "--interval" ? 1 : 0, 60000, n)) {
        std::fprintf(stderr, "vireo-sim: %s takes milliseconds\n", arg.c_str());
        return 2;
      }
      (arg == "--interval" ? config.continuousIntervalMs : config.answerDelayMs) = static_cast<int>(n);
    } else if (arg == "--exit-with-parent") {
      exitWithParent = true;
    } else {
      std::fprintf(stderr, "vireo-sim: unknown option '%s' (try --help)\n", arg.c_str());
      return 2;
    }
  }

  // The stop handlers go in before the simulator starts. When installing them reports false, the
  // program ends with status 0.
  if (!sim::InstallStopSignals(OnSignal, exitWithParent)) return 0;

  vireo_sim::Simulator simulator(config);
  // A line that cannot be made ends with status 1; bad options have already returned 2.
  if (!simulator.Start()) {
    std::fprintf(stderr, "vireo-sim: could not create the line\n");
    return 1;
  }
  // Prints one line with the address, speed, tag count, link and slave path. The flush makes it
  // appear at once even when stdout is not a terminal.
  std::printf("bench reader (address %d, %d baud, %zu tags) on %s -> %s\n", config.reader.address,
              config.reader.baudRate, config.reader.tags.size(),
              simulator.LinkPath().empty() ? "(no link)" : simulator.LinkPath().c_str(), simulator.SlavePath().c_str());
  std::fflush(stdout);
  while (!g_stop) pause();
  // Reached after a stop signal. Stop joins the thread and removes the link before exit.
  simulator.Stop();
  return 0;
}
