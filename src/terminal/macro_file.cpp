#include "terminal/macro_file.h"

#include "common/file_io.h"

namespace {
bool IsBracket(char c) { return c == '[' || c == ']'; }
bool IsTrimmed(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsTrimmed(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsTrimmed(s.back())) s.remove_suffix(1);
  return s;
}

// The next run of characters that are not brackets, after skipping brackets; empty at the end.
std::string_view NextToken(std::string_view text, size_t& pos) {
  while (pos < text.size() && IsBracket(text[pos])) ++pos;
  const size_t start = pos;
  while (pos < text.size() && !IsBracket(text[pos])) ++pos;
  return text.substr(start, pos - start);
}

}  // namespace

MacroTable ParseMacroText(std::string_view text) {
  MacroTable table;
  size_t pos = 0;
  // White space before the first "[" (a hand-edited file starting with an empty line) is not a
  // name: taken as one it would shift every name onto the next body and garble all macros.
  while (pos < text.size() && IsTrimmed(text[pos])) ++pos;
  while (pos < text.size()) {
    const std::string_view name = Trim(NextToken(text, pos));
    if (pos >= text.size() && name.empty()) break;
    const std::string_view body = Trim(NextToken(text, pos));
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < body.size()) {
      size_t end = body.find_first_of("\r\n", start);
      if (end == std::string_view::npos) end = body.size();
      if (end > start) lines.emplace_back(body.substr(start, end - start));
      start = end + 1;
    }
    // A blank name cannot be written back ("[]" vanishes into the separators and would turn the
    // body into the next name), so it is not kept.
    if (!name.empty()) table[std::string(name)] = std::move(lines);
  }
  return table;
}

std::string FormatMacroText(const MacroTable& table) {
  std::string text;
  for (const auto& [name, lines] : table) {
    text += '[';
    text += name;
    text += "]\r\n";
    for (const auto& line : lines) {
      text += line;
      text += "\r\n";
    }
    text += "\r\n";
  }
  return text;
}

MacroFileLoad LoadMacroFile(const std::string& path) {
  MacroFileLoad load;
  std::string content;
  switch (ReadFile(path, content, &load.error)) {
    case FileRead::Ok:
      load.table = ParseMacroText(content);
      break;
    case FileRead::Missing:
      break;
    case FileRead::Failed:
      load.readable = false;
      break;
  }
  return load;
}

bool SaveMacroFile(const std::string& path, const MacroTable& table, std::string* error) {
  return WriteFileAtomically(path, FormatMacroText(table), error);
}

bool NamesMacro(std::string_view line) { return !line.empty() && line.front() == '"' && line.back() == '"'; }

std::string MacroNameOf(std::string_view line) {
  std::string name;
  for (char c : line)
    if (c != '"') name += c;
  return name;
}

std::vector<std::string> ExpandMacro(const MacroTable& table, std::string_view quotedName) {
  if (!NamesMacro(quotedName)) return {};
  const auto it = table.find(MacroNameOf(quotedName));
  return it == table.end() ? std::vector<std::string>{} : it->second;
}
