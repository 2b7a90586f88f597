#include "terminal/terminal_line_parser.h"

#include <algorithm>
#include <cctype>

#include "common/hex_text.h"
#include "common/reader_buffer.h"
#include "common/text.h"
#include "link/reader_device.h"

namespace {
// Replaces "<CR>" in any letter case.
std::string ReplaceCrMarks(std::string_view text, std::string_view replacement) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (i + 4 <= text.size() && text[i] == '<' && (text[i + 1] == 'C' || text[i + 1] == 'c') &&
        (text[i + 2] == 'R' || text[i + 2] == 'r') && text[i + 3] == '>') {
      out.append(replacement);
      i += 4;
    } else {
      out.push_back(text[i++]);
    }
  }
  return out;
}

void RemoveAll(std::string& text, std::string_view what) {
  if (what.empty()) return;
  for (size_t pos; (pos = text.find(what)) != std::string::npos;) text.erase(pos, what.size());
}
}  // namespace

ParsedTerminalLine ParseTerminalLine(std::string_view input, const CReaderDevice* device, bool asciiMode,
                                     bool hideRemarks) {
  ParsedTerminalLine parsed;
  std::string line(input);

  const size_t open = line.find('(');
  const size_t close = line.find(')');
  if (open != std::string::npos || close != std::string::npos) {
    parsed.hasRemark = true;
    // Only a "(" followed by a ")" forms a remark; stray brackets are simply dropped below.
    if (open != std::string::npos && close != std::string::npos && open < close) {
      parsed.remark = line.substr(open, close - open + 1);
      RemoveAll(line, parsed.remark);
      // The blank that set the remark off is not data: "rb01 " would make an ASCII reader
      // answer the blank with "?", and every later answer would be one behind.
      line.erase(line.find_last_not_of(' ') + 1);
    }
    if (hideRemarks) parsed.remark.clear();
  }
  line.erase(std::remove_if(line.begin(), line.end(), [](char c) { return c == '(' || c == ')'; }), line.end());

  const size_t colon = line.find(':');
  if (colon == std::string::npos) {
    parsed.command = line;
  } else {
    parsed.command = line.substr(0, colon);
    parsed.data = line.substr(colon + 1);
  }

  // A remark after a name ("led green (on)") leaves a blank behind it; the name is still meant.
  const size_t first = parsed.command.find_first_not_of(' ');
  const std::string trimmed =
      first == std::string::npos ? std::string() : parsed.command.substr(first, parsed.command.find_last_not_of(' ') - first + 1);
  if (IsCommandSupported(trimmed, device)) {
    parsed.command = trimmed;
  } else {
    parsed.command.erase(std::remove(parsed.command.begin(), parsed.command.end(), ' '), parsed.command.end());
  }

  if (asciiMode) {
    parsed.data = ReplaceCrMarks(parsed.data, "\r");
  } else {
    const std::string hex = ReplaceCrMarks(parsed.data, "0D");
    parsed.data = MakeCounted(HexPairsToBytes(hex));
  }
  return parsed;
}

namespace {
bool HasNoData(std::string_view data, bool asciiMode) { return asciiMode ? data.empty() : CountedData(data).empty(); }

}  // namespace

bool IsResetLine(std::string_view command, std::string_view data, bool asciiMode) {
  return (EqualsIgnoringCase(command, "x") || EqualsIgnoringCase(command, "reset")) && HasNoData(data, asciiMode);
}

bool IsEmptyLine(std::string_view command, std::string_view data, bool asciiMode) {
  return command.empty() && HasNoData(data, asciiMode);
}
