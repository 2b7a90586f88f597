/*
 * Builds a Jewel tag command as 9 bytes ending in a CRC_B, then sends it one byte per "transfer
 * data" frame and checks the reader's answers. JewelCommand fills in the code, address, data and
 * UID, then appends the CRC. CommandFrames hands each byte to FrameParameters with its position,
 * so the first and last frames differ from the middle ones. The answer checks and UidFromRid read
 * the replies to Request A, RID and each frame. CommandError picks the message shown when a frame
 * is not acknowledged.
 */
#include "pages/jewel_page_model.h"

#include "common/crc.h"
#include "common/hex_text.h"

namespace jewel_page {

bool CommandsEnabled(const ReaderFacts& facts) {
  return facts.port && (facts.family == kFamilyCorvid1 || facts.family == kFamilyGimlet2);
}

std::array<uint8_t, 9> JewelCommand(Command command, const FieldTexts& t) {
  // Every byte starts at 00h, so any position a command leaves unset goes out as zero.
  std::array<uint8_t, 9> bytes{};
  // Byte 1 holds the address and, for writes, byte 2 holds the data; each parsed value keeps only
  // its low 8 bits.
  const auto addressed = [&](uint8_t code, bool withData) {
    bytes[0] = code;
    bytes[1] = static_cast<uint8_t>(ParseHexText(t[Add]));
    bytes[2] = withData ? static_cast<uint8_t>(ParseHexText(t[Data])) : 0;
  };
  switch (command) {
    case GetUid: bytes[0] = kRid; break;
    case Read: addressed(kRead, false); break;
    case ReadAll: bytes[0] = kReadAll; break;
    case WriteErase: addressed(kWriteErase, true); break;
    case WriteNoErase: addressed(kWriteNoErase, true); break;
    case CommandCount: break;
  }
  // RID leaves the UID bytes 3–6 at zero.
  if (command != GetUid) {
    // Pair by pair; a missing pair gives 00h.
    const std::string uid = HexPairsToBytes(t[Uid]);
    // At most 4 UID bytes are used; any further pairs are ignored.
    for (size_t i = 0; i < 4 && i < uid.size(); ++i) bytes[3 + i] = static_cast<uint8_t>(uid[i]);
  }
  // The CRC covers bytes 0–6 and is stored low byte first in bytes 7 and 8.
  const uint16_t crc = CrcB(std::span<const uint8_t>(bytes.data(), 7));
  bytes[7] = static_cast<uint8_t>(crc & 0xFF);
  bytes[8] = static_cast<uint8_t>(crc >> 8);
  return bytes;
}

std::string FrameParameters(uint8_t byte, FramePosition position, bool ascii) {
  // Count 00h and flags 01h of the transfer-data layout, then the frame's own bytes.
  const uint8_t start = position == FramePosition::First ? 0x07 : 0x00;
  const bool last = position == FramePosition::Last;
  const std::array<uint8_t, 8> frame{0x00, 0x01, start, 0x01, static_cast<uint8_t>(last ? 0x2F : 0x00),
                                     static_cast<uint8_t>(last ? 0xFF : 0x00), static_cast<uint8_t>(last ? 0xFF : 0x00),
                                     byte};
  // ASCII mode gives 16 hex characters; binary mode puts the length byte 8 before the 8 frame
  // bytes.
  if (ascii) return BytesToHex(frame);
  std::string out(1, static_cast<char>(frame.size()));
  out.append(reinterpret_cast<const char*>(frame.data()), frame.size());
  return out;
}

std::vector<std::string> CommandFrames(std::span<const uint8_t> command, bool ascii) {
  std::vector<std::string> frames;
  for (size_t i = 0; i < command.size(); ++i) {
    // A 9-byte command gives one First frame, seven Middle frames and one Last frame.
    const FramePosition position = i == 0 ? FramePosition::First
                                   : i + 1 == command.size() ? FramePosition::Last
                                                             : FramePosition::Middle;
    frames.push_back(FrameParameters(command[i], position, ascii));
  }
  return frames;
}

bool FrameAcknowledged(std::string_view answer, bool ascii) {
  // In ASCII mode a '0' as the first or second character counts as acknowledged; in binary mode a
  // first byte of 1 or a second byte of 0 does.
  if (ascii) return (answer.size() > 0 && answer[0] == '0') || (answer.size() > 1 && answer[1] == '0');
  return (answer.size() > 0 && answer[0] == 1) || (answer.size() > 1 && answer[1] == 0);
}

bool RequestAAccepted(std::string_view answer, bool ascii) {
  if (ascii) return (answer.size() > 0 && answer[0] == '0') || (answer.size() > 1 && answer[1] == '2');
  // In binary mode, Request A is accepted only when the first byte is 3.
  return answer.size() > 0 && answer[0] == 3;
}

bool RidAnswered(std::string_view answer, bool ascii) {
  if (ascii) return (answer.size() > 0 && answer[0] == '0') || (answer.size() > 1 && answer[1] == '0');
  // The count must also be there in bytes: the UID is taken from them.
  return answer.size() >= 8 && answer[0] == 7;
}

std::string UidFromRid(std::string_view answer, bool ascii) {
  // In ASCII mode the UID is the text from character 6 on, and is empty when the answer is 6
  // characters or shorter.
  if (ascii) return answer.size() > 6 ? std::string(answer.substr(6)) : std::string();
  // Eight bytes are needed so that bytes 4–7 stay inside the answer.
  if (answer.size() < 8) return {};
  return BytesToHex(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(answer.data() + 4), 4));
}

std::string_view CommandError(Command command) {
  switch (command) {
    case GetUid: return kRidError;
    case Read: return "Error with Read command!";
    case ReadAll: return "Error with Read All command!";
    case WriteErase: return "Error with Write-E command!";
    case WriteNoErase: return "Error with Write-NE command!";
    case CommandCount: break;
  }
  // CommandCount gets an empty message.
  return {};
}

}  // namespace jewel_page
