// quillon-sim: simulated reader(s) on a pseudo-terminal linked into the port directory.
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "sim/sim_card_iso.h"
#include "sim/sim_process.h"
#include "sim/simulator.h"

namespace {

// Set by the signal handler and polled by `main`. `volatile std::sig_atomic_t` is the type a
// handler may safely write.
volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) { g_stop = 1; }

// Prints the option list to the given stream: stdout for `--help`.
void Usage(FILE* out) {
  std::fputs(
      "Usage: quillon-sim [options]\n"
      "Simulates one or more RFID reader modules behind a pseudo-terminal named comN.\n"
      "\n"
      "  --family F          sorrel014 sorrel015 sorrel1 corvid1 gimlet20 gimlet2 tamsin1\n"
      "                      halyard0 halyard1 quern bootloader unknown (default gimlet2)\n"
      "  --protocol P        ascii or binary (default ascii)\n"
      "  --baud N            9600 19200 38400 57600 115200 230400 460800 (default 9600)\n"
      "  --station ID        station ID, hex (0x0A, 0Ah) or decimal; repeat for several readers\n"
      "                      on one line (binary protocol; default 1)\n"
      "  --prefix            binary answers carry the station ID as first data byte\n"
      "  --link comN         name in the port directory (default com1)\n"
      "  --port-dir DIR      port directory (default $COMPORT_DIR or ~/.config/comports)\n"
      "  --log FILE          append every received byte with a time stamp to FILE\n"
      "  --interval MS       time between card numbers in continuous read (default 100)\n"
      "  --delay MS          time before each answer (default 0)\n"
      "  --gap MS            quiet time that ends an ASCII command (default 5)\n"
      "  --pin HEX           PIN that starts the bootloader (default 3C5A96E1)\n"
      "  --firmware-frames N firmware frames the bootloader takes before \"R\" (default 8)\n"
      "  --no-firmware-update  the firmware cannot start its bootloader\n"
      "  --firmware-fault K:L  the bootloader answers L (E, F or X) to frame K, once\n"
      "  --firmware-silent K:N the bootloader ignores the first N sendings of frame K\n"
      "  --firmware-payloads FILE  write the payloads of the current upload to FILE\n"
      "  --card KIND         the card in the field: mifare iso14443b iso15693 desfire\n"
      "                      jewel myds wiegand wiegand-damaged ksw (default mifare)\n"
      "  --ksw-clock EPOCH   the logger card's clock stands at EPOCH (seconds since 1970)\n"
      "  --ksw-log N         the logger card holds N values (0..255), started an hour ago\n"
      "  --stream            send numbered lines (8 hex digits, CR LF) at the full line rate\n"
      "                      while a program holds the port at the reader's speed, waiting\n"
      "                      for a slow reader (lines sent are printed at the end)\n"
      "  --exit-with-parent  stop when the process that started us ends\n"
      "  --help              show this text\n",
      out);
}

// Accepts decimal, or hex written with a "0x"/"0X" prefix or an "h"/"H" suffix: "0x0A" and "0Ah"
// both give 10, and "10" gives 10. It returns false when nothing remains after the marker is
// removed, or when `strtol` stops before the end, so "0x" and "12z" are rejected.
bool ParseNumber(const std::string& text, long& value) {
  std::string t = text;
  int base = 10;
  // The `size() > 2` test leaves a bare "0x" in base 10, where `strtol` stops at the 'x' and the
  // text is rejected.
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    t = t.substr(2);
    base = 16;
  } else if (!t.empty() && (t.back() == 'h' || t.back() == 'H')) {
    t.pop_back();
    base = 16;
  }
  if (t.empty()) return false;
  char* end = nullptr;
  // `strtol` also accepts leading blanks and a sign, so "-5" parses as -5, and values out of range
  // are clamped. The range checks of each option reject such results.
  value = std::strtol(t.c_str(), &end, base);
  return end && *end == '\0';
}

}  // namespace

