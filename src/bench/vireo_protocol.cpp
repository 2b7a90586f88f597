/*
 * Builds and checks the bench reader's frames. Command texts from cmd are a two-character code
 * plus parameters formatted by Hex2 and Dec2. Philips wraps a command in EOTs, STX, 'i', an
 * address character, a hex length, ETX and an optional BCC check. AnswerReceiver takes an answer
 * one byte at a time: a lone ACK or NAK ends at once, while a frame runs from STX to ETX plus one
 * check character, and ControllaRisposta then picks result 0 or 2. TimedOut ends with result 1.
 */
#include "bench/vireo_protocol.h"

#include <cstdio>

namespace vireo {

namespace {
// The "00" prefix keeps one-digit values at two characters and drops the high digits of wider
// ones: Hex2(5) is "05", Hex2(0x1AB) is "AB", Dec2(123) is "23".
std::string LastTwo(const char* format, unsigned n) {
  char digits[16];
  std::snprintf(digits, sizeof digits, format, n);
  const std::string text = std::string("00") + digits;
  return text.substr(text.size() - 2);
}
}  // namespace

std::string Hex2(unsigned n) { return LastTwo("%X", n); }
std::string Dec2(unsigned n) { return LastTwo("%u", n); }

std::string GiraWord(std::string_view word) {
  std::string out;
  out.reserve(word.size());
  for (size_t i = 0; i < word.size(); i += 2) {
    // Each pair is moved to the front, so "A1B2C3D4" becomes "D4C3B2A1"; for an odd length the
    // last character stands alone, so "ABC" becomes "CAB".
    const size_t len = i + 1 < word.size() ? 2 : 1;
    out.insert(0, word.data() + i, len);
  }
  return out;
}

std::string BCC(std::string_view text) {
  unsigned char x = 0;
  // An empty text gives the character with code 0.
  for (char ch : text) x ^= static_cast<unsigned char>(ch);
  return std::string(1, static_cast<char>(x));
}

std::string Philips(int address, char type, std::string_view command, bool appendCheck) {
  // The exit command is sent bare, with no framing and no check.
  if (command == cmd::kExitContinuousRead) return std::string(command);
  // The length counts byte pairs of the command, e.g. the 6-character "230301" gives "03".
  const std::string length = Hex2(static_cast<unsigned>(command.size() / 2));
  std::string frame;
  // An S frame starts with three EOTs of its own and uses 32 + address; other types use 64 +
  // address, e.g. address 1 gives 'A'.
  if (type == 'S') {
    frame.assign(3, EOT);
    frame += STX;
    frame += 'i';
    frame += static_cast<char>(32 + address);
  } else {
    frame += STX;
    frame += 'i';
    frame += static_cast<char>(64 + address);
  }
  frame += length;
  frame += command;
  frame += ETX;
  std::string text(3, EOT);
  text += frame;
  // The check covers only the frame; the three EOTs put in front of it are left out.
  if (appendCheck) text += BCC(frame);
  return text;
}

bool ControllaRisposta(std::string_view answer) {
  // A one-character answer passes only as ACK or NAK; a two-character one never passes.
  if (answer.size() == 1) return answer[0] == ACK || answer[0] == NAK;
  if (answer.size() < 3) return false;
  // The last character must equal the XOR of all before it, from STX through ETX.
  return BCC(answer.substr(0, answer.size() - 1))[0] == answer.back();
}

std::optional<std::string> AnswerData(std::string_view answer) {
  if (answer.size() <= 5) return std::nullopt;
  // The first three characters and the last two are dropped, e.g. a 10-character answer gives
  // characters 4-8.
  return std::string(answer.substr(3, answer.size() - 5));
}

void AnswerReceiver::Reset() {
  state_ = State::WaitStart;
  // The result stays timeout until a byte decides otherwise.
  result_ = kEsitoTimeout;
  answer_.clear();
}

AnswerReceiver::Step AnswerReceiver::Feed(char byte) {
  switch (state_) {
    case State::WaitStart:
      if (byte == ACK || byte == NAK) {
        answer_.assign(1, byte);
        result_ = kEsitoOk;
        state_ = State::Done;
        return Step::Done;
      }
      // Bytes other than ACK, NAK and STX before a frame are dropped and leave the receiver idle.
      if (byte != STX) return Step::Waiting;  // noise before the frame
      answer_.assign(1, byte);
      state_ = State::InFrame;
      return Step::Waiting;
    case State::InFrame:
      answer_ += byte;
      if (byte == ETX) {
        state_ = State::WaitCheck;
        return Step::RestartTimer;
      }
      // An ACK inside a frame ends it at once and the frame, ACK included, still goes through the
      // check.
      if (byte == ACK) {
        Finish();
        return Step::Done;
      }
      return Step::Waiting;
    case State::WaitCheck:
      // Any byte after ETX is taken as the check character.
      answer_ += byte;
      Finish();
      return Step::Done;
    case State::Done:
      // Bytes after the end change nothing and keep returning Done.
      break;
  }
  return Step::Done;
}

void AnswerReceiver::Finish() {
  if (ControllaRisposta(answer_)) {
    result_ = kEsitoOk;
  } else {
    result_ = kEsitoBadCheck;
    // A failed answer is cleared, so answer() is empty whenever the result is 2.
    answer_.clear();
  }
  state_ = State::Done;
}

void AnswerReceiver::TimedOut() {
  // A timeout after the answer is complete keeps the result already decided.
  if (state_ == State::Done) return;
  result_ = kEsitoTimeout;
  answer_.clear();
  state_ = State::Done;
}

namespace cmd {
std::string ContinuosReadMode() { return "54"; }
// Dec2 gives a decimal parameter, e.g. InventoryUnoStop(5) is "7705".
std::string InventoryUnoStop(unsigned blocco) { return "77" + Dec2(blocco); }
std::string SetSeriale(unsigned add, unsigned baud) { return "57" + Dec2(add) + Dec2(baud); }
std::string InventoryCollision() { return "01"; }
std::string InventoryNOCollision() { return "70"; }
std::string InventoryContinuoScaricoFinale(unsigned slot) { return "73" + Hex2(slot); }
std::string StopInventoryContinuoScaricoAzzera() { return "74"; }
std::string InventoryContinuoScarico() { return "75"; }
std::string StopInventoryContinuoAzzera() { return "78"; }
std::string StopInventoryContinuo() { return "79"; }
std::string InventoryContinuo(unsigned blocco) { return "76" + Hex2(blocco); }
// Hex2 gives hex parameters, e.g. ReadBlockNoAddress(3, 1) is "230301".
std::string ReadBlockNoAddress(unsigned first, unsigned n) { return "23" + Hex2(first) + Hex2(n); }
std::string ReadSigleBlockNoAddress(unsigned first) { return "20" + Hex2(first); }
std::string ReadBlockAddress(unsigned first, unsigned n, std::string_view code) {
  // The tag identifier is sent with its byte pairs reversed by GiraWord.
  return "33" + Hex2(first) + Hex2(n) + GiraWord(code);
}
std::string ReadBSinglelockAddress(unsigned first, std::string_view code) { return "30" + Hex2(first) + GiraWord(code); }
std::string ReadBlockSelected(unsigned first, unsigned n) { return "43" + Hex2(first) + Hex2(n); }
std::string ReadSingleBlockSelected(unsigned first) { return "40" + Hex2(first); }
std::string LetturaTimer() { return "5E"; }
std::string WriteNoAddress(unsigned first, unsigned n, std::string_view blCode) {
  // Block data goes into the text unchanged, after first and n.
  return "24" + Hex2(first) + Hex2(n) + std::string(blCode);
}
std::string SetStati(unsigned st1, unsigned st2) { return "5B" + Dec2(st1) + Dec2(st2); }
std::string WriteAddress(unsigned first, unsigned n, std::string_view blCode, std::string_view code) {
  return "34" + Hex2(first) + Hex2(n) + std::string(blCode) + GiraWord(code);
}
std::string WriteSelected(unsigned first, unsigned n, std::string_view blCode) {
  return "44" + Hex2(first) + Hex2(n) + std::string(blCode);
}
std::string WriteSingleNoAddress(unsigned first, std::string_view blCode) { return "21" + Hex2(first) + std::string(blCode); }
std::string WriteSingleAddress(unsigned first, std::string_view blCode, std::string_view code) {
  return "31" + Hex2(first) + std::string(blCode) + GiraWord(code);
}
std::string WriteSingleSelected(unsigned first, std::string_view blCode) { return "41" + Hex2(first) + std::string(blCode); }
std::string ReadState() { return "5A"; }
std::string Reset() { return "7B"; }
}  // namespace cmd

}  // namespace vireo
