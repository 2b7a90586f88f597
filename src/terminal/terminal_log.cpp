/*
 * Builds the log's RTF document one fragment at a time and keeps it under its entry limit.
 * AppendLogFragment pops the closing brace, writes a paragraph mark, a colour word (only when the
 * colour changes) and the escaped text, then puts the brace back, so the string is a complete
 * document between calls. Each entry records where it starts in the grown document and the colour
 * in force before it. Trim uses both to cut the oldest entries out with one replace, putting a
 * green count line in their place, and shift_ keeps the recorded starts valid across trims.
 */
#include "terminal/terminal_log.h"

#include <algorithm>
#include <cstdio>

#include "common/reader_buffer.h"
#include "common/time_text.h"

namespace {
// The colour table's first slot is empty (its leading ";"), so black is \cf1 and each later colour
// takes the next index.
std::string_view ColourWord(int colour) {
  switch (colour) {
    case ColourGrey: return "\\cf2";
    case ColourBlue: return "\\cf3";
    case ColourRed: return "\\cf4";
    case ColourGreen: return "\\cf5";
    case ColourNavy: return "\\cf6";
    default: return "\\cf1";
  }
}

// Colours that write the same word count as the same colour.
int NormalisedColour(int colour) { return colour >= ColourBlack && colour <= ColourNavy ? colour : ColourBlack; }

void AppendHexByte(std::string& out, uint8_t byte, const char* format) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, format, static_cast<unsigned>(byte));
  out += buffer;
}

// Paragraph breaks that EscapeLogText writes for a text: one per CR LF.
uint32_t LineBreaks(std::string_view text) {
  // Pairs are counted the way EscapeLogText pairs them, skipping each LF: "\r\n\r\n" gives 2,
  // while a lone CR or LF gives none because it is written as \'0d or \'0a.
  uint32_t n = 0;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '\r' && text[i + 1] == '\n') {
      ++n;
      ++i;
    }
  }
  return n;
}

constexpr size_t kHeaderEnd = kInitialLogDocument.size() - 1;  // where the first entry goes
}  // namespace

std::string DroppedEntriesText(uint64_t dropped) {
  return std::to_string(dropped) + " earlier entries were dropped.";
}

std::string EscapeLogText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<uint8_t>(text[i]);
    if (byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += "\\par\\pard ";
      ++i;
    } else if (byte == '\\' || byte == '{' || byte == '}') {
      out += '\\';
      out += static_cast<char>(byte);
    } else if (byte < 0x20 || byte > 0x7E) {
      AppendHexByte(out, byte, "\\'%02x");
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out;
}

// Example: bytes 41 01 02 give "41 01 02 " in form 0, "A 01 02 " in form 1 and the three bytes as
// characters in form 2.
std::string FormatBinaryAnswer(std::string_view counted, int form) {
  const std::string_view data = CountedData(counted);
  std::string out;
  for (size_t i = 0; i < data.size(); ++i) {
    const auto byte = static_cast<uint8_t>(data[i]);
    if (form == 2) {
      out += static_cast<char>(byte);
    } else if (form == 1 && i == 0) {
      out += static_cast<char>(byte);
      out += ' ';
    } else {
      AppendHexByte(out, byte, "%02X ");
    }
  }
  return out;
}

std::string FormatResponseTime(double ms) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "(%0.2f ms)", ms);
  return buffer;
}

std::string LogTimeStamp(std::chrono::system_clock::time_point t) {
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
  return LocalTimeOfDay(us, 3) + " ";
}