// Parses the options into a `SimConfig`, starts the simulator, then sleeps until a stop signal.
// Exit status 2 means a bad command line, 1 means the line could not be created, and 0 means a
// normal end.
int main(int argc, char** argv) {
  sim::SimConfig config;
  config.stations.clear();
  bool exitWithParent = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Consumes the next argument as the option's value, advancing `i`. If none remains, it prints
    // an error and the caller exits with status 2.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "quillon-sim: %s needs a value\n", arg.c_str());
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string v;
    long n = 0;
    if (arg == "--help" || arg == "-h") {
      Usage(stdout);
      return 0;
    } else if (arg == "--family") {
      if (!value(v)) return 2;
      if (!sim::ParseFamily(v, config.family)) {
        std::fprintf(stderr, "quillon-sim: unknown family '%s'\n", v.c_str());
        return 2;
      }
    } else if (arg == "--protocol") {
      if (!value(v)) return 2;
      if (v != "ascii" && v != "binary") {
        std::fprintf(stderr, "quillon-sim: protocol must be ascii or binary\n");
        return 2;
      }
      config.binary = v == "binary";
    } else if (arg == "--baud") {
      if (!value(v)) return 2;
      // Only the seven listed line rates are accepted. Hex forms also pass if their value is one
      // of them, so "2580h" is 9600.
      if (!ParseNumber(v, n) || (n != 9600 && n != 19200 && n != 38400 && n != 57600 && n != 115200 &&
                                 n != 230400 && n != 460800)) {
        std::fprintf(stderr, "quillon-sim: unsupported baud rate '%s'\n", v.c_str());
        return 2;
      }
      config.baudRate = static_cast<int>(n);
    } else if (arg == "--station") {
      if (!value(v)) return 2;
      // Station IDs run from 0x00 to 0xFE: "0Ah", "0x0A" and "10" all give station 10.
      if (!ParseNumber(v, n) || n < 0 || n > 0xFE) {
        std::fprintf(stderr, "quillon-sim: station ID must be 00h..FEh, not '%s'\n", v.c_str());
        return 2;
      }
      config.stations.push_back(static_cast<uint8_t>(n));
    } else if (arg == "--prefix") {
      config.prefix = true;
    } else if (arg == "--link") {
      if (!value(config.linkName)) return 2;
    } else if (arg == "--port-dir") {
      if (!value(config.portDirectory)) return 2;
    } else if (arg == "--log") {
      if (!value(config.logFile)) return 2;
    } else if (arg == "--gap") {
      if (!value(v)) return 2;
      if (!ParseNumber(v, n) || n < 1 || n > 1000) {
        std::fprintf(stderr, "quillon-sim: --gap takes milliseconds 1..1000\n");
        return 2;
      }
      config.commandGapMs = static_cast<int>(n);
    } else if (arg == "--interval" || arg == "--delay") {
      if (!value(v)) return 2;
      if (!ParseNumber(v, n) || n < 0 || n > 60000) {
        std::fprintf(stderr, "quillon-sim: %s takes milliseconds 0..60000\n", arg.c_str());
        return 2;
      }
      (arg == "--interval" ? config.continuousReadIntervalMs : config.answerDelayMs) = static_cast<int>(n);
    } else if (arg == "--pin") {
      if (!value(v)) return 2;
      // Exactly eight hex digits, with no prefix or suffix form.
      if (v.size() != 8 || v.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos) {
        std::fprintf(stderr, "quillon-sim: the PIN is 8 hex digits\n");
        return 2;
      }
      // Stored in upper case, so "3c5a96e1" and "3C5A96E1" name the same PIN.
      for (auto& ch : v) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      config.bootloaderPin = v;
    } else if (arg == "--card") {
      if (!value(v)) return 2;
      if (!sim::IsKnownCardKind(v)) {
        std::fprintf(stderr, "quillon-sim: --card takes one of %s\n", sim::kCardKinds);
        return 2;
      }
      config.card = v;
    } else if (arg == "--firmware-frames") {
      if (!value(v)) return 2;
      if (!ParseNumber(v, n) || n < 0 || n > 100000) {
        std::fprintf(stderr, "quillon-sim: --firmware-frames takes 0..100000\n");
        return 2;
      }
      config.firmwareFrames = static_cast<int>(n);
    } else if (arg == "--firmware-fault" || arg == "--firmware-silent") {
      if (!value(v)) return 2;
      const auto colon = v.find(':');
      long frame = 0;
      const std::string after = colon == std::string::npos ? std::string() : v.substr(colon + 1);
      const bool fault = arg == "--firmware-fault";
      // Takes "FRAME:X". A fault needs a single letter E, F or X ("3:E"); silence needs a count of
      // 1..100 ("3:2"). The frame must be at least 1.
      if (colon == std::string::npos || !ParseNumber(v.substr(0, colon), frame) || frame < 1 ||
          (fault ? (after.size() != 1 || std::string("EFX").find(after[0]) == std::string::npos)
                 : (!ParseNumber(after, n) || n < 1 || n > 100))) {
        std::fprintf(stderr, "quillon-sim: %s takes FRAME:%s\n", arg.c_str(), fault ? "E|F|X" : "COUNT");
        return 2;
      }
      // Both options write the same frame field, so when both are given, the frame of the last one
      // applies.
      config.bootloaderFaults.frame = static_cast<int>(frame);
      if (fault) {
        config.bootloaderFaults.answer = after[0];
      } else {
        config.bootloaderFaults.silentAttempts = static_cast<int>(n);
      }
    } else if (arg == "--firmware-payloads") {
      if (!value(config.firmwarePayloadFile)) return 2;
    } else if (arg == "--no-firmware-update") {
      config.firmwareUpdate = false;
    } else if (arg == "--ksw-clock") {
      if (!value(v)) return 2;
      // The clock takes any positive number of seconds, with no upper bound.
      if (!ParseNumber(v, n) || n <= 0) {
        std::fprintf(stderr, "quillon-sim: --ksw-clock takes seconds since 1970\n");
        return 2;
      }
      config.kswClock = n;
    } else if (arg == "--ksw-log") {
      if (!value(v)) return 2;
      if (!ParseNumber(v, n) || n < 0 || n > 255) {
        std::fprintf(stderr, "quillon-sim: --ksw-log takes 0..255\n");
        return 2;
      }
      config.kswLog = static_cast<int>(n);
    } else if (arg == "--stream") {
      config.stream = true;
    } else if (arg == "--exit-with-parent") {
      exitWithParent = true;
    } else {
      std::fprintf(stderr, "quillon-sim: unknown option '%s' (try --help)\n", arg.c_str());
      return 2;
    }
  }
  if (config.stations.empty()) config.stations.push_back(0x01);
  // Several stations on one line are only allowed with the binary protocol.
  if (!config.binary && config.stations.size() > 1) {
    std::fprintf(stderr, "quillon-sim: several stations need --protocol binary\n");
    return 2;
  }

  // A false result ends the program with status 0, before any simulator is created.
  if (!sim::InstallStopSignals(OnSignal, exitWithParent)) return 0;

  sim::Simulator simulator(config);
  // Status 1 distinguishes a failed line from a bad command line.
  if (!simulator.Start()) {
    std::fprintf(stderr, "quillon-sim: could not create the line\n");
    return 1;
  }
  // Prints one status line with the family, protocol, baud rate, link path or "(no link)", and the
  // pseudo-terminal path.
  std::printf("%s reader (%s, %d baud) on %s -> %s\n", sim::FamilyWord(config.family).c_str(),
              config.binary ? "binary" : "ascii", config.baudRate,
              simulator.LinkPath().empty() ? "(no link)" : simulator.LinkPath().c_str(),
              simulator.SlavePath().c_str());
  // Flushes immediately, because stdout is fully buffered when it is not a terminal, and the main
  // loop below does not return until a stop signal.
  std::fflush(stdout);
  while (!g_stop) pause();
  // Reached after a stop signal: `pause` returns once a handler has run, and `g_stop` ends the
  // loop.
  simulator.Stop();
  // The count of stream lines is printed only after `Stop`, so it includes every line sent.
  if (config.stream) std::printf("stream lines sent %llu\n", static_cast<unsigned long long>(simulator.StreamLinesSent()));
  return 0;
}
