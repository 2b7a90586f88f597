#pragma once
// What a serial receiver set to one speed makes of bytes sent at another: the line's waveform
// (8N1, idle high) sampled by a receiver that starts a character at each falling edge, checks
// the start bit half a bit later and samples the data bits in their middle. The result is the
// garbage a real line shows, and it depends only on the bytes and the two speeds.
#include <string>

namespace sim {

std::string ReceiveAtOtherSpeed(const std::string& bytes, int senderBaud, int receiverBaud);

}  // namespace sim
