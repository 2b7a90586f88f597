/*
 * Tests RtfSubsetRenderer, which turns the RTF built by TerminalLog into coloured text pieces and
 * paragraph marks, and LogRenderTracker, which passes the log to it as the log grows. Before
 * comparing, neighbouring pieces of one colour are merged, so the tests check what is shown and
 * not where the renderer cut. The cases cover the log's colour table, a sample session with each
 * kind of entry, every byte value, group scoping and skipped destinations. Feeding the document
 * entry by entry, or in random parts, must render the same as feeding it whole.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "terminal/rtf_renderer.h"
#include "terminal/terminal_log.h"

// Lets gtest print pieces in failure messages, as P for a paragraph mark or T("text" r,g,b).
void PrintTo(const RtfPiece& p, std::ostream* os) {
  if (p.kind == RtfPiece::Kind::Paragraph) {
    *os << "P";
    return;
  }
  *os << "T(\"" << ::testing::PrintToString(p.text) << "\" " << int(p.colour.red) << "," << int(p.colour.green) << ","
      << int(p.colour.blue) << ")";
}

namespace {
using Kind = RtfPiece::Kind;
// The colours in the order of the log's colour table after its first entry, which the first test
// shows is also 0,0,0.
constexpr RtfColour kBlack{0, 0, 0}, kGrey{128, 128, 128}, kBlue{0, 0, 255}, kRed{255, 0, 0}, kGreen{0, 128, 0},
    kNavy{0, 0, 128};

RtfPiece T(std::string text, RtfColour colour) { return {Kind::Text, std::move(text), colour}; }
RtfPiece P() { return {Kind::Paragraph, {}, {}}; }

// Joins neighbouring text pieces of one colour, so that tests do not depend on where the
// renderer happened to cut.
std::vector<RtfPiece> Merge(const std::vector<RtfPiece>& pieces) {
  std::vector<RtfPiece> out;
  for (const auto& p : pieces) {
    // Empty text pieces are dropped, so a cut between two control words leaves no trace.
    if (p.kind == Kind::Text && p.text.empty()) continue;
    // Only text of the same colour joins; paragraph marks stay as separators.
    if (!out.empty() && p.kind == Kind::Text && out.back().kind == Kind::Text && out.back().colour == p.colour) {
      out.back().text += p.text;
    } else {
      out.push_back(p);
    }
  }
  return out;
}

// A single Feed of the whole document gives the reference rendering.
std::vector<RtfPiece> RenderWhole(const std::string& document) {
  RtfSubsetRenderer renderer;
  std::vector<RtfPiece> out;
  renderer.Feed(document, out);
  return Merge(out);
}

TerminalLog SampleSession() {
  TerminalLog log;
  // The pending remark shows in green, right before the next answer and in the same paragraph as
  // it.
  log.SetPendingRemark("(wake up)");
  log.LogAnswer("OK", false, ColourBlack);
  log.LogAnswer(std::string("\x02\x0A\x0B", 3), true, ColourBlack, 2, 0x03);
  // A CR LF inside an answer becomes a paragraph break, so ">>s" and "<<0123" render as two
  // paragraphs.
  log.LogAnswer(">>s\r\n<<0123", false, ColourGrey);
  log.LogAnswer("(1.25 ms)", false, ColourBlue);
  log.LogAnswer(std::string(kNoAnswerText), false, ColourRed);
  return log;
}
}  // namespace

TEST(RtfRenderer, ReadsTheColourTableOfTheLog) {
  RtfSubsetRenderer renderer;
  std::vector<RtfPiece> out;
  // A fresh log holds only its header. Feeding it fills the colour table but yields no piece.
  renderer.Feed(TerminalLog().Document(), out);
  EXPECT_TRUE(Merge(out).empty());  // the header shows nothing
  const std::vector<RtfColour> expected{{0, 0, 0}, kBlack, kGrey, kBlue, kRed, kGreen, kNavy};
  EXPECT_EQ(renderer.ColourTable(), expected);
}

TEST(RtfRenderer, SessionRendersWithColoursAndParagraphs) {
  const std::vector<RtfPiece> expected{
      T("(wake up)", kGreen), T("OK", kBlack), P(),
      T("03 ", kNavy), T("\x0A 0B ", kBlack), P(),  // form 1: first byte as a character
      T(">>s", kGrey), P(), T("<<0123", kGrey), P(),
      T("(1.25 ms)", kBlue), P(),
      T(std::string(kNoAnswerText), kRed), P()};
  EXPECT_EQ(RenderWhole(SampleSession().Document()), expected);
}

TEST(RtfRenderer, EveryByteSurvivesEscapingAndRendering) {
  std::string all;
  for (int b = 0; b < 256; ++b)
    if (b != '\r') all += static_cast<char>(b);  // a CR before LF would be a paragraph break
  TerminalLog log;
  log.LogAnswer(all, false, ColourBlack);
  const auto pieces = RenderWhole(log.Document());
  // The whole range comes back as one text piece and one paragraph mark. So every byte, braces and
  // backslashes included, is escaped by the log and decoded by the renderer.
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].text, all);
  EXPECT_EQ(pieces[1].kind, Kind::Paragraph);
}

TEST(RtfRenderer, GroupsScopeTheColourAndUnknownDestinationsAreSkipped) {
  // \cf1 selects entry 1 of the table, (1,2,3). The group {\cf2 b} restores it on closing. \tab
  // gives a tab and \line a paragraph mark. \~ gives A0h and \'4a gives 'J'. The malformed \'zz
  // and the starred \generator group produce nothing.
  const std::string doc =
      "{\\rtf1{\\colortbl;\\red1\\green2\\blue3;\\red4\\green5\\blue6;}{\\*\\generator hidden;}"
      "\\cf1 a{\\cf2 b}c\\tab d\\line e\\~\\'4a\\'zz}";
  const std::vector<RtfPiece> expected{T("a", {1, 2, 3}), T("b", {4, 5, 6}), T("c\td", {1, 2, 3}), P(),
                                       T("e\xA0J", {1, 2, 3})};
  EXPECT_EQ(RenderWhole(doc), expected);
}

// Rendering the log as it grows, in whatever parts, shows the same as rendering it whole.
TEST(RtfRenderer, GrowingLogRendersLikeTheWholeDocument) {
  const TerminalLog whole = SampleSession();
  const std::vector<RtfPiece> expected = RenderWhole(whole.Document());

  // Entry by entry through the tracker.
  {
    TerminalLog log;
    LogRenderTracker tracker;
    std::vector<RtfPiece> out;
    // Update returns false while the document only grows; it returns true after ClearLog, in the
    // last test.
    EXPECT_FALSE(tracker.Update(log.Document(), log.Generation(), out));
    log.SetPendingRemark("(wake up)");
    log.LogAnswer("OK", false, ColourBlack);
    tracker.Update(log.Document(), log.Generation(), out);
    log.LogAnswer(std::string("\x02\x0A\x0B", 3), true, ColourBlack, 2, 0x03);
    tracker.Update(log.Document(), log.Generation(), out);
    log.LogAnswer(">>s\r\n<<0123", false, ColourGrey);
    log.LogAnswer("(1.25 ms)", false, ColourBlue);  // two entries between updates
    tracker.Update(log.Document(), log.Generation(), out);
    log.LogAnswer(std::string(kNoAnswerText), false, ColourRed);
    tracker.Update(log.Document(), log.Generation(), out);
    // The closing paragraph mark of the last entry shows with the next entry: until then a
    // delimiter or parameter of that control word may still follow.
    std::vector<RtfPiece> shown = expected;
    ASSERT_EQ(shown.back().kind, Kind::Paragraph);
    shown.pop_back();
    EXPECT_EQ(Merge(out), shown);
    log.LogAnswer("more", false, ColourRed);
    tracker.Update(log.Document(), log.Generation(), out);
    shown.push_back(P());
    shown.push_back(T("more", kRed));
    EXPECT_EQ(Merge(out), shown);
  }
  // Cut at arbitrary places, also inside control words and escapes.
  std::mt19937 random(7);
  const std::string& doc = whole.Document();
  for (int round = 0; round < 200; ++round) {
    RtfSubsetRenderer renderer;
    std::vector<RtfPiece> out;
    size_t pos = 0;
    while (pos < doc.size()) {
      // Parts of 1 to 12 bytes, so cuts fall inside control words, their parameters and \'
      // escapes; the renderer must carry these over between Feed calls.
      const size_t len = std::min<size_t>(doc.size() - pos, 1 + random() % 12);
      renderer.Feed(std::string_view(doc).substr(pos, len), out);
      pos += len;
    }
    ASSERT_EQ(Merge(out), expected) << "round " << round;
  }
}

TEST(RtfRenderer, TrackerStartsAgainAfterClearView) {
  TerminalLog log;
  LogRenderTracker tracker;
  std::vector<RtfPiece> out;
  log.LogAnswer("before", false, ColourRed);
  EXPECT_FALSE(tracker.Update(log.Document(), log.Generation(), out));
  log.ClearLog();
  log.LogAnswer("after", false, ColourBlack);
  out.clear();
  // After ClearLog, Update returns true and out holds only the new entry, so nothing from before
  // the clear is rendered again.
  EXPECT_TRUE(tracker.Update(log.Document(), log.Generation(), out));
  const std::vector<RtfPiece> expected{T("after", kBlack)};
  EXPECT_EQ(Merge(out), expected);
}
