#pragma once
// What the DES tool computes, without its window: key and data formatting, one block encrypted
// or decrypted with single DES (16-digit key) or two-key triple DES (32-digit key), and the
// strength verdicts of the two key halves.
#include <string>
#include <string_view>

inline constexpr size_t kDesKeyTextLimit = 32;
inline constexpr size_t kDesDataTextLimit = 16;

// Padded on the left with "0": to 32 characters when longer than 16, otherwise to 16.
std::string FormatDesKeyText(std::string_view key);
// Padded on the left with "0" to 16 characters.
std::string FormatDesDataText(std::string_view data);

// The 8 processed bytes as 16 upper-case hex digits. Digit pairs are read as hex (a non-hex
// digit counts as 0); missing pairs are 0. Triple DES exactly when the key text has 32 characters.
std::string DesToolCrypt(std::string_view keyText, std::string_view dataText, bool encrypt);

struct DesKeyStrength {
  std::string left;   // "WEAK", "SEMI WEAK" or "GOOD"
  std::string right;  // the same, or "N/A" when the key text does not have 32 characters
};
DesKeyStrength DesToolKeyStrength(std::string_view keyText);

// Puts `text` at the top of a history list, removing an equal entry.
template <typename List, typename Text>
void PushHistory(List& list, const Text& text) {
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (*it == text) {
      list.erase(it);
      break;
    }
  }
  list.insert(list.begin(), text);
}
