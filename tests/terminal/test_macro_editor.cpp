/*
 * Tests MacroEditorModel, the macro editor's model without a window, on small MacroTables. The
 * model lists names sorted without regard to case and keeps a selected macro and a selected line.
 * Each editing call returns nothing on success or the text of a refusal, and a refusal must leave
 * the table unchanged. One test takes a single macro through adding, moving, renaming and
 * deleting, checking the selection and the enabled buttons after each step. Another checks that
 * brackets are dropped from names and commands, so the text format reads back the same table.
 */
#include <gtest/gtest.h>

#include "terminal/macro_editor.h"

namespace {
using Lines = std::vector<std::string>;
// The names differ in case and in order. Sorted case-blind they give alpha, Beta, wake, and alpha
// has no lines, so the first selection has line -1.
MacroTable Sample() { return {{"wake", {"antenna on", "select"}}, {"Beta", {"s"}}, {"alpha", {}}}; }
}  // namespace

TEST(MacroEditor, OpensOnTheFirstSortedMacroAndItsFirstLine) {
  MacroEditorModel m(Sample());
  EXPECT_EQ(m.Names(), (Lines{"alpha", "Beta", "wake"}));
  EXPECT_EQ(m.SelectedMacro(), "alpha");
  EXPECT_EQ(m.SelectedLine(), -1);  // alpha has no lines
  m.SelectMacro("wake");
  EXPECT_EQ(m.SelectedLine(), 0);
  EXPECT_EQ(m.Lines(), (Lines{"antenna on", "select"}));

  // An empty table selects no macro, and its buttons equal a default-constructed
  // MacroEditorButtons.
  MacroEditorModel empty(MacroTable{});
  EXPECT_FALSE(empty.SelectedMacro().has_value());
  EXPECT_EQ(empty.Buttons(), MacroEditorButtons{});
}

TEST(MacroEditor, RefusalsUseTheirMessages) {
  // Each case is an action on a fresh model and the refusal text it must return; std::nullopt
  // would mean the action was accepted.
  struct Case {
    const char* name;
    std::function<std::optional<std::string_view>(MacroEditorModel&)> action;
    std::optional<std::string_view> refusal;
  };
  // Names collide without regard to case, so "WAKE" and "beta" are refused as existing. "[]" is
  // refused like an empty name because brackets are dropped from names.
  const std::vector<Case> cases = {
      {"add empty name", [](auto& m) { return m.AddMacro(""); }, kMacroExistsOrEmpty},
      {"add existing name, other case", [](auto& m) { return m.AddMacro("WAKE"); }, kMacroExistsOrEmpty},
      {"add name of brackets only", [](auto& m) { return m.AddMacro("[]"); }, kMacroExistsOrEmpty},
      {"rename to another macro's name", [](auto& m) { return m.ModifyMacro("beta"); }, kMacroExistsOrEmpty},
      {"rename to empty", [](auto& m) { return m.ModifyMacro(""); }, kMacroExistsOrEmpty},
      {"rename without selection",
       [](auto& m) {
         // Clearing the selection makes the call reach its no-selection refusal.
         m.SelectMacro(std::nullopt);
         return m.ModifyMacro("x");
       },
       kNoMacroSelected},
      {"delete without selection",
       [](auto& m) {
         m.SelectMacro(std::nullopt);
         return m.DeleteMacro();
       },
       kNoMacroSelected},
      {"add blank command", [](auto& m) { return m.AddCommand("   "); }, kNoMacroOrEmptyCommand},
      {"add command without macro",
       [](auto& m) {
         m.SelectMacro(std::nullopt);
         return m.AddCommand("s");
       },
       kNoMacroOrEmptyCommand},
      {"delete command without line", [](auto& m) { return m.DeleteCommand(); }, kNoCommandSelected},
      {"modify command without macro",
       [](auto& m) {
         m.SelectMacro(std::nullopt);
         return m.ModifyCommand("s");
       },
       kNoMacroSelected},
      {"up without macro",
       [](auto& m) {
         m.SelectMacro(std::nullopt);
         return m.MoveUp();
       },
       kNoMacroSelected},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts again from this selection, so the cases do not affect each other.
    MacroEditorModel m(Sample());  // "alpha" selected, no line
    const MacroTable before = m.Table();
    EXPECT_EQ(c.action(m), c.refusal);
    // Comparing the table before and after catches a refusal that still changed data.
    EXPECT_EQ(m.Table(), before);
  }
}

