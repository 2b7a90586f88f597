#pragma once
// One typed terminal line ("Command:Data (remark)") into command, data and remark.
#include <string>
#include <string_view>

class CReaderDevice;

struct ParsedTerminalLine {
  std::string command;
  std::string data;    // ASCII reader: text; binary reader: counted bytes
  std::string remark;  // "(...)" or empty
  bool hasRemark = false;  // the line held brackets: the remark replaces the pending one
};

// device may be null (no reader open): then every command is a raw command.
// asciiMode is the open reader's protocol (true when no reader is open).
ParsedTerminalLine ParseTerminalLine(std::string_view line, const CReaderDevice* device, bool asciiMode,
                                     bool hideRemarks);

// "x" or "reset" (any case) without data: the terminal resets the reader (close and open again)
// instead of sending anything. Binary data without bytes (count 0) counts as no data.
bool IsResetLine(std::string_view command, std::string_view data, bool asciiMode);
// Neither a command nor data (a line that was only a remark): nothing to send.
bool IsEmptyLine(std::string_view command, std::string_view data, bool asciiMode);
