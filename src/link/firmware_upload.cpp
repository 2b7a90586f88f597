/*
 * Keeps one process-wide upload state that all functions share. `PrepareFirmware` checks the key
 * by decrypting the first 8-byte block against a marker, then stores the keys, image pointer and
 * options, plus copies for `RestartFirmwareUpload`. Each `UploadFirmwareFrame` confirms the
 * bootloader, decrypts the next 256 bytes block by block while evolving the keys, sends 249 of
 * them as one frame and maps the reply to a result. Frames must follow `PrepareFirmware` in order,
 * and `ForgetFirmware` wipes everything.
 */
#include "link/firmware_upload.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "common/reader_buffer.h"
#include "link/des.h"
#include "link/reader_device.h"

namespace {

// Only one image can be loaded at a time. A later successful `PrepareFirmware` replaces the
// earlier one.
FirmwareUploadState g_state;

constexpr std::string_view kBootloaderPrefix = "Bootloader";

// The answer's bytes from the second on (after the count byte) begin with "Bootloader".
bool IsBootloaderAnswer(const std::string& answer) {
  // The size check guarantees that bytes 1 through 10 exist before they are compared.
  return answer.size() > kBootloaderPrefix.size() && answer.compare(1, kBootloaderPrefix.size(), kBootloaderPrefix) == 0;
}

}  // namespace

// Writing through a volatile pointer forces every store to happen.
void SecureClear(void* data, size_t size) {
  volatile auto* p = static_cast<volatile uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) p[i] = 0;
}

// Longer passwords are cut at 16 characters and shorter ones are zero-padded. For example, "abc"
// becomes 61 62 63 followed by 13 zero bytes.
FirmwareKey FirmwareKeyFromPassword(std::span<const char> password) {
  FirmwareKey key{};
  const size_t n = std::min(password.size(), key.size());
  for (size_t i = 0; i < n; ++i) key[i] = static_cast<uint8_t>(password[i]);
  return key;
}

int32_t PrepareFirmware(CReaderDevice* device, const FirmwareKey& key, std::span<const uint8_t> image,
                        uint8_t options) {
  // Returning here leaves any previously prepared image untouched.
  if (device == nullptr) return -1;
  // 16 bytes is the header block plus at least one more block.
  if (image.size() < 16) return 0;
  // Files beyond 2 GiB cannot be described by the signed length; the page refuses far smaller ones.
  if (image.size() > static_cast<size_t>(INT32_MAX)) return 0;
  FirmwareUploadState& s = g_state;
  // The first 8 bytes become K1 and the last 8 become K2. Saved copies are kept because uploading
  // mutates `k1` and `k2`.
  std::copy_n(key.begin(), 8, s.k1.begin());
  std::copy_n(key.begin() + 8, 8, s.k2.begin());
  s.savedK1 = s.k1;
  s.savedK2 = s.k2;
  std::array<uint8_t, 8> header;
  std::copy_n(image.begin(), 8, header.begin());
  // Only a copy of the header is decrypted. Only 7 bytes are compared with the marker, so the
  // eighth decrypted byte is ignored.
  TripleDesDecrypt(s.k1, s.k2, header);
  const bool match = std::equal(kFirmwareHeaderMarker.begin(), kFirmwareHeaderMarker.end(), header.begin());
  SecureClear(header.data(), header.size());
  if (!match) {
    // A mismatch wipes the whole state, including an image prepared earlier.
    ForgetFirmware();
    return -2;
  }
  s.image = s.savedImage = image.data();
  s.length = s.savedLength = static_cast<int32_t>(image.size());
  s.options = s.savedOptions = options;
  // Uploading starts right after the 8-byte header.
  s.offset = 8;
  s.firstFrame = true;
  // Integer division does not count a trailing partial chunk. For example, 876 bytes gives (868) /
  // 256 = 3.
  return (s.length - 8) / kFirmwareChunkBytes;
}

