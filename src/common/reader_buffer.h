#pragma once
// Parameter and answer buffers passed between the pages, the terminal and the link.
// ASCII mode: the text itself. Binary mode: a counted byte string, byte 0 = count N, then N bytes.
// Both are held in a std::string so that every byte value survives unchanged.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Answers hold at most this many bytes (ASCII lines end at 512 characters).
inline constexpr size_t kAnswerCapacity = 516;
// Parameters hold at most this many bytes.
inline constexpr size_t kParameterCapacity = 512;

// Counted byte string from data bytes; more than 255 bytes are cut to 255.
std::string MakeCounted(std::span<const uint8_t> data);
std::string MakeCounted(std::string_view data);

// The data bytes of a counted byte string; the count is trusted only as far as bytes exist.
std::string_view CountedData(std::string_view counted);

inline std::span<const uint8_t> AsBytes(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}
