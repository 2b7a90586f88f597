/*
 * Turns the host's byte stream into `HostCommand`s for the current family table, and frames the
 * answers. In ASCII mode, `AsciiCommandParser::Feed` takes one byte at a time, matches the letters
 * against the table and collects the rest of the line, which `Decode` splits once a line end or
 * `Quiet()` closes it. In binary mode, `BinaryFrameParser::Feed` assembles a checked frame and
 * `SplitBinaryCommand` finds its command. Both paths choose, among entries whose letters start the
 * text, the longest one whose parameters pass `ParamsFit`. ASCII parameters are uppercase hex,
 * while binary ones are raw bytes.
 */
#include "sim/sim_framing.h"

namespace sim {
namespace {

// Only uppercase hex counts, so a lowercase "a" in the parameters makes `Decode` skip that entry.
bool IsUpperHex(uint8_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// Valid only for bytes that passed `IsUpperHex`.
uint8_t HexValue(uint8_t c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

// Reads pairs of digits; `Decode` calls it only on even-length text, so no digit is left over.
Bytes HexToBytes(const std::string& hex) {
  Bytes out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(HexValue(hex[i]) << 4 | HexValue(hex[i + 1])));
  }
  return out;
}

bool StartsWith(const std::string& text, const std::string& head) {
  return text.size() >= head.size() && text.compare(0, head.size(), head) == 0;
}

constexpr uint8_t kStx = 0x02;
constexpr uint8_t kEtx = 0x03;
constexpr uint8_t kCr = 0x0D;

constexpr uint8_t kLf = 0x0A;
// A line that grows past this length is given up and reported as unknown.
constexpr size_t kMaxLine = 1024;  // the reader's line buffer; longer text is no command

bool IsUidLength(size_t n) { return n == 4 || n == 7 || n == 10; }

// Whether `n` parameter bytes suit the command.
bool ParamsFit(const CommandDef& def, const uint8_t* params, size_t n) {
  switch (def.paramBytes) {
    case kLoginParams:  // sector, optional key type (AAh/BBh), then 6 key bytes or CR (stored key)
      // 2 = sector, CR; 3 = sector, key type, CR; 7 = sector, six key bytes; 8 = sector, key type,
      // six key bytes.
      return n == 2 || n == 3 || n == 7 || n == 8;
    case kFirmwareParams:
      // Sub-command 02h needs 5 bytes (itself plus a 4-byte PIN); any other sub-command must come
      // alone.
      return n >= 1 && n == (params[0] == kActivateBootloader ? 5u : 1u);
    case kTransferParams:
      // Count, flags, then the card bytes; a count of 00h starts the long layout.
      return n >= 2 && n >= static_cast<size_t>(params[0]) + 2;
    case kMultiParams:  // nothing or CR (list the cards), or a UID, optionally ended by CR
      // A trailing CR is dropped before counting, so "m" with a lone CR lists the cards, and a
      // 7-byte UID plus CR is accepted as a UID.
      if (n > 0 && params[n - 1] == kCr) --n;
      return n == 0 || IsUidLength(n);
    case kMasterKeyParams:  // sector, optional key type, 6 key bytes
      return n == 7 || (n == 8 && (params[1] == 0xAA || params[1] == 0xBB));
    case kCountedParams:
      return n >= 1 && n == 1u + params[0];
    case kCountedAfterOptionsParams:
      return n >= 2 && n == 2u + params[0];
    case kMydsAuthParams:
      // With option 40h set: the options byte plus 11 bytes, which is 12. Without it: options, an
      // 8-byte UID and 11 bytes, which is 20.
      return n >= 1 && n == ((params[0] & 0x40) ? 12u : 20u);
    default:
      return n == static_cast<size_t>(def.paramBytes);
  }
}

}  // namespace

// `skipStage_` and `skipRemaining_` are left as they are; they are set again whenever skipping
// starts.
void AsciiCommandParser::Reset() {
  line_.clear();
  inParams_ = false;
  skipping_ = false;
}

// Considers each entry whose letters start the line and are strictly longer than the best so far,
// so on equal lengths the earlier entry wins. The remaining text must be even-length uppercase
// hex. For a line ended by CR, it first tries the bytes with that CR appended as the last
// parameter, then without it. For example, "l01" with CR gives 01h 0Dh, which fits login as sector
// plus stored key, whereas 01h alone would not.
HostCommand AsciiCommandParser::Decode(bool endedByCr) const {
  const CommandDef* best = nullptr;
  Bytes bestParams;
  for (const auto& def : *table_) {
    if (!StartsWith(line_, def.letters) || (best && best->letters.size() >= def.letters.size())) continue;
    const std::string hex = line_.substr(def.letters.size());
    if (hex.size() % 2 != 0) continue;
    bool isHex = true;
    for (char c : hex) isHex = isHex && IsUpperHex(static_cast<uint8_t>(c));
    if (!isHex) continue;
    Bytes params = HexToBytes(hex);
    if (endedByCr) {
      params.push_back(kCr);
      if (ParamsFit(def, params.data(), params.size())) {
        best = &def;
        bestParams = std::move(params);
        continue;
      }
      params.pop_back();
    }
    if (ParamsFit(def, params.data(), params.size())) {
      best = &def;
      bestParams = std::move(params);
    }
  }
  // No entry fits: a default `HostCommand`, whose kind is `Unknown`.
  if (!best) return {};
  return {HostCommand::Command, best, std::move(bestParams)};
}

// A binary frame cut short is dropped without any command; pending text is decoded as if no CR had
// ended it.
std::vector<HostCommand> AsciiCommandParser::Quiet() {
  std::vector<HostCommand> out;
  if (skipping_) {
    Reset();  // a frame cut short
  } else if (!line_.empty()) {
    out.push_back(Decode(false));
    Reset();
  }
  return out;
}

// While skipping a binary frame: the first byte is the address, the second is the length L, and
// then L + 2 more bytes are swallowed. For example, length 02h skips two payload bytes, the check
// and ETX.
std::vector<HostCommand> AsciiCommandParser::Feed(uint8_t byte) {
  std::vector<HostCommand> out;
  if (skipping_) {
    if (skipStage_ == 0) {
      skipStage_ = 1;  // address
    } else if (skipStage_ == 1) {
      skipStage_ = 2;
      skipRemaining_ = byte + 2;  // payload, check, ETX
    } else if (--skipRemaining_ <= 0) {
      skipping_ = false;
    }
    return out;
  }
  // Handled before any appending, so "." acts even in the middle of the parameters.
  if (byte == '.') {
    // Stops whatever runs; a command half received is given up.
    Reset();
    out.push_back({HostCommand::Stop, nullptr, {}});
    return out;
  }
  // A line end with nothing pending yields nothing, so blank line ends between commands are
  // ignored.
  if (byte == 0x00 || byte == kCr || byte == kLf) {
    if (!line_.empty()) {
      out.push_back(Decode(byte == kCr));
      Reset();
    }
    return out;
  }
  // STX counts as a frame start only as the first byte of a line.
  if (line_.empty() && byte == kStx) {
    skipping_ = true;
    skipStage_ = 0;
    return out;
  }
  // While the letters are incomplete, a byte is kept as long as the text is still a prefix of some
  // entry's letters. Once it is not, the bytes so far must equal complete letters, and then this
  // byte starts the parameters. For example, on Sorrel014 "r" then "0": "r0" starts no letters,
  // but "r" is complete, so "0" is read as a parameter digit.
  if (!inParams_) {
    const std::string candidate = line_ + static_cast<char>(byte);
    bool prefix = false;
    bool complete = false;
    for (const auto& def : *table_) {
      prefix = prefix || StartsWith(def.letters, candidate);
      complete = complete || def.letters == line_;
    }
    if (prefix) {
      line_ = candidate;
      return out;
    }
    if (line_.empty() || !complete) {
      // No command starts like this: answered at once, and the reader listens afresh.
      Reset();
      out.push_back({});
      return out;
    }
    // From here on, bytes are appended unchecked; `Decode` does the hex check later.
    inParams_ = true;
  }
  line_.push_back(static_cast<char>(byte));
  // The overflow is reported as an unknown command, and parsing restarts.
  if (line_.size() > kMaxLine) {
    Reset();
    out.push_back({});
  }
  return out;
}

void BinaryFrameParser::Reset() {
  state_ = 0;
  frame_ = {};
  length_ = 0;
  check_ = 0;
}

// States: 0 waits for STX, 1 takes the address, 2 the length, 3 the payload, 4 the check and 5 the
// ETX. The check is the XOR of the address, the length and the payload. A bad check or a missing
// ETX drops the frame, but an STX at that point at once starts a new one so that it is not lost. A
// zero length goes straight to the check.
std::optional<HostFrame> BinaryFrameParser::Feed(uint8_t byte) {
  switch (state_) {
    case 0:
      if (byte == kStx) state_ = 1;
      return std::nullopt;
    case 1:
      frame_.address = byte;
      check_ = byte;
      state_ = 2;
      return std::nullopt;
    case 2:
      length_ = byte;
      check_ ^= byte;
      frame_.payload.clear();
      state_ = length_ == 0 ? 4 : 3;
      return std::nullopt;
    case 3:
      frame_.payload.push_back(byte);
      check_ ^= byte;
      if (frame_.payload.size() == length_) state_ = 4;
      return std::nullopt;
    case 4:
      if (byte == check_) {
        state_ = 5;
      } else {
        Reset();
        if (byte == kStx) state_ = 1;
      }
      return std::nullopt;
    default: {
      if (byte == kEtx) {
        HostFrame done = std::move(frame_);
        Reset();
        return done;
      }
      Reset();
      if (byte == kStx) state_ = 1;
      return std::nullopt;
    }
  }
}

// The payload holds the letters followed by raw parameter bytes. The longest letters whose rest
// passes `ParamsFit` win, and on equal lengths the earlier entry is kept. Unlike ASCII, no CR is
// added or removed.
HostCommand SplitBinaryCommand(const std::vector<CommandDef>& table, const Bytes& payload) {
  const std::string text(payload.begin(), payload.end());
  if (text == ".") return {HostCommand::Stop, nullptr, {}};
  const CommandDef* best = nullptr;
  for (const auto& def : table) {
    if (!StartsWith(text, def.letters)) continue;
    const size_t rest = text.size() - def.letters.size();
    const bool fits = ParamsFit(def, payload.data() + def.letters.size(), rest);
    if (fits && (!best || def.letters.size() > best->letters.size())) best = &def;
  }
  if (!best) return {};
  HostCommand cmd;
  cmd.kind = HostCommand::Command;
  cmd.def = best;
  // The parameters are the bytes after the letters, unchanged, so a login's trailing CR stays one
  // of them.
  cmd.params.assign(payload.begin() + static_cast<std::ptrdiff_t>(best->letters.size()), payload.end());
  return cmd;
}

// Data beyond 255 bytes is cut off, because the length is one byte. The check starts from N and
// does not include the 00h address, which would not change an XOR anyway.
Bytes BinaryAnswerFrame(const Bytes& data) {
  const Bytes& d = data.size() > 255 ? Bytes(data.begin(), data.begin() + 255) : data;
  Bytes frame{kStx, 0x00, static_cast<uint8_t>(d.size())};
  uint8_t check = static_cast<uint8_t>(d.size());
  for (uint8_t b : d) {
    frame.push_back(b);
    check ^= b;
  }
  frame.push_back(check);
  frame.push_back(kEtx);
  return frame;
}

std::string AsciiLine(const std::string& text, bool swapped) {
  return text + (swapped ? "\n\r" : "\r\n");
}

}  // namespace sim
