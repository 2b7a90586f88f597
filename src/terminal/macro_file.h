#pragma once
// Macros: named lists of terminal lines, kept in the macro file.
//
// File layout (single-byte text, CR LF line ends), for every macro:
//   "[" name "]" CR LF, each line followed by CR LF, then one empty line.
#include <map>
#include <string>
#include <string_view>
#include <vector>

// Name (case-sensitive) to lines; a macro without lines has an empty list.
using MacroTable = std::map<std::string, std::vector<std::string>>;

MacroTable ParseMacroText(std::string_view text);
std::string FormatMacroText(const MacroTable& table);

struct MacroFileLoad {
  MacroTable table;
  // False when the file exists but could not be read whole: its table is then unknown, and
  // saving an editor's table over it would destroy the macros it holds.
  bool readable = true;
  std::string error;  // why it could not be read
};
// A missing file gives an empty, readable table.
MacroFileLoad LoadMacroFile(const std::string& path);
// Writes a temporary file beside the target and renames it over the target, so the old file
// survives a failed write whole. Returns false (with the reason in `error`) when nothing was
// written.
bool SaveMacroFile(const std::string& path, const MacroTable& table, std::string* error = nullptr);

// A terminal line that begins and ends with a double quote names a macro.
bool NamesMacro(std::string_view line);
// The macro name of such a line: every double quote removed.
std::string MacroNameOf(std::string_view line);
// The lines a quoted macro name plays, in order; empty when the macro is unknown or has no lines.
std::vector<std::string> ExpandMacro(const MacroTable& table, std::string_view quotedName);
