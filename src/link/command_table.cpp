// The named command vocabulary and the letters each reader family uses for it.
#include <array>
#include <cctype>
#include <string_view>

#include "link/reader_device.h"
#include "common/text.h"

namespace {
// One row per named command. `CommandLetters` indexes `letters` directly by the numeric value of a
// `TranslationColumn`, so the column order here must follow that enum. The Bootloader and None
// columns are answered before any indexing happens.
struct CommandRow {
  // Matched by `LookupCommand` through `EqualsIgnoringCase`. If two rows shared a name, only the
  // first could ever be found.
  std::string_view name;
  // Sorrel 0.14, Sorrel 0.15, Sorrel 1, Corvid 1, Gimlet 2, Tamsin/Halyard 1, Quern, Halyard 0.
  // "" = not supported; "t*" = "t" with the parameters rewritten into the transfer-data layout.
  std::array<std::string_view, 8> letters;
};

// Row position is the command number: row i is command i + 1. Inserting a row renumbers every
// later command, while appending keeps the existing numbers. If `kCommandCount` exceeds the rows
// listed, the remaining rows are value-initialised with empty names and empty letters.
constexpr std::array<CommandRow, kCommandCount> kCommands{{
    {"reset", {"x", "x", "x", "x", "x", "x", "x", "x"}},
    {"select", {"s", "s", "s", "s", "s", "s", "s", ""}},
    {"version", {"", "v", "v", "v", "v", "v", "v", "v"}},
    {"antenna on", {"pon", "pon", "pon", "pon", "pon", "pon", "pon", ""}},
    {"antenna off", {"poff", "poff", "poff", "poff", "poff", "poff", "poff", "p"}},
    {"use iso14443a", {"", "oa", "", "oa", "oa", "", "om", ""}},
    {"use iso14443b", {"", "ob", "", "ob", "ob", "", "oz", ""}},
    {"use all", {"", "ot", "", "ot", "ot", "", "oa", ""}},
    {"use tagit", {"", "", "", "", "", "", "ot", ""}},
    {"use iso15693", {"", "", "", "ov", "", "", "ov", ""}},
    {"use icode epc", {"", "", "", "oe", "", "", "", ""}},
    {"use icode", {"", "", "", "oi", "", "", "oi", ""}},
    {"use sr176", {"", "", "", "os", "os", "", "os", ""}},
    {"lock block", {"", "", "", "k", "k", "", "k", ""}},
    {"read userport", {"pr", "pr", "pr", "pr", "pr", "pr", "pr", ""}},
    {"write userport", {"pw", "pw", "pw", "pw", "pw", "pw", "pw", ""}},
    {"read register", {"re", "re", "re", "rp", "rp", "rp", "rp", ""}},
    {"write register", {"we", "we", "we", "wp", "wp", "wp", "WP", ""}},
    {"write masterkey", {"wm", "wm", "wm", "wm", "wm", "", "", ""}},
    {"multiselect", {"m", "m", "m", "m", "m", "", "m", ""}},
    {"multilist", {"m\r", "m\r", "m\r", "m\r", "m\r", "", "m\r", ""}},
    {"continuous read", {"c", "c", "c", "c", "c", "c", "c", "c"}},
    {"transfer data", {"t", "t", "t", "t", "t", "", "t", ""}},
    {"login", {"l", "l", "l", "l", "l", "l", "", "l"}},
    {"read block", {"r", "r", "rb", "rb", "rb", "rb", "r", "r"}},
    {"write block", {"w", "w", "wb", "wb", "wb", "wb", "w", "w"}},
    {"read vblock", {"rv", "rv", "rv", "rv", "rv", "", "", ""}},
    {"write vblock", {"wv", "wv", "wv", "wv", "wv", "", "", ""}},
    {"inc vblock", {"+", "+", "+", "+", "+", "", "", ""}},
    {"dec vblock", {"-", "-", "-", "-", "-", "", "", ""}},
    {"copy vblock", {"=", "=", "=", "=", "=", "", "", ""}},
    {"led green", {"", "", "", "dg", "dg", "dg", "dg", "dg"}},
    {"led red", {"", "", "", "dr", "dr", "dr", "dr", "dr"}},
    {"led off", {"", "", "", "dn", "dn", "dn", "dn", "dn"}},
    {"highspeed select", {"", "", "", "h", "h", "", "", ""}},
    {"iso reqa", {"t*", "t*", "t*", "t*", "t*", "", "", ""}},
    {"iso reqb", {"", "t*", "", "t*", "t*", "", "", ""}},
    {"iso wupa", {"t*", "t*", "t*", "t*", "t*", "", "", ""}},
    {"iso wupb", {"", "t*", "", "t*", "t*", "", "", ""}},
    {"iso apdu", {"t*", "t*", "t*", "t*", "t*", "", "", ""}},
    {"iso attrib", {"", "t*", "", "t*", "t*", "", "", ""}},
    {"iso hlta", {"t*", "t*", "t*", "t*", "t*", "", "", ""}},
    {"iso hltb", {"", "t*", "", "t*", "t*", "", "", ""}},
    {"iso rats", {"t*", "t*", "t*", "t*", "t*", "", "", ""}},
    {"iso pps", {"", "", "", "t*", "t*", "", "", ""}},
    {"iso sel1", {"t*", "t*", "t*", "t*", "t*", "", "", ""}},
    {"iso sel2", {"t*", "t*", "t*", "t*", "t*", "", "", ""}},
    {"iso sel3", {"t*", "t*", "t*", "t*", "t*", "", "", ""}},
    {"iso slotmarker", {"", "t*", "", "t*", "t*", "", "", ""}},
    {"use icode uid", {"", "", "", "od", "", "", "", ""}},
}};

}  // namespace

// Linear search that returns the 1-based row number. For example, "Select" matches row index 1 and
// yields 2.
int LookupCommand(std::string_view name) {
  for (size_t i = 0; i < kCommands.size(); ++i) {
    if (EqualsIgnoringCase(name, kCommands[i].name)) return static_cast<int>(i) + 1;
  }
  // Unknown names give 0, which is why valid numbers start at 1.
  return 0;
}

// `kind` is a number from `LookupCommand`. An out-of-range kind gives an empty view, the same
// answer as an unsupported command. The returned view points into a string literal, so it stays
// valid.
std::string_view CommandLetters(TranslationColumn column, int kind) {
  if (kind < 1 || kind > kCommandCount) return {};
  switch (column) {
    // The bootloader knows only kind 1 ("reset", answered with "x") and kind 3 ("version",
    // answered with "v"). Every other command is unsupported there.
    case TranslationColumn::Bootloader:
      return kind == 1 ? "x" : kind == 3 ? "v" : "";
    case TranslationColumn::None:
      return {};
    default:
      // `kind - 1` turns the command number back into a row index. For example, "read block" is
      // kind 25, and a column with value 2 gives "rb".
      return kCommands[static_cast<size_t>(kind - 1)].letters[static_cast<size_t>(column)];
  }
}
