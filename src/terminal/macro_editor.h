#pragma once
// The rules of the macro editor, without the window: a copy of the macro table, the selected
// macro and line, the actions with their refusals, and which buttons are usable.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/macro_file.h"

inline constexpr std::string_view kMacroExistsOrEmpty = "Macro already exists or macro name is empty!";
inline constexpr std::string_view kNoMacroSelected = "No Macro selected!";
inline constexpr std::string_view kNoMacroOrEmptyCommand = "No Macro selected or empty command!";
inline constexpr std::string_view kNoCommandSelected = "No Command selected!";

struct MacroEditorButtons {
  bool macroModify = false, macroDelete = false;
  bool commandAdd = false, commandModify = false, commandDelete = false;
  bool up = false, down = false;
  bool operator==(const MacroEditorButtons&) const = default;
};

class MacroEditorModel {
 public:
  // Opens on the first macro (sorted) and its first line.
  explicit MacroEditorModel(MacroTable table);

  const MacroTable& Table() const { return table_; }
  // The names as the list shows them: sorted alphabetically, case ignored first.
  std::vector<std::string> Names() const;
  const std::optional<std::string>& SelectedMacro() const { return selected_; }
  int SelectedLine() const { return line_; }
  // Lines of the selected macro (empty without one).
  const std::vector<std::string>& Lines() const;
  MacroEditorButtons Buttons() const;

  // The actions return the refusal to show, or nothing when done.
  std::optional<std::string_view> AddMacro(std::string_view name);
  std::optional<std::string_view> DeleteMacro();
  std::optional<std::string_view> ModifyMacro(std::string_view newName);
  std::optional<std::string_view> AddCommand(std::string_view text);
  std::optional<std::string_view> DeleteCommand();
  std::optional<std::string_view> ModifyCommand(std::string_view text);
  std::optional<std::string_view> MoveUp();
  std::optional<std::string_view> MoveDown();

  // Selecting a macro selects its first line; nothing selects no macro.
  void SelectMacro(std::optional<std::string> name);
  void SelectLine(int index);  // -1: none

 private:
  bool HasNameIgnoringCase(std::string_view name, const std::string* except) const;
  void SelectFirstMacro();

  MacroTable table_;
  std::optional<std::string> selected_;
  int line_ = -1;
};
