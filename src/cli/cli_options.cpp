/*
 * Turns the command line into a CliOptions. Flags are read until the first command word; after it,
 * every word is kept in lines, except the seconds of listen. Post-checks then enforce each
 * command's argument count, move the apply file into settingsFile, and hand the ksw words to
 * ParseKswArguments, which replaces lines with kswAction, kswPeak, kswCsv and kswWindow. Request
 * turns the link flags into the OpenRequest used by the session, and CliUsage gives the text main
 * prints for help and after a failed parse.
 */
#include "cli/cli_options.h"

#include <algorithm>
#include <charconv>

#include "platform/port_names.h"

namespace {
// Succeeds only when the whole text is a decimal int in range. An empty text, " 5" or "+5" fails,
// since from_chars takes no sign or spaces. A partly valid text such as "12x" still stores 12 in
// value before false is returned, so value means something only on true.
bool ToInt(const std::string& text, int& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}
// Bounds that keep every figure derived from them (milliseconds, deadlines) inside an int.
constexpr int kMaxListenSeconds = 1000000;
constexpr int kMaxTimeoutMs = 600000;

// ksw start LOW HIGH PERIOD [--peak] | ksw stop | ksw read [--csv]
bool ParseKswArguments(CliOptions& options, std::string& error) {
  // Moves the words out of lines, so lines is empty on success and the later check for stray words
  // sees none. The first word is the action.
  std::vector<std::string> words = std::move(options.lines);
  options.lines.clear();
  if (words.empty()) {
    error = "ksw needs start, stop or read";
    return false;
  }
  options.kswAction = words.front();
  words.erase(words.begin());
  // Removes the first matching flag from anywhere among the words. A repeated flag leaves its
  // second copy, which then counts as an extra word.
  auto takeFlag = [&words](const char* flag) {
    const auto it = std::find(words.begin(), words.end(), flag);
    if (it == words.end()) return false;
    words.erase(it);
    return true;
  };
  if (options.kswAction == "start") {
    options.kswPeak = takeFlag("--peak");
    // Counted after --peak is removed, so "start 2 8 60 --peak" and "start --peak 2 8 60" both
    // leave the three numbers in the order LOW HIGH PERIOD.
    if (words.size() != 3) {
      error = "ksw start needs LOW HIGH PERIOD";
      return false;
    }
    return ParseKswWindow(words[0], words[1], words[2], options.kswWindow, error);
  }
  // --csv is taken only for read. After stop it stays in the words and is reported as an
  // unexpected argument.
  if (options.kswAction == "read") options.kswCsv = takeFlag("--csv");
  if (options.kswAction != "read" && options.kswAction != "stop") {
    error = "ksw needs start, stop or read, not " + options.kswAction;
    return false;
  }
  if (!words.empty()) {
    error = "unexpected argument " + words.front();
    return false;
  }
  return true;
}

}  // namespace

// Manual settings turn probing off. manualBaud and manualProtocol are copied as parsed whatever
// manual is.
OpenRequest CliOptions::Request() const {
  OpenRequest request;
  request.probe = !manual;
  request.fast = fast;
  request.manualBaudRate = manualBaud;
  request.manualProtocol = manualProtocol;
  return request;
}

std::string CliUsage() {
  return "Usage: quillon-cli ports\n"
         "       quillon-cli [OPTIONS] identify\n"
         "       quillon-cli [OPTIONS] send LINE...\n"
         "       quillon-cli [OPTIONS] listen SECONDS [LINE...]\n"
         "       quillon-cli [OPTIONS] registers\n"
         "       quillon-cli [OPTIONS] apply FILE.cfg\n"
         "       quillon-cli des encrypt|decrypt KEY DATA\n"
         "       quillon-cli des strength KEY\n"
         "       quillon-cli [OPTIONS] firmware FILE.efw [--pin PIN] [--eeprom]\n"
         "                         (the password is read from the terminal or standard input)\n"
         "       quillon-cli [OPTIONS] ksw start LOW HIGH PERIOD [--peak]\n"
         "       quillon-cli [OPTIONS] ksw stop\n"
         "       quillon-cli [OPTIONS] ksw read [--csv]\n"
         "\n"
         "Options:\n"
         "  --port comN            port to open (default com1)\n"
         "  --fast                 probe with read-user-port instead of get-station-ID\n"
         "  --manual BAUD ascii|binary\n"
         "                         open at this rate and protocol without probing\n"
         "  --timeout MS           answer time-out in milliseconds (default 300)\n"
         "  --broadcast            address binary frames to every reader (FFh)\n"
         "  --timing               print the response time after each answer\n"
         "  --trace                print the bytes exchanged before each answer\n"
         "  --trace-file FILE      record every byte exchanged, from opening the port to the\n"
         "                         end of the command, and write it to FILE as a hex dump\n"
         "                         (\"I\": from the reader, \"O\": to the reader) for\n"
         "                         text2pcap -D -t \"%H:%M:%S.%f\" FILE out.pcapng\n"
         "  --macro-file FILE      macros for send '\"NAME\"' (default Quillon.mac here)\n"
         "  --no-reset             close without resetting the reader (and without the wait\n"
         "                         after the reset): the reader is left as it is\n"
         "  --help, --version\n"
         "\n"
         "LINE is a terminal line: \"Command:Data (remark)\", for example \"read block:01\".\n"
         "\"x\" or \"reset\" without data resets the reader (close and open again).\n"
         "A LINE in double quotes plays that macro's lines in order.\n";
}

