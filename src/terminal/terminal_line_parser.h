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
