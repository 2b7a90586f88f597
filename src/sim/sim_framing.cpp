#include "sim/sim_framing.h"

namespace sim {
namespace {

bool IsUpperHex(uint8_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

uint8_t HexValue(uint8_t c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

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

// Whether `n` parameter bytes suit the command.
bool ParamsFit(const CommandDef& def, const uint8_t* params, size_t n) {
  switch (def.paramBytes) {
    case kLoginParams:  // sector, optional key type (AAh/BBh), then 6 key bytes or CR (stored key)
      return n == 2 || n == 3 || n == 7 || n == 8;
    case kFirmwareParams:
      return n >= 1 && n == (params[0] == kActivateBootloader ? 5u : 1u);
    case kTransferParams:
      return n >= 2;
    default:
      return n == static_cast<size_t>(def.paramBytes);
  }
}

}  // namespace

void AsciiCommandParser::Reset() {
  state_ = State::Letters;
  letters_.clear();
  def_ = nullptr;
  hex_.clear();
  loginStage_ = 0;
  loginType_ = false;
}

size_t AsciiCommandParser::ParamDigits() const {
  switch (def_->paramBytes) {
    case kFirmwareParams:
      // Sub-command first; the bootloader activation carries a 4-byte PIN after it.
      return hex_.size() >= 2 && hex_.substr(0, 2) == "02" ? 10 : 2;
    case kTransferParams:
      // Count and flags, then count bytes for the card.
      return hex_.size() >= 2 ? 4 + 2 * static_cast<size_t>(HexToBytes(hex_.substr(0, 2))[0]) : 4;
    default:
      return static_cast<size_t>(def_->paramBytes) * 2;
  }
}

HostCommand AsciiCommandParser::Complete() {
  HostCommand cmd;
  cmd.kind = HostCommand::Command;
  cmd.def = def_;
  cmd.params = HexToBytes(hex_);
  Reset();
  return cmd;
}

void AsciiCommandParser::BeginParams(const CommandDef* def, std::vector<HostCommand>& out) {
  def_ = def;
  hex_.clear();
  if (def->paramBytes == kLoginParams) {
    state_ = State::Login;
    loginStage_ = 0;
    loginType_ = false;
  } else if (def->paramBytes == 0) {
    out.push_back(Complete());
  } else {
    state_ = State::Params;
  }
}

void AsciiCommandParser::FeedLogin(uint8_t byte, std::vector<HostCommand>& out) {
  if (byte == kCr && loginStage_ > 0 && (hex_.size() == 2 || (loginType_ && hex_.size() == 4))) {
    HostCommand cmd = Complete();
    cmd.params.push_back(kCr);
    out.push_back(std::move(cmd));
    return;
  }
  if (!IsUpperHex(byte)) {
    Reset();
    out.push_back({});
    return;
  }
  hex_.push_back(static_cast<char>(byte));
  if (loginStage_ == 0 && hex_.size() == 2) {
    loginStage_ = 1;
  } else if (loginStage_ == 1 && hex_.size() == 4) {
    const std::string type = hex_.substr(2, 2);
    loginType_ = type == "AA" || type == "BB";
    loginStage_ = 2;
  }
  const size_t full = 2 + (loginType_ ? 2 : 0) + 12;
  if (loginStage_ == 2 && hex_.size() == full) out.push_back(Complete());
}

std::vector<HostCommand> AsciiCommandParser::Feed(uint8_t byte) {
  std::vector<HostCommand> out;
  switch (state_) {
    case State::SkipFrame:
      if (skipStage_ == 0) {
        skipStage_ = 1;  // address
      } else if (skipStage_ == 1) {
        skipStage_ = 2;
        skipRemaining_ = byte + 2;  // payload, check, ETX
      } else if (--skipRemaining_ <= 0) {
        Reset();
      }
      return out;
    case State::Params:
      if (!IsUpperHex(byte)) {
        Reset();
        out.push_back({});
        return out;
      }
      hex_.push_back(static_cast<char>(byte));
      if (hex_.size() == ParamDigits()) out.push_back(Complete());
      return out;
    case State::Login:
      FeedLogin(byte, out);
      return out;
    case State::Letters:
      break;
  }

  if (letters_.empty()) {
    if (byte == 0x00 || byte == '\r' || byte == '\n') return out;
    if (byte == kStx) {
      state_ = State::SkipFrame;
      skipStage_ = 0;
      return out;
    }
    if (byte == '.') {
      out.push_back({HostCommand::Stop, nullptr, {}});
      return out;
    }
  }
  const std::string candidate = letters_ + static_cast<char>(byte);
  const CommandDef* exact = nullptr;
  bool prefix = false;
  bool longer = false;
  for (const auto& def : *table_) {
    if (StartsWith(def.letters, candidate)) {
      prefix = true;
      if (def.letters == candidate) {
        exact = &def;
      } else {
        longer = true;
      }
    }
  }
  if (prefix) {
    letters_ = candidate;
    if (exact && !longer) BeginParams(exact, out);
    return out;
  }
  // The letters so far may form a complete command that a longer one shares its start with.
  const CommandDef* held = nullptr;
  for (const auto& def : *table_) {
    if (!letters_.empty() && def.letters == letters_) held = &def;
  }
  if (!held) {
    Reset();
    out.push_back({});
    return out;
  }
  BeginParams(held, out);
  for (auto& more : Feed(byte)) out.push_back(std::move(more));
  return out;
}

void BinaryFrameParser::Reset() {
  state_ = 0;
  frame_ = {};
  length_ = 0;
  check_ = 0;
}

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
  cmd.params.assign(payload.begin() + static_cast<std::ptrdiff_t>(best->letters.size()), payload.end());
  return cmd;
}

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