// The entry is recorded before any text goes in, at the closing brace's offset, which is where its
// first byte lands once the brace is popped. Trimming before the push keeps the count at or under
// the limit: at the default limit, 200000 entries drop 20000 and the new one makes 180001.
void TerminalLog::AppendLogFragment(std::string_view text, int colour, bool newParagraph, bool endLine) {
  if (newParagraph || entries_.empty()) {
    if (entries_.size() >= limit_) Trim();
    entries_.push_back(Entry{static_cast<int64_t>(document_.size() - 1) + shift_, lastColour_, 0});
  }
  entries_.back().paragraphs += LineBreaks(text) + (endLine ? 1 : 0);
  document_.pop_back();  // the closing "}"
  if (newParagraph) {
    document_ += "\\pard";
    controlWordLast_ = true;
  }
  colour = NormalisedColour(colour);
  if (colour != lastColour_) {
    document_ += ColourWord(colour);
    lastColour_ = colour;
    controlWordLast_ = true;
  }
  if (controlWordLast_) {
    document_ += ' ';
    controlWordLast_ = false;
  }
  document_ += EscapeLogText(text);
  if (endLine) {
    document_ += "\\par";
    controlWordLast_ = true;
  }
  document_ += '}';
}

void TerminalLog::LogAnswer(std::string_view text, bool binary, int colour, int addressMode, uint8_t addressByte) {
  if (text.empty()) return;
  if (timeStamps_) {
    AppendLogFragment(LogTimeStamp(clock()), ColourGreen, true, false);
    AppendLogFragment(pendingRemark_, ColourGreen, false, false);
  } else {
    // The remark is written even when empty, because here it opens the paragraph, so every answer
    // starts a new entry.
    AppendLogFragment(pendingRemark_, ColourGreen, true, false);
  }
  pendingRemark_.clear();
  if (!binary) {
    AppendLogFragment(text, colour, false, true);
    return;
  }
  int form = 0;
  if (addressMode == 2 && addressByte != 0xFF) {
    std::string address;
    AppendHexByte(address, addressByte, "%02X ");
    AppendLogFragment(address, ColourNavy, false, false);
    // Bits 1 and 2 of the address byte choose the form: 04h gives (04h >> 1) & 3 = 2, all
    // characters, and 03h gives 1.
    form = (addressByte >> 1) & 3;
  }
  AppendLogFragment(FormatBinaryAnswer(text, form), colour, false, true);
}

void TerminalLog::Trim() {
  // A tenth of the limit at a time: the document is rewritten once per that many entries, never
  // once per entry.
  const size_t chunk = std::max<size_t>(1, limit_ / 10);
  // A limit lowered below the count makes the first term win, so the whole excess goes in one
  // trim; with limit 1000 the chunk is 100.
  const size_t drop = std::min(entries_.size(), std::max(entries_.size() + 1 - limit_, chunk));
  uint64_t paragraphs = trims_ > 0 ? 1 : 0;  // the remark line it replaces
  for (size_t i = 0; i < drop; ++i) paragraphs += entries_[i].paragraphs;
  const bool all = drop == entries_.size();
  const size_t cut = all ? document_.size() - 1 : static_cast<size_t>(entries_[drop].start - shift_);
  const int colourAfter = all ? lastColour_ : entries_[drop].colourBefore;

  dropped_ += drop;
  std::string remark = "\\pard\\cf5 " + EscapeLogText(DroppedEntriesText(dropped_)) + "\\par";
  // The first kept entry may rely on a colour set before it.
  if (colourAfter >= 0 && colourAfter != ColourGreen) remark += ColourWord(colourAfter);
  document_.replace(kHeaderEnd, cut - kHeaderEnd, remark);
  // Bytes removed minus bytes inserted: cutting 5000 bytes for a 60-byte remark adds 4940, and
  // start - shift_ still finds each kept entry.
  shift_ += static_cast<int64_t>(cut - kHeaderEnd) - static_cast<int64_t>(remark.size());
  keptStart_ = kHeaderEnd + remark.size();
  entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(drop));
  droppedParagraphs_ += paragraphs;
  ++trims_;
}

void TerminalLog::ClearLog() {
  document_ = kInitialLogDocument;
  lastColour_ = -1;
  controlWordLast_ = true;
  ++generation_;
  entries_.clear();
  dropped_ = trims_ = droppedParagraphs_ = 0;
  keptStart_ = kHeaderEnd;
  shift_ = 0;
}
