#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "terminal/rtf_renderer.h"
#include "terminal/terminal_log.h"

namespace {
// The document after the initial header, without the closing "}".
std::string Body(const TerminalLog& log) {
  const std::string& doc = log.Document();
  EXPECT_EQ(doc.substr(0, kInitialLogDocument.size() - 1), kInitialLogDocument.substr(0, kInitialLogDocument.size() - 1));
  EXPECT_EQ(doc.back(), '}');
  return doc.substr(kInitialLogDocument.size() - 1, doc.size() - kInitialLogDocument.size());
}

struct Entry {
  std::string remark;  // set as pending remark before the entry when not empty
  std::string text;
  bool binary;
  int colour;
  int addressMode;
  int addressByte;
};

struct EntriesCase {
  const char* name;
  std::vector<Entry> entries;
  std::string body;
};

std::string Counted(std::string data) { return std::string(1, static_cast<char>(data.size())) + data; }
}  // namespace

TEST(TerminalLog, InitialDocumentIsExact) {
  TerminalLog log;
  EXPECT_EQ(log.Document(),
            "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss\\fprq2\\fcharset0 Tahoma;}}{\\colortbl ;\\red0\\green0\\blue0;"
            "\\red128\\green128\\blue128;\\red0\\green0\\blue255;\\red255\\green0\\blue0;\\red0\\green128\\blue0;"
            "\\red0\\green0\\blue128;}\\uc1\\f0\\fs16}");
}

TEST(TerminalLog, EntriesGiveTheExpectedDocument) {
  const std::vector<EntriesCase> cases = {
      {"plain answer", {{"", "0102", false, 0, 0, 0xFF}}, "\\pard\\cf5 \\cf1 0102\\par"},
      {"remark before answer",
       {{"(read first block)", "0102", false, 0, 0, 0xFF}},
       "\\pard\\cf5 (read first block)\\cf1 0102\\par"},
      {"remark is written once",
       {{"(r)", "A", false, 0, 0, 0xFF}, {"", "B", false, 0, 0, 0xFF}},
       "\\pard\\cf5 (r)\\cf1 A\\par\\pard\\cf5 \\cf1 B\\par"},
      {"each colour", {{"", "t", false, 1, 0, 0xFF}, {"", "n", false, 2, 0, 0xFF}, {"", "e", false, 3, 0, 0xFF}},
       "\\pard\\cf5 \\cf2 t\\par\\pard\\cf5 \\cf3 n\\par\\pard\\cf5 \\cf4 e\\par"},
      {"unknown colour is black", {{"", "x", false, 9, 0, 0xFF}}, "\\pard\\cf5 \\cf1 x\\par"},
      {"CR LF becomes paragraphs", {{"", "a\r\nb", false, 0, 0, 0xFF}}, "\\pard\\cf5 \\cf1 a\\par\\pard b\\par"},
      {"binary hex", {{"", Counted("\x0A\xFF"), true, 0, 0, 0xFF}}, "\\pard\\cf5 \\cf1 0A FF \\par"},
      {"binary address byte shown", {{"", Counted("\x0A"), true, 0, 2, 0x01}},
       "\\pard\\cf5 \\cf6 01 \\cf1 0A \\par"},
      {"address byte hidden outside mode 2", {{"", Counted("\x0A"), true, 0, 1, 0x01}},
       "\\pard\\cf5 \\cf1 0A \\par"},
      {"address byte FF hidden", {{"", Counted("\x0A"), true, 0, 2, 0xFF}}, "\\pard\\cf5 \\cf1 0A \\par"},
      {"form 1: first byte as character", {{"", Counted("K\x0B\x0C"), true, 0, 2, 0x02}},
       "\\pard\\cf5 \\cf6 02 \\cf1 K 0B 0C \\par"},
      {"form 2: all bytes as characters", {{"", Counted("OK"), true, 0, 2, 0x04}},
       "\\pard\\cf5 \\cf6 04 \\cf1 OK\\par"},
      {"form 3 is hex", {{"", Counted("OK"), true, 0, 2, 0x06}}, "\\pard\\cf5 \\cf6 06 \\cf1 4F 4B \\par"},
      {"raw bytes are escaped", {{"", Counted("{\\}\xE9\x01"), true, 0, 2, 0x04}},
       "\\pard\\cf5 \\cf6 04 \\cf1 \\{\\\\\\}\\'e9\\'01\\par"},
      {"remark is escaped too", {{"({x})", "1", false, 0, 0, 0xFF}}, "\\pard\\cf5 (\\{x\\})\\cf1 1\\par"},
      {"empty text writes nothing", {{"(kept)", "", false, 0, 0, 0xFF}, {"", "1", false, 0, 0, 0xFF}},
       "\\pard\\cf5 (kept)\\cf1 1\\par"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalLog log;
    for (const auto& e : c.entries) {
      if (!e.remark.empty()) log.SetPendingRemark(e.remark);
      log.LogAnswer(e.text, e.binary, e.colour, e.addressMode, static_cast<uint8_t>(e.addressByte));
    }
    EXPECT_EQ(Body(log), c.body);
  }
}

// Time stamps: local time "HH:MM:SS.mmm " in the remark colour, before everything else of an entry.
TEST(TerminalLog, TimeStampsStartEveryEntry) {
  ::setenv("TZ", "UTC0", 1);
  ::tzset();
  // 1796610600 s is 2026-12-07 02:30:00 UTC.
  const auto at = [](int64_t ms) {
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(1796610600LL * 1000 + ms));
  };
  EXPECT_EQ(LogTimeStamp(at(0)), "02:30:00.000 ");
  EXPECT_EQ(LogTimeStamp(at(3600 * 1000 + 59 * 1000 + 999)), "03:30:59.999 ");

  TerminalLog log;
  int64_t now = 45;
  log.clock = [&] { return at(now); };
  log.SetTimeStamps(true);
  log.SetPendingRemark("(r)");
  log.LogAnswer("A", false, ColourBlack);
  now = 1046;
  log.LogAnswer(Counted("\x0A"), true, ColourRed, 2, 0x01);
  log.LogAnswer("", false, ColourBlack);  // no entry, no stamp
  log.SetTimeStamps(false);
  log.LogAnswer("C", false, ColourBlack);
  EXPECT_EQ(Body(log),
            "\\pard\\cf5 02:30:00.045 (r)\\cf1 A\\par"
            "\\pard\\cf5 02:30:01.046 \\cf6 01 \\cf4 0A \\par"
            "\\pard\\cf5 \\cf1 C\\par");
}

