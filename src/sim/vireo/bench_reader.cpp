/*
 * Simulates the reader end of a framed serial protocol. MakeTag builds tags from hex identifiers.
 * BenchReader::Feed scans the host's bytes with a three-state machine (Idle, Frame, Check). Once
 * the check byte after ETX matches, it passes the frame's text to Handle, which runs block,
 * inventory, state and line commands against the tag list. Each reply is a single ACK or NAK byte,
 * or a frame built by Framed with this reader's address and an XOR check. A new address and speed
 * from "57" wait in pendingLine_ until the caller takes them on with ApplyPendingLine.
 */
#include "sim/vireo/bench_reader.h"

#include <algorithm>
#include <cctype>

namespace vireo_sim {

namespace {

// STX opens a frame, ETX ends its text and the byte after it is the check. A run of EOT bytes
// before STX marks a type "S" frame, and ACK and NAK are the one-byte replies.
constexpr char kStx = 0x02, kEtx = 0x03, kEot = 0x04, kAck = 0x06, kNak = 0x15;

const char* const kDigits = "0123456789ABCDEF";

// Gives two upper-case digits, high nibble first: 0x5A gives "5A".
std::string Hex(uint8_t b) { return {kDigits[b >> 4], kDigits[b & 15]}; }

// Returns the value of one hex digit in either case, or -1 for any other character.
int Digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Hex text to bytes; nothing for an odd length or a character that is not a digit.
std::optional<std::vector<uint8_t>> Bytes(const std::string& text) {
  if (text.size() % 2) return std::nullopt;
  std::vector<uint8_t> out;
  for (size_t i = 0; i < text.size(); i += 2) {
    // Pairs are read high digit first, so "A05A" gives {0xA0, 0x5A}.
    const int hi = Digit(text[i]), lo = Digit(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<uint8_t>(hi * 16 + lo));
  }
  return out;
}

// Two decimal digits, as the host sends some parameters.
int Decimal2(const std::string& text, size_t at) {
  // Returns -1 when fewer than two characters remain at at, so a caller may parse before it checks
  // the parameter length without reading past the end.
  if (at + 2 > text.size()) return -1;
  const char a = text[at], b = text[at + 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
  return (a - '0') * 10 + (b - '0');
}

// Works like Decimal2 but in hex, either case: "1f" at 0 gives 31, and a short string or a
// non-digit gives -1.
int Hex2At(const std::string& text, size_t at) {
  if (at + 2 > text.size()) return -1;
  const int hi = Digit(text[at]), lo = Digit(text[at + 1]);
  return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

// Framed and Feed both run this over STX through ETX, so the check byte covers the header as well
// as the text.
uint8_t Xor(const std::string& text) {
  uint8_t x = 0;
  for (char c : text) x ^= static_cast<uint8_t>(c);
  return x;
}

// The identifier as the host sends it: least significant byte first.
std::string WireUid(const Tag& tag) {
  std::string out;
  // Walks uid from its end: E004010012345678 goes out as 78563412000104E0.
  for (int i = 7; i >= 0; --i) out += Hex(tag.uid[static_cast<size_t>(i)]);
  return out;
}

}  // namespace

std::optional<Tag> MakeTag(const std::string& uidHex, int index) {
  const auto bytes = Bytes(uidHex);
  // Anything that does not decode to exactly eight bytes is refused, so a 15- or 18-digit string
  // yields nothing.
  if (!bytes || bytes->size() != 8) return std::nullopt;
  Tag tag;
  for (size_t i = 0; i < 8; ++i) tag.uid[i] = (*bytes)[i];
  for (int b = 0; b < kBlocks; ++b) {
    // Each block holds A0+index, the block number, FF minus the block number and 5A. Tag 0's block
    // 3 is A0 03 FC 5A, so a read shows which tag and block it came from.
    tag.blocks[static_cast<size_t>(b)] = {static_cast<uint8_t>(0xA0 + index), static_cast<uint8_t>(b),
                                          static_cast<uint8_t>(0xFF - b), 0x5A};
  }
  return tag;
}

std::string UidText(const Tag& tag) {
  std::string out;
  // Unlike WireUid, this keeps the printed order.
  for (uint8_t b : tag.uid) out += Hex(b);
  return out;
}

BenchReader::BenchReader(const ReaderConfig& config) : address_(config.address), baudRate_(config.baudRate) {
  int index = 0;
  for (const auto& uid : config.tags) {
    // index advances for every configured string, valid or not, so a skipped entry still shifts
    // the pattern byte of the tags after it.
    if (auto tag = MakeTag(uid, index++)) tags_.push_back(*tag);
  }
}

std::vector<std::string> BenchReader::Feed(const std::string& bytes) {
  std::vector<std::string> answers;
  for (char c : bytes) {
    switch (state_) {
      // Outside a frame, every byte other than STX only updates the EOT run and the "DD" detector.
      case State::Idle:
        if (c == kStx) {
          frame_.assign(1, c);
          // The EOT run just before STX is kept for the Check state, where six or more mark a type
          // "S" frame. The run then restarts for the next frame.
          leadingEot_ = eotRun_;
          eotRun_ = 0;
          // Clearing lastIdle_ stops a D before the frame from pairing with a D after it.
          lastIdle_ = 0;
          state_ = State::Frame;
          break;
        }
        // Any other byte breaks the run, so only consecutive EOT bytes count.
        eotRun_ = c == kEot ? eotRun_ + 1 : 0;
        // "DD" outside a frame ends continuous read.
        if (c == 'D' && lastIdle_ == 'D') {
          continuous_ = false;
          answers.emplace_back(1, kAck);
          // Because of this reset, "DDD" ends continuous read once, and "DDDD" makes two pairs and
          // two ACKs.
          lastIdle_ = 0;
        } else {
          lastIdle_ = c;
        }
        break;
      case State::Frame:
        if (c == kStx) {  // a frame cut off before its ETX: this one starts afresh
          frame_.assign(1, c);
          leadingEot_ = 0;
          break;
        }
        frame_ += c;
        // The byte after ETX is the check. The Check state handles it without appending it to
        // frame_.
        if (c == kEtx) state_ = State::Check;
        // A frame that grows past 1100 bytes is dropped, even one that has just reached ETX, and
        // scanning restarts in Idle.
        if (frame_.size() > 1100) state_ = State::Idle;  // no such frame: drop it
        break;
      case State::Check: {
        // Whatever the outcome, the next byte is scanned in Idle. A frame for another address gets
        // no answer at all.
        state_ = State::Idle;
        // frame_: STX "i" address length(2) text ETX
        if (frame_.size() < 6 || frame_[1] != 'i') break;
        const auto addressChar = static_cast<uint8_t>(frame_[2]);
        // A type "S" frame has six EOT before STX, 32 + address, and three EOT inside its check.
        const bool typeS = leadingEot_ >= 6 && addressChar == 32 + address_;
        if (!typeS && addressChar != 64 + address_) break;  // another reader's frame
        // Example: at address 32 the frame STX "i" '`' "01" "7B" ETX needs a check byte equal to
        // the XOR of those eight bytes.
        uint8_t expected = Xor(frame_);
        // Three EOT bytes XOR to a single EOT, since each pair cancels.
        if (typeS) expected ^= kEot;
        if (static_cast<uint8_t>(c) != expected) {
          ++rejected_;
          answers.emplace_back(1, kNak);
          break;
        }
        // The text runs from index 5 up to ETX. That is the frame minus STX, "i", the address, the
        // two length digits and ETX, six bytes in all.
        const std::string text = frame_.substr(5, frame_.size() - 6);
        const int length = Hex2At(frame_, 3);
        // The length field counts bytes at two hex characters each: text "7B01" needs length "02".
        if (length < 0 || static_cast<size_t>(length) != text.size() / 2 || text.size() % 2) {
          ++rejected_;
          answers.emplace_back(1, kNak);
          break;
        }
        // A frame that passes both checks always gets exactly one answer from Handle.
        answers.push_back(Handle(text));
        break;
      }
    }
  }
  return answers;
}

// Replies always carry 64 + the current address, never the type "S" form. The check covers STX
// through ETX.
std::string BenchReader::Framed(const std::string& data) const {
  std::string f(1, kStx);
  f += 'i';
  f += static_cast<char>(64 + address_);
  f += data;
  f += kEtx;
  f += static_cast<char>(Xor(f));
  return f;
}

std::string BenchReader::InventoryData(bool all) const {
  // When all is set, every tag is listed; otherwise only the first, or none when the field is
  // empty. Three tags give "003" followed by three 16-digit wire identifiers.
  const size_t count = all ? tags_.size() : std::min<size_t>(tags_.size(), 1);
  std::string data = "0" + Hex(static_cast<uint8_t>(count));
  for (size_t i = 0; i < count; ++i) data += WireUid(tags_[i]);
  return data;
}

std::string BenchReader::BlocksData(const Tag& tag, int first, int n) const {
  // The header is "0", then the first block and n as two hex digits each. n is the count less one,
  // so the loop covers blocks first..first+n, which is n+1 blocks.
  std::string data = "0" + Hex(static_cast<uint8_t>(first)) + Hex(static_cast<uint8_t>(n));
  for (int b = first; b <= first + n; ++b) {
    for (uint8_t byte : tag.blocks[static_cast<size_t>(b)]) data += Hex(byte);
    data += "00";  // block status: not locked
  }
  return data;
}

int BenchReader::FindTag(const std::string& wireUid) const {
  for (size_t i = 0; i < tags_.size(); ++i) {
    // Compares against the byte-reversed form, the order in which the host quotes identifiers.
    if (WireUid(tags_[i]) == wireUid) return static_cast<int>(i);
  }
  return -1;
}

std::string BenchReader::ContinuousAnswer() {
  if (tags_.empty()) return Framed("000");
  // Each call moves on one tag, wrapping with the modulo. The "001" header means one tag follows.
  const Tag& tag = tags_[nextContinuous_++ % tags_.size()];
  return Framed("001" + WireUid(tag));
}

bool BenchReader::ApplyPendingLine() {
  if (!pendingLine_) return false;
  address_ = pendingLine_->first;
  baudRate_ = pendingLine_->second;
  // The pending change is cleared, so a later call does nothing until another "57" arrives.
  pendingLine_.reset();
  return true;
}

std::string BenchReader::Handle(const std::string& raw) {
  const std::string nak(1, kNak), ack(1, kAck);
  std::string text = raw;
  // The text is upper-cased first, so codes, lengths and identifiers compare in one case.
  for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The text must be whole hex bytes and hold at least the two-character code. Everything after
  // the code is params.
  if (!Bytes(text) || text.size() < 2) return nak;
  const std::string code = text.substr(0, 2);
  const std::string params = text.substr(2);
  const int group = Digit(code[0]);
  const int kind = Digit(code[1]);

  // Block commands: 2x without address, 3x addressed (identifier last), 4x selected.
  if ((group == 2 || group == 3 || group == 4) && (kind == 0 || kind == 1 || kind == 3 || kind == 4)) {
    // Kind 0 reads one block, 1 writes one, 3 reads several and 4 writes several.
    const bool several = kind == 3 || kind == 4;
    const bool write = kind == 1 || kind == 4;
    const int first = Hex2At(params, 0);
    const int n = several ? Hex2At(params, 2) : 0;
    // The params are laid out as: first (2 characters), n (2) for several, the data for a write,
    // then the 16-digit identifier for group 3. at tracks the offset.
    size_t at = several ? 4 : 2;
    // n is the number of blocks less one. first=62 with n=1 passes; first=63 with n=1 would reach
    // block 64 and is refused.
    if (first < 0 || n < 0 || first + n >= kBlocks) return nak;
    // Example: a write of several blocks with n=1 needs 2 blocks × 4 bytes × 2 digits = 16
    // characters of data.
    const size_t dataLength = write ? static_cast<size_t>(n + 1) * kBlockBytes * 2 : 0;
    const std::string data = params.substr(std::min(at, params.size()), dataLength);
    if (data.size() != dataLength) return nak;
    at += dataLength;
    int tagIndex = -1;
    if (group == 3) {
      // Group 3 must end in exactly one identifier. The tag it finds becomes the selection that
      // group 4 uses.
      if (params.size() != at + 16) return nak;
      tagIndex = FindTag(params.substr(at));
      if (tagIndex < 0) return nak;
      selected_ = tagIndex;
    } else {
      if (params.size() != at) return nak;
      // Group 2 always acts on the first tag. With no tags, index 0 fails the bound check and the
      // answer is NAK.
      tagIndex = group == 4 ? selected_ : 0;
      if (tagIndex >= static_cast<int>(tags_.size())) return nak;
    }
    Tag& tag = tags_[static_cast<size_t>(tagIndex)];
    if (write) {
      // The whole text has already decoded as hex and data starts at an even offset inside it, so
      // this decode succeeds.
      const auto bytes = *Bytes(data);
      for (int b = 0; b <= n; ++b) {
        for (int k = 0; k < kBlockBytes; ++k) {
          tag.blocks[static_cast<size_t>(first + b)][static_cast<size_t>(k)] =
              bytes[static_cast<size_t>(b * kBlockBytes + k)];
        }
      }
      return ack;
    }
    if (several) return Framed(BlocksData(tag, first, n));
    // One block: status, block number, its four bytes, lock status.
    return Framed(BlocksData(tag, first, 0).erase(3, 2));
  }

  if (code == "01" || code == "74" || code == "75" || code == "76" || code == "77") {
    // "76" and "77" take one two-character parameter and the others take none. All of them list
    // every tag.
    if (params.size() != (code == "76" || code == "77" ? 2u : 0u)) return nak;
    return Framed(InventoryData(true));
  }
  // "70" answers with at most one tag.
  if (code == "70") return params.empty() ? Framed(InventoryData(false)) : nak;
  if (code == "73") return params.size() == 2 ? ack : nak;
  if (code == "78" || code == "79" || code == "5E") return params.empty() ? ack : nak;
  if (code == "54") {
    if (!params.empty()) return nak;
    continuous_ = true;
    return ack;
  }
  if (code == "5A") {
    if (!params.empty()) return nak;
    // Each state goes out as two decimal digits: state1 2 with state2 11 gives "0211". "5B" keeps
    // them within 0..3 and 0..15.
    const char s[] = {static_cast<char>('0' + state1_ / 10), static_cast<char>('0' + state1_ % 10),
                      static_cast<char>('0' + state2_ / 10), static_cast<char>('0' + state2_ % 10), 0};
    return Framed(s);
  }
  if (code == "5B") {
    const int s1 = Decimal2(params, 0), s2 = Decimal2(params, 2);
    if (params.size() != 4 || s1 < 0 || s1 > 3 || s2 < 0 || s2 > 15) return nak;
    state1_ = s1;
    state2_ = s2;
    return ack;
  }
  if (code == "57") {
    const int add = Decimal2(params, 0), baud = Decimal2(params, 2);
    if (params.size() != 4 || add < 0 || add > 32 || baud < 0 || baud > 4) return nak;
    // Baud index 3 selects 9600. The change waits in pendingLine_, so the ACK still goes out at
    // the old address and speed.
    pendingLine_ = std::make_pair(add, kBaudByIndex[baud]);
    return ack;
  }
  if (code == "7B") {
    if (!params.empty()) return nak;
    continuous_ = false;
    return ack;
  }
  return nak;
}

}  // namespace vireo_sim
