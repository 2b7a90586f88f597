/*
 * Checks the dialog helpers against fixed tables: the baud button index, station-id lists, timeout
 * clamping, the macro path, the about text, and the hex field filter with its caret. Each test
 * calls the helpers directly and builds no widget.
 */
#include "app/dialog_logic.h"

#include <gtest/gtest.h>

namespace {

TEST(CommSettingsLogic, ButtonsFollowTheSettings) {
  EXPECT_EQ(BaudButtonIndex(9600), 0);
  EXPECT_EQ(BaudButtonIndex(115200), 4);
  EXPECT_EQ(BaudButtonIndex(460800), 6);
  // A rate that is not in the list falls back to the first button, the same one that 9600 selects.
  EXPECT_EQ(BaudButtonIndex(14400), 0);  // not in the list
  EXPECT_FALSE(BinaryModeChecked(0));
  EXPECT_TRUE(BinaryModeChecked(1));
  // Any non-zero mode counts as binary, not only 1.
  EXPECT_TRUE(BinaryModeChecked(7));
}

TEST(StationIdLogic, EntriesAreDecimalUpToTheFirstZero) {
  EXPECT_EQ(StationIdEntries({0x03, 0x07, 0x0C}), (std::vector<std::string>{"3", "7", "12"}));
  EXPECT_EQ(StationIdEntries({0xC8}), (std::vector<std::string>{"200"}));
  // The list stops at the first zero byte, so 5, 0, 9 gives only "5".
  EXPECT_EQ(StationIdEntries({0x05, 0x00, 0x09}), (std::vector<std::string>{"5"}));
  EXPECT_TRUE(StationIdEntries({}).empty());
  EXPECT_EQ(StationIdFromEntry("12"), 0x0C);
  EXPECT_EQ(StationIdFromEntry("255"), 0xFF);

  std::vector<uint8_t> list{0x03, 0x07, 0x0C};
  StoreChosenStationId(list, StationIdFromEntry("12"));
  // The chosen id overwrites the first entry and leaves the others alone. Storing 12 into 3, 7, 12
  // gives 12, 7, 12, so a duplicate is allowed.
  EXPECT_EQ(list, (std::vector<uint8_t>{0x0C, 0x07, 0x0C}));
  std::vector<uint8_t> empty;
  StoreChosenStationId(empty, 0x21);
  // On an empty list the chosen id becomes the only entry.
  EXPECT_EQ(empty, (std::vector<uint8_t>{0x21}));
}

TEST(TimeoutLogic, ClampsToTheRange) {
  const std::pair<const char*, int> cases[] = {
      {"50", 100}, {"100", 100}, {"2500", 2500}, {"9999", 9999}, {"10000", 10000}, {"99999", 10000}, {"", 100}};
  // Empty text and values below 100 give 100. Values above 10000 give 10000, so "99999" becomes
  // 10000.
  for (const auto& [text, ms] : cases) EXPECT_EQ(TimeoutFromText(text), ms) << text;
  EXPECT_EQ(ClampTimeout(-1), 100);
}

TEST(ShellTexts, MacroFilePathAndAbout) {
  EXPECT_EQ(MacroFilePath("/home/ann/work"), "/home/ann/work/Quillon.mac");
  // A root folder already ends in a separator, so none is added.
  EXPECT_EQ(MacroFilePath("/"), "/Quillon.mac");  // no doubled separator
  EXPECT_EQ(AboutText("Quillon", "1.0.0", "(C) 2026", "Quillon Project", "3.0.0"),
            " Quillon Version 1.0.0\n\n (C) 2026\n Quillon Project\n\n Reader DLL Version 3.0.0 used.");
}

struct HexCase {
  const char* typed;
  int selectionStart;
  const char* text;
  int caret;
  bool rewrite;
};

TEST(HexField, FilterAndCaret) {
  const HexCase cases[] = {
      {"12AB", 4, "12AB", 4, false},
      {"12aB", 3, "12AB", 3, true},     // lower case is raised, nothing dropped
      {"12XAB", 3, "12AB", 2, true},    // one dropped: one place left
      {"Z", 1, "", 0, true},            // not before the start
      {"G1H2", 4, "12", 2, true},
      {"1 2 3", 5, "123", 3, true},
  };
  // The caret moves left once for each character dropped before it. In "12XAB" with the caret at
  // 3, the X lies before it, so the caret becomes 2. In "1 2 3" at 5, two blanks are dropped, so
  // it becomes 3. When nothing changes, rewrite stays false.
  for (const HexCase& c : cases) {
    SCOPED_TRACE(c.typed);
    const HexFieldEdit e = FilterHexField(c.typed, c.selectionStart);
    EXPECT_EQ(e.text, c.text);
    EXPECT_EQ(e.caret, c.caret);
    EXPECT_EQ(e.rewrite, c.rewrite);
  }
}

}  // namespace
