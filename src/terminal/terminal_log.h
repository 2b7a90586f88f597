#pragma once
// The terminal's log: one RTF document string that grows at its end (until cleared). It keeps at
// most a set number of entries: past the limit the oldest go in one large chunk, and one remark
// line at the top says how many were dropped. The view renders the appended part and follows the
// trims; "Save Log..." writes the string as it stands.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

inline constexpr std::string_view kInitialLogDocument =
    "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss\\fprq2\\fcharset0 Tahoma;}}{\\colortbl ;\\red0\\green0\\blue0;"
    "\\red128\\green128\\blue128;\\red0\\green0\\blue255;\\red255\\green0\\blue0;\\red0\\green128\\blue0;"
    "\\red0\\green0\\blue128;}\\uc1\\f0\\fs16}";

// Colour numbers of log entries (LogAnswer's colour).
enum LogColour : int {
  ColourBlack = 0,  // answers
  ColourGrey = 1,   // debug trace
  ColourBlue = 2,   // notes, timing
  ColourRed = 3,    // errors
  ColourGreen = 4,  // remarks
  ColourNavy = 5,   // address byte
};

inline constexpr std::string_view kNoAnswerText = "No answer received within timeout. Increase timeout.";
inline constexpr std::string_view kLogTimingNote = "Log Timing only works within the Terminal.";

inline constexpr size_t kDefaultLogLimit = 200000;

// The remark line that stands for the dropped entries: "N earlier entries were dropped."
std::string DroppedEntriesText(uint64_t dropped);

// Text as RTF body text: "\r\n" becomes a paragraph break; "\", "{", "}" are escaped and every
// byte outside printable ASCII is written as \'hh, so nothing a reader sends can break the document.
std::string EscapeLogText(std::string_view text);

// The text of a binary answer (counted bytes) in the character form f: 1 the first byte as a
// character then hex, 2 all bytes as characters, otherwise all bytes as hex ("%02X ").
std::string FormatBinaryAnswer(std::string_view counted, int form);

// "(%0.2f ms)"
std::string FormatResponseTime(double ms);

// The local time of t as "HH:MM:SS.mmm " (with the blank), the stamp before a log entry.
std::string LogTimeStamp(std::chrono::system_clock::time_point t);

class TerminalLog {
 public:
  TerminalLog() : document_(kInitialLogDocument) {}

  // One fragment at the end of the document.
  void AppendLogFragment(std::string_view text, int colour, bool newParagraph, bool endLine);

  // One entry: the time stamp when time stamps are on, the pending remark (starting a paragraph),
  // the address byte of a binary answer when addressMode is 2 and addressByte is not FFh, then the
  // text. An empty text writes nothing.
  void LogAnswer(std::string_view text, bool binary, int colour, int addressMode = 0,
                 uint8_t addressByte = 0xFF);

  // Clear View: back to the initial document; the next fragment writes its colour word again.
  void ClearLog();

  void SetPendingRemark(std::string remark) { pendingRemark_ = std::move(remark); }

  // Entries written from now on start with the local time (LogTimeStamp), in the remark colour.
  void SetTimeStamps(bool on) { timeStamps_ = on; }
  bool TimeStamps() const { return timeStamps_; }
  // Where the time stamps come from; tests fix it.
  std::function<std::chrono::system_clock::time_point()> clock = [] { return std::chrono::system_clock::now(); };
  const std::string& PendingRemark() const { return pendingRemark_; }

  const std::string& Document() const { return document_; }
  // Changes with every ClearLog, so a view knows to start again.
  uint64_t Generation() const { return generation_; }

  // At most this many entries are kept (at least 1). A lower limit takes effect with the next entry.
  void SetLimit(size_t entries) { limit_ = entries < 1 ? 1 : entries; }
  size_t Limit() const { return limit_; }
  size_t EntryCount() const { return entries_.size(); }
  // Entries dropped since the log was last cleared.
  uint64_t DroppedEntries() const { return dropped_; }

  // For a view that follows the document as it changes. Trims() counts the trims since the last
  // clear; DroppedParagraphs() the paragraphs (lines) they took from the top, the replaced remark
  // lines included. Before KeptStart() stand the header and the remark line; from there on, the
  // kept entries, unchanged by trims. A byte at offset p of the document stood at p + Shift() in
  // the document as it grew.
  uint64_t Trims() const { return trims_; }
  uint64_t DroppedParagraphs() const { return droppedParagraphs_; }
  size_t KeptStart() const { return keptStart_; }
  int64_t Shift() const { return shift_; }

 private:
  struct Entry {
    int64_t start;     // offset in the grown document (offset in document_ + shift_)
    int colourBefore;  // the colour in force where the entry begins
    uint32_t paragraphs;
  };
  // Makes room for one more entry by dropping the oldest ones in one chunk.
  void Trim();

  std::string document_;
  int lastColour_ = -1;
  // The document ends in a control word: the next text needs a blank to end it (and only then,
  // or the blank would show in the log).
  bool controlWordLast_ = true;
  std::string pendingRemark_;
  bool timeStamps_ = false;
  uint64_t generation_ = 0;
  size_t limit_ = kDefaultLogLimit;
  std::deque<Entry> entries_;
  uint64_t dropped_ = 0;
  uint64_t trims_ = 0;
  uint64_t droppedParagraphs_ = 0;
  size_t keptStart_ = kInitialLogDocument.size() - 1;
  int64_t shift_ = 0;
};