TEST(MacroEditor, EditingAMacro) {
  MacroEditorModel m(Sample());
  // An empty optional means accepted, which ASSERT_FALSE checks; the new macro becomes the
  // selection at once.
  ASSERT_FALSE(m.AddMacro("read"));
  EXPECT_EQ(m.SelectedMacro(), "read");
  ASSERT_FALSE(m.AddCommand("read block:01"));  // blanks kept: named commands need them
  ASSERT_FALSE(m.AddCommand("s"));
  ASSERT_FALSE(m.AddCommand("x"));
  EXPECT_EQ(m.Lines(), (Lines{"read block:01", "s", "x"}));
  // Each added command is appended and selected, so after three commands the selected line is
  // index 2.
  EXPECT_EQ(m.SelectedLine(), 2);
  EXPECT_EQ(m.Buttons(), (MacroEditorButtons{true, true, true, true, true, true, false}));

  // Three MoveUp calls carry "x" from index 2 to 0. The third finds it already first, leaves the
  // order alone and still reports success.
  ASSERT_FALSE(m.MoveUp());
  ASSERT_FALSE(m.MoveUp());
  ASSERT_FALSE(m.MoveUp());  // already first: stays
  EXPECT_EQ(m.Lines(), (Lines{"x", "read block:01", "s"}));
  EXPECT_EQ(m.SelectedLine(), 0);
  EXPECT_EQ(m.Buttons(), (MacroEditorButtons{true, true, true, true, true, false, true}));
  // MoveDown swaps "x" with the next line and the selection follows it to index 1, which
  // ModifyCommand then replaces.
  ASSERT_FALSE(m.MoveDown());
  EXPECT_EQ(m.Lines(), (Lines{"read block:01", "x", "s"}));

  ASSERT_FALSE(m.ModifyCommand("read block:02"));  // blanks kept here
  EXPECT_EQ(m.Lines(), (Lines{"read block:01", "read block:02", "s"}));
  // With no line selected, ModifyCommand has nothing to replace and appends instead.
  m.SelectLine(-1);
  ASSERT_FALSE(m.ModifyCommand("led red"));  // no line selected: appended
  EXPECT_EQ(m.Lines().back(), "led red");

  // A rename that differs only in case counts as the same macro: the key "read" goes away and all
  // four lines move to "Read".
  ASSERT_FALSE(m.ModifyMacro("Read"));  // same macro, other case
  EXPECT_EQ(m.SelectedMacro(), "Read");
  EXPECT_EQ(m.Table().count("read"), 0u);
  EXPECT_EQ(m.Table().at("Read").size(), 4u);

  m.SelectLine(1);
  ASSERT_FALSE(m.DeleteCommand());
  EXPECT_EQ(m.SelectedLine(), 0);  // the first remaining line is selected
  while (!m.Lines().empty()) ASSERT_FALSE(m.DeleteCommand());
  EXPECT_EQ(m.SelectedLine(), -1);
  EXPECT_EQ(m.Table().at("Read"), Lines{});

  // DeleteMacro removes the selected macro and selects the first remaining name in sorted order.
  ASSERT_FALSE(m.DeleteMacro());
  EXPECT_EQ(m.SelectedMacro(), "alpha");  // the first remaining macro
  EXPECT_EQ(m.Names(), (Lines{"alpha", "Beta", "wake"}));
}

// "[odd]" becomes odd, "a[1]" becomes a1, and ModifyCommand replaces that selected line with "b
// 2". Without brackets the text format parses back to the same table.
TEST(MacroEditor, BracketsAreDroppedSoTheFileStaysReadable) {
  MacroEditorModel m(MacroTable{});
  ASSERT_FALSE(m.AddMacro("[odd]"));
  ASSERT_FALSE(m.AddCommand("a[1]"));
  ASSERT_FALSE(m.ModifyCommand("b [2]"));
  EXPECT_EQ(m.Table(), (MacroTable{{"odd", {"b 2"}}}));
  EXPECT_EQ(ParseMacroText(FormatMacroText(m.Table())), m.Table());
}
