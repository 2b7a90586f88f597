/*
 * Qt-free helpers behind the bench form: decoders that cut inventory, block and state answers at
 * fixed 1-based positions, field checks that turn the form's texts into a BlockRequest or one of
 * the header's messages, the line-settings parser, and the Seriale.cfg load and save. Numbers pass
 * through FieldNumber and identifiers through IsHexOfLength before a request is returned.
 * Seriale.cfg is read from the user configuration folder when it exists there, else from the
 * program folder, and is saved only to the user folder.
 */
#include "bench/vireo_logic.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "bench/vireo_protocol.h"
#include "common/file_io.h"
#include "common/hex_text.h"

namespace vireo {

namespace {

// Blanks and tabs go from both ends, carriage returns only from the end, so a CRLF line compares
// as its bare text.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// Characters from..from+count-1 (1-based) that the text holds.
std::string_view Mid(std::string_view text, size_t from, size_t count) {
  // Position 0 or past the end gives an empty view; substr clamps count, so a short tail returns
  // fewer characters and callers must check the size.
  if (from == 0 || from > text.size()) return {};
  return text.substr(from - 1, count);
}

}  // namespace

std::optional<std::vector<std::string>> AnalizzaCodici(std::string_view codici) {
  // The item count is read from the two hex characters 2-3, e.g. "02" gives 2; code i starts at
  // character 16*i+1 of the text after character 3.
  if (codici.size() < 16) return std::nullopt;
  const unsigned count = ParseHexText(Mid(codici, 2, 2));
  const std::string_view codes = Mid(codici, 4, std::string_view::npos);
  std::vector<std::string> out;
  for (unsigned i = 0; i < count; ++i) {
    const std::string_view code = Mid(codes, 16 * i + 1, 16);
    // Only complete 16-character codes are listed; the loop stops at the first short one.
    if (code.size() < 16) break;  // announced but not there
    out.push_back(GiraWord(code));
  }
  return out;
}

std::optional<std::vector<std::string>> AnalizzaBlocchi(std::string_view risposta) {
  if (risposta.size() < 8) return std::nullopt;
  // Blocks 0..n are read, so n+1 blocks; each takes 10 characters of which the first 8 are kept,
  // e.g. n=1 takes characters 6-13 and 16-23.
  const unsigned n = ParseHexText(Mid(risposta, 4, 2));
  std::vector<std::string> out;
  for (unsigned i = 0; i <= n; ++i) {
    const std::string_view block = Mid(risposta, 6 + 10 * i, 8);
    if (block.size() < 8) break;
    out.emplace_back(block);
  }
  return out;
}

std::optional<std::string> SingleBlockText(std::string_view risposta) {
  // For a 16-character answer this returns characters 7-14.
  if (risposta.size() <= 15) return std::nullopt;
  return std::string(Mid(risposta, 7, 8));
}

std::optional<std::string> StatiText(std::string_view risposta) { return AnswerData(risposta); }

std::string EscapedAnswer(std::string_view answer) {
  std::string out;
  for (char ch : answer) {
    const auto b = static_cast<unsigned char>(ch);
    // '<' is escaped as well, so a literal '<' can never be mistaken for the start of an escape;
    // byte 0x03 gives "<03>", '<' gives "<3C>".
    if (b >= 0x20 && b < 0x7F && b != '<') {
      out += ch;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02X>", b);
      out += hex;
    }
  }
  return out;
}

std::optional<unsigned> FieldNumber(std::string_view text, unsigned lo, unsigned hi) {
  text = Trim(text);
  // At most nine digits keep the value below 10^9, so the accumulation stays inside a 32-bit
  // unsigned.
  if (text.empty() || text.size() > 9) return std::nullopt;
  unsigned value = 0;
  for (char ch : text) {
    // A sign, an inner blank or any other non-digit rejects the whole field.
    if (ch < '0' || ch > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(ch - '0');
  }
  if (value < lo || value > hi) return std::nullopt;
  return value;
}

bool IsHexOfLength(std::string_view text, size_t length) {
  if (text.size() != length) return false;
  for (char ch : text) {
    if (!std::isxdigit(static_cast<unsigned char>(ch))) return false;
  }
  return true;
}

namespace {
std::string Upper(std::string_view text) {
  std::string out(text);
  for (auto& ch : out) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return out;
}
// A Checked with no request carries only the message to show.
Checked Refuse(std::string_view message) { return Checked{std::nullopt, std::string(message)}; }
}  // namespace

Checked CheckReadMultiple(std::string_view first, std::string_view num, Addressing mode, std::string_view code) {
  BlockRequest r;
  // The checks run in field order, so the first bad field decides the message shown.
  const auto f = FieldNumber(first, 0, 27);
  if (!f) return Refuse(kMsgFirstBlock);
  const auto n = FieldNumber(num, 0, 15);
  if (!n) return Refuse(kMsgNBlock);
  // Only Addressed mode needs and keeps the code; NoAddress and Selected ignore the code text.
  if (mode == Addressing::Addressed) {
    if (!IsHexOfLength(code, 16)) return Refuse(kMsgCode);
    r.code = Upper(code);
  }
  r.first = *f;
  r.num = *n;
  return Checked{r, {}};
}

Checked CheckReadSingle(std::string_view block, Addressing mode, std::string_view code) {
  BlockRequest r;
  // A single block may go up to 63, unlike the 27 allowed for First Block.
  const auto b = FieldNumber(block, 0, 63);
  if (!b) return Refuse(kMsgBlock);
  if (mode == Addressing::Addressed) {
    if (!IsHexOfLength(code, 16)) return Refuse(kMsgCode);
    r.code = Upper(code);
  }
  r.first = *b;
  return Checked{r, {}};
}

Checked CheckWriteMultiple(std::string_view first, std::string_view num, const std::vector<std::string>& entries,
                           std::string_view blockString, Addressing mode, std::string_view code) {
  BlockRequest r;
  const auto f = FieldNumber(first, 0, 27);
  if (!f) return Refuse(kMsgFirstBlock);
  const auto n = FieldNumber(num, 0, 15);
  if (!n) return Refuse(kMsgNBlock);
  // n+1 entries are sent (indexes 0..n), so the list needs more than n, e.g. n=2 needs at least 3.
  if (entries.size() <= *n) return Refuse(kMsgListCount);
  // Here the Block String field is checked only for its length of 8; the data sent comes from the
  // entries.
  if (blockString.size() != 8) return Refuse(kMsgBlockString);
  // The entries sent must be block texts too: anything else would put foreign bytes in a frame.
  for (unsigned i = 0; i <= *n; ++i) {
    if (!IsHexOfLength(entries[i], 8)) return Refuse(kMsgBlockString);
    // r.data is the upper-cased entries joined, e.g. n=1 gives 16 hex characters.
    r.data += Upper(entries[i]);
  }
  if (mode == Addressing::Addressed) {
    if (!IsHexOfLength(code, 16)) return Refuse(kMsgCodeWrite);
    r.code = Upper(code);
  }
  r.first = *f;
  r.num = *n;
  return Checked{r, {}};
}

Checked CheckWriteSingle(std::string_view block, std::string_view blockString, Addressing mode, std::string_view code) {
  BlockRequest r;
  const auto b = FieldNumber(block, 0, 63);
  if (!b) return Refuse(kMsgFirstBlock);
  // Unlike the multiple write, this field is the data itself, so it must be 8 hex digits.
  if (!IsHexOfLength(blockString, 8)) return Refuse(kMsgBlockString);
  // An addressed write needs a whole identifier, as the multiple write does.
  if (mode == Addressing::Addressed) {
    if (!IsHexOfLength(code, 16)) return Refuse(kMsgCodeWrite);
    r.code = Upper(code);
  }
  r.first = *b;
  r.data = Upper(blockString);
  return Checked{r, {}};
}

std::optional<std::pair<unsigned, unsigned>> CheckStati(std::string_view st1, std::string_view st2) {
  const auto a = FieldNumber(st1, 0, 3);
  const auto b = FieldNumber(st2, 0, 15);
  // Either field out of range gives one empty result, with no hint which.
  if (!a || !b) return std::nullopt;
  return std::make_pair(*a, *b);
}

std::optional<LineSettings> ParseCommSettings(std::string_view text) {
  std::vector<std::string> parts;
  std::string current;
  // Spaces are dropped anywhere and commas split, so "9600, n, 8, 1" gives the parts 9600, n, 8
  // and 1.
  for (char ch : text) {
    if (ch == ',') {
      parts.push_back(current);
      current.clear();
    } else if (ch != ' ') {
      current += ch;
    }
  }
  parts.push_back(current);
  // A missing or extra comma changes the part count and rejects the text.
  if (parts.size() != 4) return std::nullopt;
  LineSettings s;
  const auto baud = FieldNumber(parts[0], 1, 4000000);
  const auto bits = FieldNumber(parts[2], 5, 8);
  const auto stop = FieldNumber(parts[3], 1, 2);
  if (!baud || !bits || !stop || parts[1].size() != 1) return std::nullopt;
  // Parity is one letter, upper-cased and checked against N, E, O, M and S, so "9600,e,8,1" gives
  // 'E'.
  const char parity = static_cast<char>(std::toupper(static_cast<unsigned char>(parts[1][0])));
  if (std::string_view("NEOMS").find(parity) == std::string_view::npos) return std::nullopt;
  s.baud = static_cast<int>(*baud);
  s.parity = parity;
  s.dataBits = static_cast<int>(*bits);
  s.stopBits = static_cast<int>(*stop);
  return s;
}

SerialeCfg ParseSerialeCfg(std::string_view content) {
  SerialeCfg cfg;
  std::vector<std::string_view> lines;
  // Only the first two lines are split off; a last line without a newline is still taken whole.
  while (!content.empty() && lines.size() < 2) {
    const size_t nl = content.find('\n');
    lines.push_back(Trim(content.substr(0, nl)));
    content = nl == std::string_view::npos ? std::string_view{} : content.substr(nl + 1);
  }
  if (!lines.empty()) {
    // A port line that fails the check keeps the default.
    if (const auto port = FieldNumber(lines[0], 1, 100)) cfg.port = static_cast<int>(*port);
  }
  if (lines.size() > 1) {
    for (const char* rate : kBaudRates) {
      // The trimmed rate must equal a kBaudRates entry exactly, so "09600" is refused.
      if (lines[1] == rate) cfg.velocita = rate;
    }
  }
  return cfg;
}

std::string FormatSerialeCfg(const SerialeCfg& cfg) {
  // Three newline-ended lines are written, e.g. "1\n9600\n0\n"; the third holds terminale.
  return std::to_string(cfg.port) + "\n" + cfg.velocita + "\n" + std::to_string(cfg.terminale) + "\n";
}

std::string SerialeCfgPath() {
  std::string base;
  // An environment variable that is set but empty counts as unset.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.config";
  } else {
    base = ".";
  }
  return base + "/vireo/Seriale.cfg";
}

std::string SerialeCfgToRead(const std::string& programDir) {
  std::error_code ec;
  const std::string own = SerialeCfgPath();
  // Errors from is_regular_file go into ec and count as no file.
  if (std::filesystem::is_regular_file(own, ec)) return own;
  if (!programDir.empty()) {
    const std::string shipped = programDir + "/Seriale.cfg";
    if (std::filesystem::is_regular_file(shipped, ec)) return shipped;
  }
  return {};
}

SerialeCfg LoadSerialeCfg(const std::string& programDir) {
  const std::string path = SerialeCfgToRead(programDir);
  // With no file, every value keeps its default.
  if (path.empty()) return {};
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  // Two short lines are all that is read; a huge file is not taken in whole.
  std::string content(4096, '\0');
  in.read(content.data(), static_cast<std::streamsize>(content.size()));
  // gcount is the number of bytes actually read, so a short file is cut to its real length.
  content.resize(static_cast<size_t>(in.gcount()));
  return ParseSerialeCfg(content);
}

bool SaveSerialeCfg(const SerialeCfg& cfg, std::string* error) {
  const std::string path = SerialeCfgPath();
  std::error_code ec;
  // A failure to create the folder is kept in ec and not returned; the result is that of the
  // write.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  return WriteFileAtomically(path, FormatSerialeCfg(cfg), error);
}

}  // namespace vireo