TEST(TerminalLog, ColourWordOnlyWhenTheColourChanges) {
  TerminalLog log;
  log.AppendLogFragment("a", ColourBlack, true, true);
  log.AppendLogFragment("b", ColourBlack, false, true);
  log.AppendLogFragment("c", 7, false, true);  // also written as black
  log.AppendLogFragment("d", ColourRed, false, true);
  EXPECT_EQ(Body(log), "\\pard\\cf1 a\\par b\\par c\\par\\cf4 d\\par");
}

// A blank ends a control word; after text it would show in the log. Fragments in one colour on
// one line join without a blank between them.
TEST(TerminalLog, ABlankOnlyWhereAControlWordEnds) {
  TerminalLog log;
  log.AppendLogFragment("(remark)", ColourGreen, true, false);
  log.AppendLogFragment("text", ColourGreen, false, false);
  log.AppendLogFragment("", ColourGreen, false, true);
  log.AppendLogFragment("next", ColourGreen, false, false);
  log.AppendLogFragment("\r\nmore", ColourGreen, false, false);
  EXPECT_EQ(Body(log), "\\pard\\cf5 (remark)text\\par next\\par\\pard more");
}

TEST(TerminalLog, ClearViewRestoresTheInitialDocumentAndForgetsTheColour) {
  TerminalLog log;
  log.LogAnswer("x", false, ColourBlack);
  const uint64_t generation = log.Generation();
  log.ClearLog();
  EXPECT_EQ(log.Document(), kInitialLogDocument);
  EXPECT_NE(log.Generation(), generation);
  log.AppendLogFragment("y", ColourBlack, false, false);
  EXPECT_EQ(Body(log), "\\cf1 y");
}

