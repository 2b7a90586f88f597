/*
 * Builds and reads counted byte strings. MakeCounted writes a one-byte count and then the data,
 * cut to 255 bytes. CountedData takes the bytes back out.
 */
#include "common/reader_buffer.h"

#include <algorithm>

std::string MakeCounted(std::string_view data) {
  const size_t n = std::min<size_t>(data.size(), 255);
  std::string out;
  out.reserve(n + 1);
  out.push_back(static_cast<char>(n));
  out.append(data.substr(0, n));
  return out;
}

std::string MakeCounted(std::span<const uint8_t> data) {
  return MakeCounted(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

std::string_view CountedData(std::string_view counted) {
  if (counted.empty()) return {};
  // A count byte of 5 followed by only three data bytes yields those three bytes.
  const size_t n = std::min<size_t>(static_cast<uint8_t>(counted[0]), counted.size() - 1);
  return counted.substr(1, n);
}
