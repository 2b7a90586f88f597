/*
 * Keeps an editable copy of the macro table with a selected macro and line, and turns each editor
 * action into a change of that table or a refusal text. selected_ only ever names an entry of
 * table_: SelectMacro drops unknown names, AddMacro and ModifyMacro insert before selecting, and
 * DeleteMacro reselects. This lets the command actions use table_[*selected_] without creating
 * entries. line_ is -1 or an index into that macro's lines, and Buttons derives the usable buttons
 * from those two fields.
 */
#include "terminal/macro_editor.h"

#include <algorithm>
#include <cctype>

#include "common/text.h"
#include "terminal/terminal_vocabulary.h"

namespace {
// Lines returns this by reference when there is no selection, so callers always get a valid empty
// list.
const std::vector<std::string> kNoLines;

// "[" and "]" separate names from bodies in the macro file; a name or line holding one would
// come back from the file cut in pieces, so they are dropped on the way in.
std::string WithoutBrackets(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != '[' && c != ']') out += c;
  return out;
}

// Ties between names that differ only in case fall back to plain byte order. "abc" against "ABC"
// is neither less nor greater ignoring case, so "ABC" < "abc" decides and "ABC" sorts first.
bool LessIgnoringCase(const std::string& a, const std::string& b) {
  const auto lower = [](unsigned char c) { return static_cast<char>(std::tolower(c)); };
  const bool less = std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                                 [&](char x, char y) { return lower(x) < lower(y); });
  const bool greater = std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(),
                                                    [&](char x, char y) { return lower(x) < lower(y); });
  return less || (!greater && a < b);
}
}  // namespace

MacroEditorModel::MacroEditorModel(MacroTable table) : table_(std::move(table)) { SelectFirstMacro(); }

std::vector<std::string> MacroEditorModel::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : table_) names.push_back(entry.first);
  std::sort(names.begin(), names.end(), LessIgnoringCase);
  return names;
}

const std::vector<std::string>& MacroEditorModel::Lines() const {
  if (!selected_) return kNoLines;
  const auto it = table_.find(*selected_);
  return it == table_.end() ? kNoLines : it->second;
}

MacroEditorButtons MacroEditorModel::Buttons() const {
  MacroEditorButtons b;
  const bool macro = selected_.has_value();
  const int count = static_cast<int>(Lines().size());
  const bool line = line_ >= 0 && line_ < count;
  b.macroModify = b.macroDelete = b.commandAdd = macro;
  b.commandModify = b.commandDelete = line;
  b.up = line && line_ > 0;
  b.down = line && line_ < count - 1;
  return b;
}

void MacroEditorModel::SelectMacro(std::optional<std::string> name) {
  if (name && table_.count(*name) == 0) name.reset();
  selected_ = std::move(name);
  line_ = Lines().empty() ? -1 : 0;
}

void MacroEditorModel::SelectLine(int index) {
  line_ = (index >= 0 && index < static_cast<int>(Lines().size())) ? index : -1;
}

void MacroEditorModel::SelectFirstMacro() {
  const auto names = Names();
  SelectMacro(names.empty() ? std::nullopt : std::optional<std::string>(names.front()));
}

bool MacroEditorModel::HasNameIgnoringCase(std::string_view name, const std::string* except) const {
  return std::any_of(table_.begin(), table_.end(), [&](const auto& entry) {
    return (except == nullptr || entry.first != *except) && EqualsIgnoringCase(entry.first, name);
  });
}

std::optional<std::string_view> MacroEditorModel::AddMacro(std::string_view nameText) {
  const std::string name = WithoutBrackets(nameText);
  // The duplicate test ignores case, so with "Foo" present "foo" is refused even though the table
  // keys are case-sensitive.
  if (name.empty() || HasNameIgnoringCase(name, nullptr)) return kMacroExistsOrEmpty;
  table_[name] = {};
  SelectMacro(name);
  return std::nullopt;
}

std::optional<std::string_view> MacroEditorModel::DeleteMacro() {
  if (!selected_) return kNoMacroSelected;
  table_.erase(*selected_);
  SelectFirstMacro();
  return std::nullopt;
}

std::optional<std::string_view> MacroEditorModel::ModifyMacro(std::string_view nameText) {
  if (!selected_) return kNoMacroSelected;
  const std::string name = WithoutBrackets(nameText);
  // Renaming onto another macro's name would silently replace that macro.
  if (name.empty() || HasNameIgnoringCase(name, &*selected_)) return kMacroExistsOrEmpty;
  const int line = line_;
  // Extracting the node and reinserting it under the new key moves the lines across unchanged, so
  // the saved line index is reapplied. The except pointer above lets a change of case alone, such
  // as "foo" to "Foo", pass.
  auto node = table_.extract(*selected_);
  node.key() = name;
  table_.insert(std::move(node));
  selected_ = name;
  SelectLine(line);
  return std::nullopt;
}

std::optional<std::string_view> MacroEditorModel::AddCommand(std::string_view text) {
  // Blanks stay, as in Modify: named commands ("antenna on") need theirs.
  std::string line(WithoutBrackets(text));
  // Only text made of nothing but spaces counts as empty; the new line becomes the selected one.
  if (!selected_ || line.find_first_not_of(' ') == std::string::npos) return kNoMacroOrEmptyCommand;
  auto& lines = table_[*selected_];
  lines.push_back(line);
  line_ = static_cast<int>(lines.size()) - 1;
  return std::nullopt;
}

std::optional<std::string_view> MacroEditorModel::DeleteCommand() {
  if (!selected_ || line_ < 0 || line_ >= static_cast<int>(Lines().size())) return kNoCommandSelected;
  auto& lines = table_[*selected_];
  lines.erase(lines.begin() + line_);
  // After a deletion the selection returns to the first remaining line, or to none when the macro
  // is empty.
  line_ = lines.empty() ? -1 : 0;
  return std::nullopt;
}

std::optional<std::string_view> MacroEditorModel::ModifyCommand(std::string_view text) {
  if (!selected_) return kNoMacroSelected;
  auto& lines = table_[*selected_];
  std::string line = WithoutBrackets(text);
  if (line_ >= 0 && line_ < static_cast<int>(lines.size())) {
    lines[static_cast<size_t>(line_)] = std::move(line);
  } else {
    lines.push_back(std::move(line));
    line_ = static_cast<int>(lines.size()) - 1;
  }
  return std::nullopt;
}

std::optional<std::string_view> MacroEditorModel::MoveUp() {
  if (!selected_) return kNoMacroSelected;
  auto& lines = table_[*selected_];
  // Nothing to move (first line or no line selected) still reports success with the table
  // unchanged; otherwise the selection follows the moved line.
  if (line_ > 0 && line_ < static_cast<int>(lines.size())) {
    std::swap(lines[static_cast<size_t>(line_)], lines[static_cast<size_t>(line_ - 1)]);
    --line_;
  }
  return std::nullopt;
}

std::optional<std::string_view> MacroEditorModel::MoveDown() {
  if (!selected_) return kNoMacroSelected;
  auto& lines = table_[*selected_];
  if (line_ >= 0 && line_ + 1 < static_cast<int>(lines.size())) {
    std::swap(lines[static_cast<size_t>(line_)], lines[static_cast<size_t>(line_ + 1)]);
    ++line_;
  }
  return std::nullopt;
}
