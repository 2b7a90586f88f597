#pragma once
// Command line of quillon-cli.
#include <string>
#include <vector>

#include "app/reader_session.h"
#include "tools/ksw_card.h"

class TraceRecorder;

enum class CliCommand { Help, Version, Ports, Identify, Send, Listen, Registers, Apply, Des, Firmware, Ksw };

struct CliOptions {
  CliCommand command = CliCommand::Help;
  std::string port = "com1";
  bool fast = false;
  bool manual = false;
  int manualBaud = 9600;
  int manualProtocol = 0;
  int timeoutMs = 0;  // 0: the link's default
  bool broadcast = false;
  bool timing = false;
  bool trace = false;
  std::string traceFile;               // --trace-file: the whole run's exchange is written here
  TraceRecorder* recorder = nullptr;   // set by main while traceFile is given
  bool noReset = false;  // close without resetting the reader
  int listenMs = 0;
  std::string macroFile = "Quillon.mac";  // in the current directory, as the terminal uses it
  std::vector<std::string> lines;
  std::string settingsFile;  // apply
  // ksw: "start" (with the window, period and peak flag), "stop" or "read" (as CSV or not).
  std::string kswAction;
  KswWindow kswWindow;
  bool kswPeak = false;
  bool kswCsv = false;

  OpenRequest Request() const;
};

// False with a message (or none, for a missing command) when the arguments are wrong.
bool ParseCliOptions(const std::vector<std::string>& args, CliOptions& options, std::string& error);
std::string CliUsage();
