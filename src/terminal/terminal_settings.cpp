/*
 * Writes the terminal options as a "[Terminal]" settings section and reads them back, with each
 * flag stored as 0 or 1. Loading from plain settings text and loading from an archive both go
 * through ApplySection, so both apply the same rules.
 */
#include "terminal/terminal_settings.h"

#include "app/settings_format.h"

std::string WriteTerminalSection(const TerminalOptions& o) {
  return settings::SectionWriter("Terminal")
      .Int("LogTiming", o.logTiming ? 1 : 0)
      .Int("DebugOutput", o.debugOutput ? 1 : 0)
      .Int("Broadcast", o.broadcast ? 1 : 0)
      .Int("Loop", o.loop ? 1 : 0)
      .Int("HideRemarks", o.hideRemarks ? 1 : 0)
      .Int("AutomaticSend", o.automaticSend ? 1 : 0)
      .Int("HighSpeedSelect", o.highSpeedSelect)
      .Int("LogLimit", o.logLimit)
      .Int("TimeStamps", o.timeStamps ? 1 : 0)
      .Finish();
}

namespace {
void ApplySection(const settings::Section& section, TerminalOptions& options) {
  // Changes the target only when the key is present; any nonzero value, such as 2, reads as true.
  const auto flag = [&](std::string_view key, bool& target) {
    int value = 0;
    if (section.Int(key, value)) target = value != 0;
  };
  flag("LogTiming", options.logTiming);
  flag("DebugOutput", options.debugOutput);
  flag("Broadcast", options.broadcast);
  flag("Loop", options.loop);
  flag("HideRemarks", options.hideRemarks);
  flag("AutomaticSend", options.automaticSend);
  flag("TimeStamps", options.timeStamps);
  int rate = 0;
  // A stored 0, or a rate outside 1..3 such as 5, sets 0.
  if (section.Int("HighSpeedSelect", rate)) options.highSpeedSelect = (rate >= 1 && rate <= 3) ? rate : 0;
  int limit = 0;
  if (section.Int("LogLimit", limit) && limit >= 1) options.logLimit = limit;
}
}  // namespace

void ReadTerminalSection(std::string_view settingsText, TerminalOptions& options) {
  if (const auto body = settings::FindSection(settingsText, "Terminal")) ApplySection(settings::Section(*body), options);
}

// Storing writes the whole section text. Loading applies the archive's "[Terminal]" section only
// when one exists, and otherwise leaves the options unchanged.
void SerializeTerminalSection(CSettingsArchive& archive, TerminalOptions& options) {
  if (archive.IsStoring()) {
    archive.WriteString(WriteTerminalSection(options));
  } else if (const auto section = archive.ReadSection("Terminal")) {
    ApplySection(*section, options);
  }
}
