// The terminal's state machine where no reader is needed: without a session, history, notes.
// Everything that exchanges with a reader is in the window scenarios against the simulator.
#include <gtest/gtest.h>

#include "app/reader_session.h"
#include "terminal/terminal_engine.h"

namespace {
// A TerminalEngine on a session that is never opened, with a reset callback that only counts its
// calls.
class EngineWithoutReader : public ::testing::Test {
 protected:
  ReaderSession session;  // never opened
  int resets = 0;
  // Declared after session and resets, so both already exist when the engine is built with them.
  TerminalEngine engine{session, [this] { ++resets; }};
};
}  // namespace

TEST_F(EngineWithoutReader, NothingIsSentOrRecorded) {
  engine.macros = {{"m", {"select"}}};
  // Plain commands, a macro, "reset" and an unknown line all go nowhere without a session: the
  // history stays empty, the reset callback is not called and the log keeps its initial document.
  for (const char* line : {"select", "\"m\"", "reset", "x"}) engine.SendData(line);
  engine.QuickCommand("select");
  engine.HighspeedSelect();
  EXPECT_TRUE(engine.History().empty());
  EXPECT_EQ(resets, 0);
  EXPECT_FALSE(engine.ShowsStop());
  EXPECT_EQ(engine.log.Document(), kInitialLogDocument);
}

TEST_F(EngineWithoutReader, CommandListHoldsOnlyMacrosAndClearsTheReaderOptions) {
  engine.macros = {{"b", {"s"}}, {"a", {}}};
  engine.options.debugOutput = true;
  engine.options.logTiming = true;
  engine.options.loop = true;
  // Without a session the list holds only the macros, quoted and in name order, and debug output
  // and log timing are switched off.
  const CommandListState state = engine.RefreshCommandList();
  EXPECT_EQ(state.entries, (std::vector<std::string>{"\"a\"", "\"b\""}));
  EXPECT_FALSE(state.sendData || state.select || state.reset || state.antennaOn || state.antennaOff ||
               state.continuousRead || state.highspeedSelect);
  EXPECT_FALSE(engine.options.debugOutput);
  EXPECT_FALSE(engine.options.logTiming);
  EXPECT_TRUE(engine.options.loop);  // not a reader option
}

TEST_F(EngineWithoutReader, LedFallsBackAndTicksDoNothingElse) {
  // Ten ticks leave the LED idle and write nothing to the log.
  for (int i = 0; i < 10; ++i) engine.Tick();
  EXPECT_EQ(engine.Led(), LedIcon::Idle);
  EXPECT_EQ(engine.log.Document(), kInitialLogDocument);
}

TEST_F(EngineWithoutReader, HistoryKeepsNewestFirstWithoutDuplicates) {
  const uint64_t start = engine.HistoryRevision();
  engine.AddToHistory("a");
  engine.AddToHistory("b");
  // Adding "a" again moves it to the front instead of adding a copy. Each change, clearing
  // included, changes HistoryRevision.
  engine.AddToHistory("a");
  EXPECT_EQ(engine.History(), (std::vector<std::string>{"a", "b"}));
  EXPECT_NE(engine.HistoryRevision(), start);
  const uint64_t before = engine.HistoryRevision();
  engine.ClearHistory();
  EXPECT_TRUE(engine.History().empty());
  EXPECT_NE(engine.HistoryRevision(), before);
}

TEST_F(EngineWithoutReader, LogTimingNoteOnlyWhenChecked) {
  engine.LogTimingChanged(false);
  EXPECT_EQ(engine.log.Document(), kInitialLogDocument);
  engine.LogTimingChanged(true);
  // The note is written in colour 3 of the log's colour table and closes its paragraph.
  EXPECT_NE(engine.log.Document().find("\\cf3 Log Timing only works within the Terminal.\\par"), std::string::npos);
}
