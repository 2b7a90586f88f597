#pragma once
// The terminal's check boxes and rate choice, and their "[Terminal]" section of a settings document.
#include <string>
#include <string_view>

struct TerminalOptions {
  bool logTiming = false;
  bool debugOutput = false;
  bool broadcast = false;
  bool loop = false;
  bool hideRemarks = false;
  bool automaticSend = false;
  int highSpeedSelect = 3;  // 0..3: 106, 212, 424, 848 kBaud
  bool operator==(const TerminalOptions&) const = default;
};

// The whole section: header, the seven keys in their order, the empty line.
std::string WriteTerminalSection(const TerminalOptions& options);

// Applies the keys of the first "[Terminal]" section found in a settings text. Missing keys
// leave their option as it is; a rate other than 1, 2 or 3 selects 106 kBaud.
void ReadTerminalSection(std::string_view settingsText, TerminalOptions& options);

// The reading rules of settings documents, for sections and keys of any name.
// Section and key names match without regard to case after every blank is removed.
// Calls apply(key, value) for every key of the first matching section, blanks removed.
template <typename Apply>
void ForEachSettingInSection(std::string_view settingsText, std::string_view section, Apply apply);

namespace settings_detail {
// The settings tokenizer: skips delimiters, returns the following run; finished when nothing is left.
std::string_view NextToken(std::string_view text, std::string_view delimiters, size_t& pos, bool& finished);
std::string RemoveBlanks(std::string_view text);
bool FindSectionBody(std::string_view text, std::string_view section, std::string_view& body);
}  // namespace settings_detail

template <typename Apply>
void ForEachSettingInSection(std::string_view settingsText, std::string_view section, Apply apply) {
  using namespace settings_detail;
  std::string_view body;
  if (!FindSectionBody(settingsText, section, body)) return;
  size_t pos = 0;
  while (pos < body.size()) {
    bool finished = false;
    const std::string_view key = NextToken(body, "=\r\n", pos, finished);
    if (finished) break;
    const std::string_view value = NextToken(body, "=\r\n", pos, finished);
    apply(RemoveBlanks(key), RemoveBlanks(value));
  }
}
