#include "terminal/terminal_settings.h"

#include <cstdio>
#include <cstdlib>

#include "terminal/terminal_vocabulary.h"

namespace settings_detail {
std::string_view NextToken(std::string_view text, std::string_view delimiters, size_t& pos, bool& finished) {
  while (pos < text.size() && delimiters.find(text[pos]) != std::string_view::npos) ++pos;
  if (pos >= text.size()) {
    finished = true;
    return {};
  }
  const size_t start = pos;
  while (pos < text.size() && delimiters.find(text[pos]) == std::string_view::npos) ++pos;
  const std::string_view token = text.substr(start, pos - start);
  if (pos < text.size()) ++pos;  // past the delimiter that ended the token
  return token;
}

std::string RemoveBlanks(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out += c;
  return out;
}

bool FindSectionBody(std::string_view text, std::string_view section, std::string_view& body) {
  size_t pos = 0;
  while (pos < text.size()) {
    bool finished = false;
    const std::string_view token = NextToken(text, "[]", pos, finished);
    if (finished) return false;
    if (EqualsNoCase(RemoveBlanks(token), section)) {
      body = NextToken(text, "[]", pos, finished);
      return !body.empty();
    }
  }
  return false;
}
}  // namespace settings_detail

std::string WriteTerminalSection(const TerminalOptions& o) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer,
                "[Terminal]\r\nLogTiming = %i\r\nDebugOutput = %i\r\nBroadcast = %i\r\nLoop = %i\r\n"
                "HideRemarks = %i\r\nAutomaticSend = %i\r\nHighSpeedSelect = %i\r\n\r\n",
                o.logTiming ? 1 : 0, o.debugOutput ? 1 : 0, o.broadcast ? 1 : 0, o.loop ? 1 : 0,
                o.hideRemarks ? 1 : 0, o.automaticSend ? 1 : 0, o.highSpeedSelect);
  return buffer;
}

void ReadTerminalSection(std::string_view settingsText, TerminalOptions& options) {
  ForEachSettingInSection(settingsText, "Terminal", [&](const std::string& key, const std::string& value) {
    const int number = std::atoi(value.c_str());
    if (EqualsNoCase(key, "LogTiming")) options.logTiming = number != 0;
    else if (EqualsNoCase(key, "DebugOutput")) options.debugOutput = number != 0;
    else if (EqualsNoCase(key, "Broadcast")) options.broadcast = number != 0;
    else if (EqualsNoCase(key, "Loop")) options.loop = number != 0;
    else if (EqualsNoCase(key, "HideRemarks")) options.hideRemarks = number != 0;
    else if (EqualsNoCase(key, "AutomaticSend")) options.automaticSend = number != 0;
    else if (EqualsNoCase(key, "HighSpeedSelect")) options.highSpeedSelect = (number >= 1 && number <= 3) ? number : 0;
  });
}
