/*
 * Checks how the [Terminal] settings section is written, read back and passed through the settings
 * archive. WriteTerminalSection must give every key in a fixed order, one CRLF line each, with a
 * blank line at the end. ReadTerminalSection takes only the first [Terminal] section of a larger
 * file and leaves keys it does not find as they were. SerializeTerminalSection appends that same
 * text through a storing archive and reads it back through a loading one.
 */
#include <gtest/gtest.h>

#include "app/settings_format.h"
#include "terminal/terminal_settings.h"

// Four options are set away from their defaults, so the expected text shows them as 1 or 2 and
// every other key at its default, including LogLimit 200000 and TimeStamps 0.
TEST(TerminalSettings, WritesTheSectionExactly) {
  TerminalOptions o;
  o.logTiming = true;
  o.loop = true;
  o.automaticSend = true;
  o.highSpeedSelect = 2;
  EXPECT_EQ(WriteTerminalSection(o),
            "[Terminal]\r\nLogTiming = 1\r\nDebugOutput = 0\r\nBroadcast = 0\r\nLoop = 1\r\n"
            "HideRemarks = 0\r\nAutomaticSend = 1\r\nHighSpeedSelect = 2\r\nLogLimit = 200000\r\n"
            "TimeStamps = 0\r\n\r\n");
  o.timeStamps = true;
  // TimeStamps is the last key, directly before the blank line that closes the section.
  EXPECT_NE(WriteTerminalSection(o).find("LogLimit = 200000\r\nTimeStamps = 1\r\n\r\n"), std::string::npos);
}

TEST(TerminalSettings, RoundTripAmongOtherSections) {
  for (int rate = 0; rate < 4; ++rate) {
    // The rate runs over all four accepted values 0 to 3, and the log limit and time stamps change
    // with it, so each pass stores different values.
    TerminalOptions o{true, false, true, false, true, false, rate, 1000 + rate, rate % 2 == 1};
    // Sections before and after, one of them with its own Loop key, check that only [Terminal]
    // keys are read.
    const std::string file = "[Register]\r\nRegister_0_0 = 01\r\n\r\n" + WriteTerminalSection(o) +
                             "[JewelTag]\r\nLoop = 0\r\n\r\n";
    // The target starts from the opposite values and a rate of -1, so any key the reader skipped
    // would show up as a mismatch.
    TerminalOptions back{false, true, false, true, false, true, -1, 1, rate % 2 == 0};
    ReadTerminalSection(file, back);
    EXPECT_EQ(back, o);
  }
  // A file written before the key existed loads as before and leaves Time Stamps as it is.
  const std::string older =
      "[Terminal]\r\nLogTiming = 1\r\nDebugOutput = 0\r\nBroadcast = 0\r\nLoop = 0\r\n"
      "HideRemarks = 0\r\nAutomaticSend = 0\r\nHighSpeedSelect = 1\r\nLogLimit = 500\r\n\r\n";
  // The older text has no TimeStamps key, so whatever value the options held beforehand must come
  // through unchanged.
  for (const bool stamps : {false, true}) {
    TerminalOptions o;
    o.timeStamps = stamps;
    ReadTerminalSection(older, o);
    TerminalOptions expected;
    expected.logTiming = true;
    expected.highSpeedSelect = 1;
    expected.logLimit = 500;
    expected.timeStamps = stamps;
    EXPECT_EQ(o, expected);
  }
}

TEST(TerminalSettings, ReadingRules) {
  struct Case {
    const char* name;
    std::string text;
    // Each expected value starts from a default TerminalOptions with at most a field or two
    // changed.
    TerminalOptions expected;  // starting from the defaults
  };
  TerminalOptions loopOnly;
  loopOnly.loop = true;
  TerminalOptions timingOnly;
  timingOnly.logTiming = true;
  TerminalOptions rate106;
  rate106.highSpeedSelect = 0;
  TerminalOptions rate212;
  rate212.highSpeedSelect = 1;
  TerminalOptions limit5000;
  limit5000.logLimit = 5000;

  // Section and key names match without regard to case or blanks, a rate outside 0 to 3 falls back
  // to 0, a zero or negative LogLimit keeps the default, and any nonzero TimeStamps value reads as
  // on.
  const std::vector<Case> cases = {
      {"only loop", "[terminal]\r\nloop=1\r\n", loopOnly},
      {"blanks anywhere", "[ Ter minal ]\r\nLog Timing = 1\r\n\r\n", timingOnly},
      {"rate out of range", "[Terminal]\r\nHighSpeedSelect = 7\r\n\r\n", rate106},
      {"negative rate", "[Terminal]\r\nHighSpeedSelect = -1\r\n\r\n", rate106},
      {"first section wins", "[Terminal]\r\nHighSpeedSelect = 1\r\n[Terminal]\r\nHighSpeedSelect = 2\r\n", rate212},
      {"no section", "[Other]\r\nLoop = 1\r\n\r\n", TerminalOptions{}},
      {"wrong section name", "[Terminals]\r\nLoop = 1\r\n", TerminalOptions{}},
      {"empty value reads as 0, later keys still read",
       "[Terminal]\r\nLogTiming = \r\nLoop = 1\r\n", loopOnly},
      {"ends in brackets", "[Terminal]]]]", TerminalOptions{}},
      {"unknown keys skipped", "[Terminal]\r\nColour = 5\r\nLoop = 1\r\n", loopOnly},
      {"log limit", "[Terminal]\r\nLogLimit = 5000\r\n", limit5000},
      {"log limit 0 ignored", "[Terminal]\r\nLogLimit = 0\r\nLoop = 1\r\n", loopOnly},
      {"negative log limit ignored", "[Terminal]\r\nLogLimit = -3\r\n", TerminalOptions{}},
      {"time stamps", "[Terminal]\r\nLogLimit = 100000\r\ntime stamps = 2\r\n",
       [] { TerminalOptions o; o.logLimit = 100000; o.timeStamps = true; return o; }()},
      {"time stamps off", "[Terminal]\r\nTimeStamps = 0\r\n", TerminalOptions{}},
  };
  // Every case reads into fresh defaults, so no case depends on the one before it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalOptions o;
    ReadTerminalSection(c.text, o);
    EXPECT_EQ(o, c.expected);
  }
}

TEST(TerminalSettings, ArchiveStoresAndLoadsTheSection) {
  // Only the leading fields are given; the rest stay at their defaults, which the written text
  // must show as well.
  TerminalOptions stored{false, true, false, true, false, true, 1};
  std::string file = "[Register]\r\n\r\n";
  CSettingsArchive out = CSettingsArchive::ForStoring(file);
  SerializeTerminalSection(out, stored);
  // The storing archive leaves the text already in the file alone and appends exactly what
  // WriteTerminalSection gives.
  EXPECT_EQ(file.substr(file.find("[Terminal]")), WriteTerminalSection(stored));

  TerminalOptions loaded;
  CSettingsArchive in = CSettingsArchive::ForLoading(file);
  SerializeTerminalSection(in, loaded);
  EXPECT_EQ(loaded, stored);

  const std::string seven = "[Terminal]\r\nHighSpeedSelect = 7\r\n\r\n";
  CSettingsArchive in7 = CSettingsArchive::ForLoading(seven);
  // Loading again into the options just loaded: the out-of-range rate 7 becomes 0, while Loop,
  // absent from this text, keeps the true it got from the stored options.
  SerializeTerminalSection(in7, loaded);
  EXPECT_EQ(loaded.highSpeedSelect, 0);
  EXPECT_TRUE(loaded.loop);  // keys that are missing stay as they were
}
