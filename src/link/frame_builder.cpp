/*
 * Builds the bytes of one command frame: an ASCII frame is the letters and data joined as they
 * stand, and a binary frame wraps them in STX, address, length, an XOR check and ETX.
 */
#include "link/frame_builder.h"

#include "link/reader_port.h"

std::string BuildFrame(uint8_t protocol, uint8_t address, std::string_view letters, std::string_view data) {
  if (letters.empty() && data.empty()) return {};
  if (protocol == ProtocolAscii) {
    std::string frame(letters);
    frame.append(data);
    return frame;
  }
  const size_t payload = letters.size() + data.size();
  if (payload > kMaxFramePayload) return {};
  const auto length = static_cast<uint8_t>(payload);
  std::string frame;
  frame.reserve(payload + 5);
  frame.push_back(static_cast<char>(kFrameStx));
  frame.push_back(static_cast<char>(address));
  frame.push_back(static_cast<char>(length));
  // The check starts from address XOR length and then takes in every payload byte; e.g. address
  // 01h, length 01h and the letter 'v' (76h) give 00h and then 76h.
  uint8_t check = address ^ length;
  for (std::string_view part : {letters, data}) {
    for (char c : part) {
      frame.push_back(c);
      check ^= static_cast<uint8_t>(c);
    }
  }
  frame.push_back(static_cast<char>(check));
  frame.push_back(static_cast<char>(kFrameEtx));
  return frame;
}
