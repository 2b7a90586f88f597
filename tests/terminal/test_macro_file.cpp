/*
 * Tests the macro text format and the macro file. FormatMacroText writes each name in brackets,
 * then its lines, then a blank line, all ended by CR LF, in the table's key order. ParseMacroText
 * reads that back and also copes with other line ends, stray brackets, blank names and duplicates.
 * SaveMacroFile and LoadMacroFile run in a private temporary folder per test: a save must replace
 * the file whole, leave no temporary file, and fail without touching the old file, and a missing
 * file loads as empty but readable. ExpandMacro and NamesMacro decide when a quoted line names a
 * macro.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "terminal/macro_file.h"

namespace fs = std::filesystem;

namespace {
class MacroFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the XXXXXX in place, so afterwards pattern holds the created folder's path;
    // a null return means no folder was made.
    char pattern[] = "/tmp/macro_test_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    path_ = (dir_ / "Quillon.mac").string();
  }
  // remove_all also removes the folders that the failure tests create.
  void TearDown() override { fs::remove_all(dir_); }

  std::string ReadBack() const {
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Counts the folder's direct entries, to see that a save left nothing beside its target.
  size_t FilesInFolder() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), {})); }

  fs::path dir_;
  std::string path_;
};
}  // namespace

TEST(MacroText, FormatIsExact) {
  // The table is given as read, wake, empty but comes out as empty, read, wake. An empty macro
  // still gets its blank separating line.
  const MacroTable table{{"read", {"readblock:01"}}, {"wake", {"antenna on", "select"}}, {"empty", {}}};
  EXPECT_EQ(FormatMacroText(table),
            "[empty]\r\n\r\n[read]\r\nreadblock:01\r\n\r\n[wake]\r\nantenna on\r\nselect\r\n\r\n");
}

TEST(MacroText, LoaderCases) {
  struct Case {
    const char* name;
    std::string text;
    MacroTable expected;
  };
  // Cases of note: a later duplicate name replaces the earlier one. Bare CR, LF and CR CR LF all
  // break lines, and empty lines are skipped. Lines lose only their leading blanks, so "  s  "
  // reads as "s  ". "[[x]]]y[[" gives macro x with line y. A name that trims to nothing drops its
  // whole macro. Names are case-sensitive here, unlike in the editor.
  const std::vector<Case> cases = {
      {"two macros", "[wake]\r\nantenna on\r\nselect\r\n\r\n[read]\r\nreadblock:01\r\n\r\n",
       {{"wake", {"antenna on", "select"}}, {"read", {"readblock:01"}}}},
      {"ends right after ]", "[wake]\r\nselect\r\n\r\n[last]", {{"wake", {"select"}}, {"last", {}}}},
      {"empty macro", "[none]\r\n\r\n[a]\r\ns\r\n\r\n", {{"none", {}}, {"a", {"s"}}}},
      {"later duplicate replaces", "[a]\r\nfirst\r\n\r\n[a]\r\nsecond\r\n\r\n", {{"a", {"second"}}}},
      {"names and bodies trimmed, empty lines skipped", "[ a b ]\n\n  s  \r\r\nt\n", {{"a b", {"s  ", "t"}}}},  // lines keep inner blanks
      {"runs of brackets separate", "[[x]]]y[[", {{"x", {"y"}}}},
      {"blank name dropped", "[ ]\r\ns\r\n\r\n[b]\r\nt\r\n", {{"b", {"t"}}}},
      {"case-sensitive names", "[A]\r\n1\r\n[a]\r\n2\r\n", {{"A", {"1"}}, {"a", {"2"}}}},
      {"blank line before the first name", "\r\n [wake]\r\nselect\r\n\r\n[read]\r\nreadblock:01\r\n",
       {{"wake", {"select"}}, {"read", {"readblock:01"}}}},
      {"nothing", "", {}},
      {"only brackets", "[][]]", {}},
  };
  // SCOPED_TRACE names the failing case in gtest's message.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseMacroText(c.text), c.expected);
  }
}

TEST_F(MacroFileTest, RoundTripThroughTheFile) {
  const MacroTable table{{"wake", {"antenna on", "select"}},
                         {"read", {"read block:01 (first block)", "x"}},
                         {"empty", {}},
                         {"Raw Bytes", {"transfer data:31<CR>", "s"}}};
  // The lines include blanks, parentheses and angle brackets, and the last name contains a blank;
  // all must survive save and load.
  ASSERT_TRUE(SaveMacroFile(path_, table));
  EXPECT_EQ(LoadMacroFile(path_).table, table);
  // A single entry means the save wrote only the target.
  EXPECT_EQ(FilesInFolder(), 1u);  // no temporary file left behind
}

TEST_F(MacroFileTest, SaveReplacesTheOldFileWhole) {
  // A 50-line file followed by a one-line one: the read-back must hold only the second, so nothing
  // of the longer old text remains past the new end.
  ASSERT_TRUE(SaveMacroFile(path_, {{"long", std::vector<std::string>(50, "select")}}));
  ASSERT_TRUE(SaveMacroFile(path_, {{"s", {"x"}}}));
  EXPECT_EQ(ReadBack(), "[s]\r\nx\r\n\r\n");
  EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(MacroFileTest, UnwritableTargetReportsFailureAndKeepsTheOldFile) {
  ASSERT_TRUE(SaveMacroFile(path_, {{"keep", {"s"}}}));
  // The target is a folder name that cannot be replaced by a file.
  const std::string folderTarget = (dir_ / "sub").string();
  fs::create_directory(folderTarget);
  fs::create_directory(folderTarget + "/inside");
  EXPECT_FALSE(SaveMacroFile(folderTarget, {{"x", {"y"}}}));
  // A target in a folder that does not exist must fail as well.
  EXPECT_FALSE(SaveMacroFile((dir_ / "missing" / "Quillon.mac").string(), {{"x", {"y"}}}));
  // After both failures the first file still loads unchanged.
  EXPECT_EQ(LoadMacroFile(path_).table, (MacroTable{{"keep", {"s"}}}));
  EXPECT_EQ(FilesInFolder(), 2u);  // Quillon.mac and sub; no temporary leftovers
}

TEST_F(MacroFileTest, MissingFileGivesAnEmptyTableAndUnreadableIsReported) {
  // A missing file gives an empty table with readable still true, so callers can tell "no file
  // yet" from a failed read.
  const MacroFileLoad missing = LoadMacroFile(path_);
  EXPECT_TRUE(missing.table.empty());
  EXPECT_TRUE(missing.readable);
  // A macro file that exists but cannot be read (here a folder of that name) is not "no macros".
  fs::create_directory(path_);
  const MacroFileLoad unreadable = LoadMacroFile(path_);
  EXPECT_FALSE(unreadable.readable);
  // An unreadable file also comes with a non-empty error text.
  EXPECT_FALSE(unreadable.error.empty());
}

TEST(MacroExpansion, QuotedNamesExpandToTheirLines) {
  const MacroTable table{{"wake", {"antenna on", "select"}}, {"empty", {}}};
  // The quote in the middle does not stop the lookup: the line still names wake.
  EXPECT_EQ(ExpandMacro(table, "\"wake\""), (std::vector<std::string>{"antenna on", "select"}));
  EXPECT_EQ(ExpandMacro(table, "\"wa\"ke\""), (std::vector<std::string>{"antenna on", "select"}));
  // An empty macro, a wrongly cased name and an unquoted name all give no lines, so an empty
  // result does not tell these apart.
  EXPECT_TRUE(ExpandMacro(table, "\"empty\"").empty());
  EXPECT_TRUE(ExpandMacro(table, "\"Wake\"").empty());  // names are case-sensitive
  EXPECT_TRUE(ExpandMacro(table, "wake").empty());      // not quoted: not a macro
  // NamesMacro needs the closing quote as well as the opening one.
  EXPECT_FALSE(NamesMacro("\"wake"));
  EXPECT_TRUE(NamesMacro("\"wake\""));
}
