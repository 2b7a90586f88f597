#pragma once
// Splitting the host's bytes into commands (ASCII text or binary frames) and framing answers.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/sim_commands.h"

namespace sim {

using Bytes = std::vector<uint8_t>;

// One thing the host asked for.
struct HostCommand {
  enum Kind { Command, Stop, Unknown } kind = Unknown;  // Stop: "." (ends continuous read)
  const CommandDef* def = nullptr;                      // for Command
  Bytes params;                                          // decoded parameter bytes
};

// ASCII mode: a command has no terminator of its own. The reader matches the command letters as
// they come: a letter that starts no command of the family is answered with "?" at once and
// the reader starts afresh (so "%03" to a reader without "%" earns three "?"). Once the letters
// name a command, the parameters are collected until a CR, LF or NUL ends the line or the line
// goes quiet (Quiet()); only then is the text split into the letters and the hex parameters that
// fit them, so a long parameter text is never cut at some fixed length. A CR that ends a login
// or a multiselect is also its last parameter, as the host means it.
// "." is acted on at once (it stops a continuous read and resynchronises the reader, dropping a
// half-received command); a binary frame on the line is skipped whole; NUL, CR and LF between
// commands are ignored.
class AsciiCommandParser {
 public:
  explicit AsciiCommandParser(const std::vector<CommandDef>* table) : table_(table) {}
  std::vector<HostCommand> Feed(uint8_t byte);
  // The line has been quiet for the reader's gap time: what is pending is one command.
  std::vector<HostCommand> Quiet();
  bool Pending() const { return !line_.empty() || skipping_; }
  void Reset();
  void SetTable(const std::vector<CommandDef>* table) {
    table_ = table;
    Reset();
  }

 private:
  HostCommand Decode(bool endedByCr) const;

  const std::vector<CommandDef>* table_;
  std::string line_;       // the command so far, letters first
  bool inParams_ = false;  // the letters are complete
  bool skipping_ = false;  // inside a binary frame
  int skipStage_ = 0;
  int skipRemaining_ = 0;
};

// Binary mode: 02h, address, length, letters and parameter bytes, XOR check, 03h.
struct HostFrame {
  uint8_t address = 0;
  Bytes payload;
};

class BinaryFrameParser {
 public:
  std::optional<HostFrame> Feed(uint8_t byte);
  void Reset();

 private:
  int state_ = 0;
  HostFrame frame_;
  uint8_t length_ = 0;
  uint8_t check_ = 0;
};

// The command a frame's payload holds for this family: the known letters at its start whose
// parameter count fits the rest of the payload. "." is Stop; anything else Unknown.
HostCommand SplitBinaryCommand(const std::vector<CommandDef>& table, const Bytes& payload);

// Answer frame: 02h 00h N data check 03h, check = N XOR data.
Bytes BinaryAnswerFrame(const Bytes& data);

// An ASCII answer line with its line end (CR LF, or LF CR when `swapped`).
std::string AsciiLine(const std::string& text, bool swapped);

}  // namespace sim
