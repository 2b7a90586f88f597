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

// ASCII mode: letters followed by a fixed number of upper-case hex digits, no terminator.
// A letter that starts no known command, or a non-hex digit inside the parameters, gives
// Unknown and the parser starts afresh (that is how "." resynchronises a reader).
// NUL, CR and LF between commands are ignored; a binary frame on the line is skipped whole.
class AsciiCommandParser {
 public:
  explicit AsciiCommandParser(const std::vector<CommandDef>* table) : table_(table) {}
  std::vector<HostCommand> Feed(uint8_t byte);
  void Reset();
  void SetTable(const std::vector<CommandDef>* table) {
    table_ = table;
    Reset();
  }

 private:
  enum class State { Letters, Params, Login, SkipFrame };
  void BeginParams(const CommandDef* def, std::vector<HostCommand>& out);
  void FeedLogin(uint8_t byte, std::vector<HostCommand>& out);
  HostCommand Complete();
  size_t ParamDigits() const;

  const std::vector<CommandDef>* table_;
  State state_ = State::Letters;
  std::string letters_;
  const CommandDef* def_ = nullptr;
  std::string hex_;        // parameter digits collected so far
  int loginStage_ = 0;     // 0 sector, 1 type or key, 2 key
  bool loginType_ = false;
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
