// quillon-cli: the reader link and session for scripts and batch work.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "app/reader_session.h"
#include "cli/cli_verbs.h"
#include "cli/cli_ksw.h"
#include "common/file_io.h"
#include "cli/cli_options.h"
#include "common/hex_text.h"
#include "common/reader_buffer.h"
#include "platform/port_names.h"
#include "registers/register_commands.h"
#include "terminal/macro_file.h"
#include "terminal/terminal_line_parser.h"
#include "terminal/terminal_log.h"

int Disconnected(ReaderSession& session) {
  if (!session.DeviceGone()) return 0;
  std::cout.flush();
  std::cerr << kReaderDisconnectedText << "\n";
  session.Close();
  return kExitDisconnected;
}

namespace {

void PrintAnswer(const ReaderSession& session, const std::string& answer) {
  if (session.AsciiMode()) {
    std::cout << answer << "\n";
  } else {
    const std::string_view data = CountedData(answer);
    std::string hex = BytesToHex(AsBytes(data), " ");
    if (!hex.empty()) hex.pop_back();
    std::cout << hex << "\n";
  }
}

void PrintTrace(CReaderDevice* device, const CliOptions& options) {
  if (!options.trace) return;
  const std::string trace = TakeTrace(device);
  if (!trace.empty()) std::cout << trace << "\n";
}

// The messages and exit codes of an open; then the link options of the command line.
int Opened(ReaderSession& session, OpenResult result, const CliOptions& options) {
  if (result == OpenResult::PortFailed) {
    std::cerr << "Can not open communication device!\n";
    if (!session.OpenFailure().empty()) std::cerr << session.OpenFailure() << "\n";
    return 2;
  }
  if (result == OpenResult::DeviceFailed) {
    std::cerr << "Can not initialize reader!\n";
    return 3;
  }
  SetBroadcast(session.Device(), options.broadcast);
  EnableTrace(session.Device(), options.trace);
  if (options.timing) EnableTiming(session.Device());
  return 0;
}

// Closes as the program does (reset and wait), or with --no-reset leaves the reader as it is.
void CloseSession(ReaderSession& session, const CliOptions& options) {
  if (options.noReset) {
    session.CloseWithoutReset();
  } else {
    session.Close();
  }
}

int OpenSession(ReaderSession& session, const CliOptions& options) {
  if (options.timeoutMs > 0) SetPortTimeout(nullptr, options.timeoutMs);
  session.SetTraceRecorder(options.recorder);
  return Opened(session, session.Open(options.port, options.Request()), options);
}

// Resets the reader and opens the same port again (new line settings take effect).
int ReopenSession(ReaderSession& session, const CliOptions& options) {
  return Opened(session, session.ResetAndReopen(options.Request()), options);
}

void PrintIdentity(const ReaderSession& session) {
  const std::string station = HexByte(session.StationId());
  std::cout << "Reader: " << session.VersionText() << "\n"
            << "Device ID: " << session.SerialText() << "\n"
            << "Family: " << session.ReaderFamily() << "\n"
            << "Protocol: " << (session.AsciiMode() ? "ASCII" : "Binary") << "\n"
            << "Baud rate: " << session.BaudRate() << "\n"
            << "Station ID: " << station << "\n";
  std::cout.flush();
}

int Identify(const CliOptions& options) {
  ReaderSession session;
  if (const int rc = OpenSession(session, options)) return rc;
  if (const int rc = Disconnected(session)) return rc;
  PrintIdentity(session);
  CloseSession(session, options);
  return 0;
}

// Readers of family 0 (Halyard 0, bootloader, unknown) have no register map.
int RequireRegisterMap(ReaderSession& session, const CliOptions& options) {
  if (session.ReaderFamily() != FamilyOther) return 0;
  std::cerr << "quillon-cli: this reader (" << session.VersionText() << ") has no register map\n";
  CloseSession(session, options);
  return 4;
}

int Registers(const CliOptions& options) {
  ReaderSession session;
  if (const int rc = OpenSession(session, options)) return rc;
  if (const int rc = RequireRegisterMap(session, options)) return rc;
  const RegisterValues values = ReadAllRegisters(session.Device(), session.AsciiMode(), session.ReaderFamily());
  if (const int rc = Disconnected(session)) return rc;
  std::cout << RegisterListing(session.ReaderFamily(), values);
  std::cout.flush();
  CloseSession(session, options);
  return 0;
}

// Writes the "[Register]" section of a settings document as Apply Settings does, resets the
// reader and opens it again by probing, as the new settings may have changed its line.
int Apply(const CliOptions& options) {
  std::string text, error;
  const FileRead read = ReadFile(options.settingsFile, text, &error);
  if (read != FileRead::Ok) {
    std::cerr << "quillon-cli: can not read " << options.settingsFile << ": "
              << (read == FileRead::Missing ? "no such file" : error) << "\n";
    return 1;
  }
  ReaderSession session;
  if (const int rc = OpenSession(session, options)) return rc;
  if (const int rc = RequireRegisterMap(session, options)) return rc;
  const bool applied = ApplyRegisterSection(session.Device(), session.AsciiMode(), session.ReaderFamily(), text);
  if (const int rc = Disconnected(session)) return rc;
  if (!applied) {
    std::cerr << "quillon-cli: " << options.settingsFile << " has no [Register] section\n";
    CloseSession(session, options);
    return 1;
  }
  // The reset makes the reader take its new settings; it is found again by probing.
  CliOptions reopen = options;
  reopen.manual = false;
  if (const int rc = ReopenSession(session, reopen)) return rc;
  PrintIdentity(session);
  CloseSession(session, options);
  return 0;
}

// The lines to exchange: each LINE, or the lines of the macro a quoted LINE names.
bool ExpandLines(const CliOptions& options, std::vector<std::string>& lines) {
  MacroTable macros;
  bool loaded = false;
  for (const std::string& text : options.lines) {
    if (!NamesMacro(text)) {
      lines.push_back(text);
      continue;
    }
    if (!loaded) {
      MacroFileLoad load = LoadMacroFile(options.macroFile);
      if (!load.readable) {
        std::cerr << "quillon-cli: cannot read " << options.macroFile << ": " << load.error << "\n";
        return false;
      }
      macros = std::move(load.table);
      loaded = true;
    }
    if (macros.find(MacroNameOf(text)) == macros.end()) {
      std::cerr << "quillon-cli: no macro " << text << " in " << options.macroFile << "\n";
      return false;
    }
    for (std::string& line : ExpandMacro(macros, text)) lines.push_back(std::move(line));
  }
  return true;
}

int Send(const CliOptions& options) {
  std::vector<std::string> lines;
  if (!ExpandLines(options, lines)) return 1;
  ReaderSession session;
  if (const int rc = OpenSession(session, options)) return rc;
  // As in the terminal's log, a remark is written before the next answer.
  std::string pendingRemark;
  auto printRemark = [&] {
    if (!pendingRemark.empty()) std::cout << pendingRemark << "\n";
    pendingRemark.clear();
  };
  for (const std::string& text : lines) {
    const ParsedTerminalLine line = ParseTerminalLine(text, session.Device(), session.AsciiMode(), false);
    if (line.hasRemark) pendingRemark = line.remark;
    if (const int rc = Disconnected(session)) return rc;
    if (IsResetLine(line.command, line.data, session.AsciiMode())) {
      // As the terminal does: reset the reader and open it again.
      if (const int rc = ReopenSession(session, options)) return rc;
      continue;
    }
    // A remark alone sends nothing; the remark waits for the next answer.
    if (IsEmptyLine(line.command, line.data, session.AsciiMode())) continue;
    SetBroadcast(session.Device(), options.broadcast);
    std::string answer;
    ExecuteCommand(line.data, line.command, session.Device(), answer);
    if (session.DeviceGone()) {
      // What did arrive (and its trace) is still shown; the missing answer is not a time-out.
      if (options.trace) PrintTrace(session.Device(), options);
      printRemark();
      if (!answer.empty()) PrintAnswer(session, answer);
      return Disconnected(session);
    }
    if (options.trace) {
      const std::string trace = TakeTrace(session.Device());
      if (!trace.empty()) {
        printRemark();
        std::cout << trace << "\n";
      }
    }
    printRemark();
    if (options.timing) {
      if (!answer.empty()) PrintAnswer(session, answer);
      const double ms = GetResponseTime(session.Device());
      if (ms == 0.0) {
        std::cout << kNoAnswerText << "\n";
      } else {
        std::cout << FormatResponseTime(ms) << "\n";
      }
    } else if (answer.empty()) {
      std::cout << kNoAnswerText << "\n";
    } else {
      PrintAnswer(session, answer);
    }
    std::cout.flush();
  }
  if (const int rc = Disconnected(session)) return rc;
  CloseSession(session, options);
  return 0;
}

int Listen(const CliOptions& options) {
  ReaderSession session;
  if (const int rc = OpenSession(session, options)) return rc;
  // Lines given after the seconds are sent first, without waiting for their answers.
  for (const std::string& text : options.lines) {
    const ParsedTerminalLine line = ParseTerminalLine(text, session.Device(), session.AsciiMode(), false);
    SendCommand(session.Device(), line.data, line.command);
  }
  if (const int rc = Disconnected(session)) return rc;
  SetReadMode(session.Port(), ReadPoll);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.listenMs);
  std::string answer;
  while (std::chrono::steady_clock::now() < end) {
    ReceiveAnswer(session.Device(), answer);
    PrintTrace(session.Device(), options);
    if (!answer.empty()) {
      if (session.AsciiMode()) {
        // A poll may bring several lines at once: one output line each.
        size_t start = 0;
        for (size_t pos; (pos = answer.find("\r\n", start)) != std::string::npos; start = pos + 2) {
          std::cout << answer.substr(start, pos - start) << "\n";
        }
        std::cout << answer.substr(start) << "\n";
      } else {
        PrintAnswer(session, answer);
      }
      std::cout.flush();
    } else if (const int rc = Disconnected(session)) {
      return rc;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  CloseSession(session, options);
  return 0;
}

int Ksw(const CliOptions& options) {
  ReaderSession session;
  if (const int rc = OpenSession(session, options)) return rc;
  if (const int rc = Disconnected(session)) return rc;
  const int rc = RunKsw(session, options, std::cout, std::cerr);
  if (const int gone = Disconnected(session)) return gone;
  CloseSession(session, options);
  return rc;
}

int Ports() {
  for (const PortListEntry& port : ListPorts()) std::cout << port.name << " " << port.device << "\n";
  return 0;
}

int RunCommand(const CliOptions& options) {
  switch (options.command) {
    case CliCommand::Help: std::cout << CliUsage(); return 0;
    case CliCommand::Version: std::cout << "quillon-cli " << QUILLON_VERSION << " (link " << GetLinkVersion() << ")\n"; return 0;
    case CliCommand::Ports: return Ports();
    case CliCommand::Identify: return Identify(options);
    case CliCommand::Registers: return Registers(options);
    case CliCommand::Apply: return Apply(options);
    case CliCommand::Send: return Send(options);
    case CliCommand::Listen: return Listen(options);
    case CliCommand::Des: return RunDesVerb(options.lines);
    case CliCommand::Firmware: return RunFirmwareVerb(options);
    case CliCommand::Ksw: return Ksw(options);
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  CliOptions options;
  std::string error;
  if (!ParseCliOptions(args, options, error)) {
    if (!error.empty()) std::cerr << "quillon-cli: " << error << "\n";
    std::cerr << CliUsage();
    return 1;
  }
  if (options.traceFile.empty()) return RunCommand(options);
  // Written when the command has ended, however it ended: a failed run is when a trace helps most.
  TraceRecorder recorder;
  options.recorder = &recorder;
  int rc = RunCommand(options);
  std::string writeError;
  if (!WriteFileAtomically(options.traceFile, recorder.Dump(), &writeError)) {
    std::cerr << "quillon-cli: can not write " << options.traceFile << ": " << writeError << "\n";
    if (rc == 0) rc = 1;
  }
  return rc;
}
