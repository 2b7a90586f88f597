#pragma once
// What the shell and the pages use of the terminal window. The terminal window implements it;
// until a terminal exists the view uses the inert default below.
#include <string>

#include "terminal/terminal_log.h"  // the log colours of LogAnswer

class CSettingsArchive;

class TerminalServices {
 public:
  virtual ~TerminalServices() = default;
  // Around actions that run several exchanges in a row.
  virtual void StopPolling() {}
  virtual void StartPolling() {}
  // After every open or close of the reader.
  virtual void RefreshCommandList() {}
  virtual void LogAnswer(const std::string& text, bool binary, int colour) {
    (void)text;
    (void)binary;
    (void)colour;
  }
  // The "[Terminal]" section of the settings document.
  virtual void Serialize(CSettingsArchive& archive) { (void)archive; }
};
