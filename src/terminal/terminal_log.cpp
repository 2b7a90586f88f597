#include "terminal/terminal_log.h"

#include <cstdio>

#include "common/reader_buffer.h"

namespace {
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
}  // namespace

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

void TerminalLog::AppendLogFragment(std::string_view text, int colour, bool newParagraph, bool endLine) {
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
  AppendLogFragment(pendingRemark_, ColourGreen, true, false);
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
    form = (addressByte >> 1) & 3;
  }
  AppendLogFragment(FormatBinaryAnswer(text, form), colour, false, true);
}

void TerminalLog::ClearLog() {
  document_ = kInitialLogDocument;
  lastColour_ = -1;
  controlWordLast_ = true;
  ++generation_;
}
