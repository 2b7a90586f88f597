#pragma once
// The terminal's check boxes and rate choice, and their "[Terminal]" section of a settings document.
#include <string>
#include <string_view>

#include "terminal/terminal_log.h"

class CSettingsArchive;

struct TerminalOptions {
  bool logTiming = false;
  bool debugOutput = false;
  bool broadcast = false;
  bool loop = false;
  bool hideRemarks = false;
  bool automaticSend = false;
  int highSpeedSelect = 3;  // 0..3: 106, 212, 424, 848 kBaud
  int logLimit = static_cast<int>(kDefaultLogLimit);  // entries the log keeps
  bool timeStamps = false;  // every log entry starts with the local time
  bool operator==(const TerminalOptions&) const = default;
};

// The whole section: header, the seven keys in their order, "LogLimit", "TimeStamps", the empty line.
std::string WriteTerminalSection(const TerminalOptions& options);

// Applies the keys of the first "[Terminal]" section of a settings text. Missing keys leave
// their option as it is; a rate other than 1, 2 or 3 selects 106 kBaud; a log limit below 1 is
// ignored.
void ReadTerminalSection(std::string_view settingsText, TerminalOptions& options);

// Storing writes the section into the archive; loading reads it from the shared settings text.
void SerializeTerminalSection(CSettingsArchive& archive, TerminalOptions& options);