void RestartFirmwareUpload() {
  FirmwareUploadState& s = g_state;
  s.k1 = s.savedK1;
  s.k2 = s.savedK2;
  s.image = s.savedImage;
  s.length = s.savedLength;
  s.options = s.savedOptions;
  s.offset = 8;
  s.firstFrame = true;
}

int8_t UploadFirmwareFrame(CReaderDevice* device) {
  if (device == nullptr) return NoDevice;
  FirmwareUploadState& s = g_state;
  std::string answer;
  // Only a non-empty answer that lacks the prefix stops the upload; an empty answer lets the frame
  // proceed.
  ExecuteCommand("", "v", device, answer);
  if (!answer.empty() && !IsBootloaderAnswer(answer)) return NoBootloader;

  // Count byte, 249 payload bytes; the frame is sent as a counted parameter string.
  std::array<uint8_t, kFirmwarePayloadBytes + 1> frame{};
  std::array<uint8_t, 8> plain{};
  size_t fill = 0;
  auto wipe = [&] {
    SecureClear(frame.data(), frame.size());
    SecureClear(plain.data(), plain.size());
  };
  // The loop runs 32 blocks of 8 bytes. All 32 advance the keys and offset, but only bytes 0 to
  // 248 are copied, so the last block contributes one byte.
  for (int p = 0; p < kFirmwareChunkBytes; p += 8) {
    // Offsets stay far below INT32_MAX: images are at most 2 GiB and checked in PrepareFirmware.
    if (s.image == nullptr || s.length < s.offset + 8) {
      wipe();
      return UnexpectedEndOfData;
    }
    std::copy_n(s.image + s.offset, 8, plain.begin());
    TripleDesDecrypt(s.k1, s.k2, plain);
    // Key feedback: the new K1 is K1 XOR old K2, and the new K2 is plaintext XOR old K2. `old`
    // must be read before `k2` changes. Each block depends on all earlier ones, so chunks cannot
    // be skipped or reordered.
    for (int k = 0; k < 8; ++k) {
      const uint8_t old = s.k2[k];
      s.k1[k] ^= old;
      s.k2[k] = plain[k] ^ old;
      if (p + k < kFirmwarePayloadBytes) frame[++fill] = plain[k];
    }
    s.offset += 8;
  }
  frame[0] = static_cast<uint8_t>(fill);
  if (s.firstFrame) {
    // The first payload byte of the first frame is replaced by an EEPROM or non-EEPROM marker. The
    // program option is not consulted here.
    frame[1] = (s.options & kFirmwareOptionEeprom) != 0 ? 0x07 : 0x06;
    s.firstFrame = false;
  }

  // The frame is sent as 250 bytes, the count byte plus the payload, with no command letters.
  const std::string_view parameters(reinterpret_cast<const char*>(frame.data()), fill + 1);
  answer.clear();
  // The same frame is resent up to 6 times, each with a 1000 ms timeout, until any answer arrives.
  for (int attempt = 0; attempt < kFirmwareFrameAttempts && answer.empty(); ++attempt) {
    ExecuteCommandTimed(parameters, "", device, answer, kFirmwareFrameTimeoutMs);
  }
  // Decrypted bytes are wiped before every return from this point on.
  wipe();
  if (answer.empty()) return NoFrameAnswer;
  // Recognised replies are a count byte of 1 followed by one status letter.
  if (answer.size() >= 2 && static_cast<uint8_t>(answer[0]) == 1) {
    switch (answer[1]) {
      case 'W': return FrameAccepted;
      case 'R': return UploadComplete;
      case 'E': return BootloaderError;
      case 'F': return BootloaderFrameError;
      case 'X': return FirmwareTypeMismatch;
      default: break;
    }
  }
  return UnknownAnswer;
}

// Zeroing clears the keys first. Reassigning then restores the defaults, such as offset 8 and
// `firstFrame` true.
void ForgetFirmware() { SecureClear(&g_state, sizeof g_state); g_state = FirmwareUploadState{}; }

// The reference reflects every later change to the state.
const FirmwareUploadState& CurrentFirmwareUploadState() { return g_state; }
