#pragma once
// The frame of one command, in ASCII or binary protocol: a pure function of its parts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr uint8_t kFrameStx = 0x02;
inline constexpr uint8_t kFrameEtx = 0x03;
inline constexpr uint8_t kBroadcastAddress = 0xFF;
// A binary frame's length byte counts letters and data together.
inline constexpr size_t kMaxFramePayload = 255;

// ASCII (protocol 0): letters followed by data, as they stand; the address is not used.
// Binary (protocol 1): STX, address, length, letters, data, XOR check of address to last data
// byte, ETX. Empty when there is nothing to send, and for a binary payload over 255 bytes (its
// length byte could not say how long it is).
std::string BuildFrame(uint8_t protocol, uint8_t address, std::string_view letters, std::string_view data);