// Returns false with error left empty when no command word was found, so main prints only the
// usage. --help and --version return at once and ignore the rest of the line, but only when they
// come before the command word.
bool ParseCliOptions(const std::vector<std::string>& args, CliOptions& options, std::string& error) {
  bool haveCommand = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Reads the next word as the flag's value and advances i past it. At the end of the arguments
    // it fails with "X needs a value".
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    // After the command word nothing is parsed as a flag: "send --trace x" stores "--trace" as a
    // line.
    if (haveCommand) {
      // A listenMs of -1 marks that the seconds are still due, so only the first word after listen
      // is read as seconds. For example, "listen 5 x" gives listenMs 5000 and lines ["x"], and the
      // limit of 1000000 s gives 1e9 ms, below INT_MAX of 2147483647.
      if (options.command == CliCommand::Listen && options.listenMs < 0) {
        int seconds = 0;
        if (!ToInt(a, seconds) || seconds < 0 || seconds > kMaxListenSeconds) {
          error = "listen needs a number of seconds from 0 to " + std::to_string(kMaxListenSeconds);
          return false;
        }
        options.listenMs = seconds * 1000;
      } else {
        options.lines.push_back(a);
      }
      continue;
    }
    std::string v;
    if (a == "--help" || a == "-h") {
      options.command = CliCommand::Help;
      return true;
    } else if (a == "--version") {
      options.command = CliCommand::Version;
      return true;
    } else if (a == "--port") {
      if (!value(v)) return false;
      if (!PortNumber(v)) {
        error = "bad port name " + v + " (com1 to com100)";
        return false;
      }
      options.port = v;
    } else if (a == "--fast") {
      options.fast = true;
    } else if (a == "--manual") {
      // --manual takes two values, the rate and then the protocol. manual is set only when both
      // are valid.
      if (!value(v)) return false;
      if (!ToInt(v, options.manualBaud) || options.manualBaud <= 0) {
        error = "bad baud rate " + v;
        return false;
      }
      if (!value(v)) return false;
      if (v == "ascii") {
        options.manualProtocol = 0;
      } else if (v == "binary") {
        options.manualProtocol = 1;
      } else {
        error = "protocol must be ascii or binary";
        return false;
      }
      options.manual = true;
    } else if (a == "--timeout") {
      if (!value(v)) return false;
      // Zero is refused as well. The callers set a port time-out only for a positive value, so 0
      // would otherwise be accepted and do nothing.
      if (!ToInt(v, options.timeoutMs) || options.timeoutMs <= 0 || options.timeoutMs > kMaxTimeoutMs) {
        error = "bad time-out " + v + " (1 to " + std::to_string(kMaxTimeoutMs) + " ms)";
        return false;
      }
    } else if (a == "--macro-file") {
      if (!value(options.macroFile)) return false;
    } else if (a == "--broadcast") {
      options.broadcast = true;
    } else if (a == "--timing") {
      options.timing = true;
    } else if (a == "--trace") {
      options.trace = true;
    } else if (a == "--trace-file") {
      if (!value(options.traceFile)) return false;
      // An empty name is what main reads as no trace file, so it is refused rather than quietly
      // turning recording off.
      if (options.traceFile.empty()) {
        error = "--trace-file needs a file name";
        return false;
      }
    } else if (a == "--no-reset") {
      options.noReset = true;
    } else if (a == "ports") {
      options.command = CliCommand::Ports;
      haveCommand = true;
    } else if (a == "identify") {
      options.command = CliCommand::Identify;
      haveCommand = true;
    } else if (a == "send") {
      options.command = CliCommand::Send;
      haveCommand = true;
    } else if (a == "registers") {
      options.command = CliCommand::Registers;
      haveCommand = true;
    } else if (a == "apply") {
      options.command = CliCommand::Apply;
      haveCommand = true;
    } else if (a == "des") {
      options.command = CliCommand::Des;
      haveCommand = true;
    } else if (a == "firmware") {
      options.command = CliCommand::Firmware;
      haveCommand = true;
    } else if (a == "ksw") {
      options.command = CliCommand::Ksw;
      haveCommand = true;
    } else if (a == "listen") {
      options.command = CliCommand::Listen;
      // The -1 makes the loop read the next word as seconds, and lets the check after the loop
      // catch a missing value.
      options.listenMs = -1;
      haveCommand = true;
    } else {
      error = "unknown argument " + a;
      return false;
    }
  }
  if (!haveCommand) return false;
  if (options.command == CliCommand::Send && options.lines.empty()) {
    error = "send needs at least one line";
    return false;
  }
  if (options.command == CliCommand::Listen && options.listenMs < 0) {
    error = "listen needs a number of seconds";
    return false;
  }
  // apply takes exactly one word, which is moved into settingsFile so that lines ends up empty.
  if (options.command == CliCommand::Apply) {
    if (options.lines.size() != 1) {
      error = "apply needs one settings file";
      return false;
    }
    options.settingsFile = options.lines.front();
    options.lines.clear();
  }
  if (options.command == CliCommand::Ksw && !ParseKswArguments(options, error)) return false;
  // These three commands take no words at all. Stray words for des and firmware are caught by
  // RunDesVerb and RunFirmwareVerb.
  if ((options.command == CliCommand::Ports || options.command == CliCommand::Identify ||
       options.command == CliCommand::Registers) &&
      !options.lines.empty()) {
    error = "unexpected argument " + options.lines.front();
    return false;
  }
  return true;
}