TEST(TerminalLog, EscapingCoversEveryByteOutsidePrintableAscii) {
  for (int b = 0; b < 256; ++b) {
    const std::string escaped = EscapeLogText(std::string(1, static_cast<char>(b)));
    if (b == '\\' || b == '{' || b == '}') {
      EXPECT_EQ(escaped, std::string("\\") + static_cast<char>(b));
    } else if (b < 0x20 || b > 0x7E) {
      char expected[8];
      std::snprintf(expected, sizeof expected, "\\'%02x", b);
      EXPECT_EQ(escaped, expected) << b;
    } else {
      EXPECT_EQ(escaped, std::string(1, static_cast<char>(b)));
    }
  }
  EXPECT_EQ(EscapeLogText("\r\n"), "\\par\\pard ");
  EXPECT_EQ(EscapeLogText("\n\r"), "\\'0a\\'0d");  // only the CR LF pair is a line break
}

TEST(TerminalLog, ResponseTimeFormat) {
  EXPECT_EQ(FormatResponseTime(12.345), "(12.35 ms)");
  EXPECT_EQ(FormatResponseTime(0.5), "(0.50 ms)");
}

namespace {
// The i-th entry of a long session: colours change now and then (so an entry may rely on the
// colour of the one before it), some carry a remark, some are binary or span two lines.
void LogNumbered(TerminalLog& log, int i) {
  const std::string n = std::to_string(i);
  if (i % 7 == 0) log.SetPendingRemark("(r" + n + ")");
  if (i % 5 == 0) {
    log.LogAnswer(Counted("\x01" + n), true, ColourBlack);
  } else if (i % 11 == 0) {
    log.LogAnswer("L" + n + "\r\nM" + n, false, ColourGrey);
  } else {
    log.LogAnswer("E" + n, false, i % 3 == 0 ? ColourRed : ColourBlack);
  }
}

std::vector<RtfPiece> Render(const std::string& document) {
  RtfSubsetRenderer renderer;
  std::vector<RtfPiece> out;
  renderer.Feed(document, out);
  return out;
}
}  // namespace

// Past the limit the oldest entries go a chunk at a time; the newest stay exactly as they were
// shown (colours included), below one remark line that counts the dropped ones.
TEST(TerminalLog, LimitDropsTheOldestInChunksAndKeepsTheNewest) {
  constexpr int kLimit = 100;
  constexpr int kTotal = 1234;
  TerminalLog log;
  log.SetLimit(kLimit);
  for (int i = 0; i < kTotal; ++i) {
    LogNumbered(log, i);
    ASSERT_LE(log.EntryCount(), static_cast<size_t>(kLimit));
    ASSERT_EQ(log.EntryCount() + log.DroppedEntries(), static_cast<uint64_t>(i + 1));
  }
  EXPECT_GT(log.DroppedEntries(), 0u);
  // Amortised: one rewrite per at least a tenth of the limit, never one per entry.
  EXPECT_LE(log.Trims() * (kLimit / 10), log.DroppedEntries());

  // What the trimmed document shows: the remark line in green, then the same as a log that only
  // ever held the kept entries.
  TerminalLog kept;
  kept.SetLimit(kTotal);
  for (int i = kTotal - static_cast<int>(log.EntryCount()); i < kTotal; ++i) LogNumbered(kept, i);
  std::vector<RtfPiece> expected = Render(kept.Document());
  const std::string remark = std::to_string(log.DroppedEntries()) + " earlier entries were dropped.";
  expected.insert(expected.begin(), {RtfPiece{RtfPiece::Kind::Text, remark, {0, 128, 0}},
                                     RtfPiece{RtfPiece::Kind::Paragraph, {}, {}}});
  EXPECT_EQ(Render(log.Document()), expected);
  EXPECT_EQ(log.Document().find("earlier entries"), log.Document().rfind("earlier entries"));  // one remark line

  // A lower limit takes effect with the next entry; Clear View starts afresh.
  log.SetLimit(10);
  LogNumbered(log, kTotal);
  EXPECT_LE(log.EntryCount(), 10u);
  log.ClearLog();
  EXPECT_EQ(log.Document(), kInitialLogDocument);
  EXPECT_EQ(log.DroppedEntries(), 0u);
}

TEST(TerminalLog, LimitOfOneKeepsOnlyTheLastEntry) {
  TerminalLog log;
  log.SetLimit(0);  // taken as 1
  log.LogAnswer("first", false, ColourRed);
  log.LogAnswer("second", false, ColourRed);
  log.LogAnswer("third", false, ColourRed);
  EXPECT_EQ(log.EntryCount(), 1u);
  EXPECT_EQ(Body(log), "\\pard\\cf5 2 earlier entries were dropped.\\par\\cf4\\pard\\cf5 \\cf4 third\\par");
}
