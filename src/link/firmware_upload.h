#pragma once
// Firmware upload to a reader's bootloader: the encrypted image is decrypted chunk by chunk
// (two-key triple DES with key feedback) and sent one acknowledged frame per chunk. One upload
// state per process; the caller keeps the image alive while it is loaded.
#include <array>
#include <cstdint>
#include <span>

class CReaderDevice;

using FirmwareKey = std::array<uint8_t, 16>;

inline constexpr int kFirmwareChunkBytes = 256;
inline constexpr int kFirmwarePayloadBytes = 249;
inline constexpr int kFirmwareFrameAttempts = 6;
inline constexpr int kFirmwareFrameTimeoutMs = 1000;
inline constexpr uint8_t kFirmwareOptionEeprom = 0x01;
inline constexpr uint8_t kFirmwareOptionProgram = 0x02;
inline constexpr std::array<uint8_t, 7> kFirmwareHeaderMarker{0x55, 0xFE, 0xAC, 0x11, 0xBC, 0x00, 0x80};

// UploadFirmwareFrame results.
enum FirmwareFrameResult : int8_t {
  FrameAccepted = -1,      // "W": more frames follow
  UploadComplete = 0,      // "R"
  UnexpectedEndOfData = 1,
  BootloaderError = 2,     // "E"
  BootloaderFrameError = 3,  // "F"
  FirmwareTypeMismatch = 4,  // "X"
  NoFrameAnswer = 5,
  NoBootloader = 6,
  NoDevice = 7,
  UnknownAnswer = 8,
};

struct FirmwareUploadState {
  std::array<uint8_t, 8> k1{}, k2{};
  std::array<uint8_t, 8> savedK1{}, savedK2{};
  const uint8_t* image = nullptr;
  const uint8_t* savedImage = nullptr;
  int32_t length = 0, savedLength = 0;
  uint8_t options = 0, savedOptions = 0;
  int32_t offset = 8;
  bool firstFrame = true;
};

// The password text (at most 16 characters) copied into a zeroed 16-byte key.
FirmwareKey FirmwareKeyFromPassword(std::span<const char> password);

// -1 without a device; 0 when the image is shorter than 16 bytes; -2 when the header block does
// not decrypt to the marker; otherwise the number of whole 256-byte chunks after the header.
int32_t PrepareFirmware(CReaderDevice* device, const FirmwareKey& key, std::span<const uint8_t> image,
                        uint8_t options);
// Starts again at the first chunk with the key, image and options given to PrepareFirmware.
void RestartFirmwareUpload();
// Decrypts the next chunk and sends it as one frame; a FirmwareFrameResult.
int8_t UploadFirmwareFrame(CReaderDevice* device);
// Wipes the keys and forgets the image (when the image is released).
void ForgetFirmware();

// Read-only view of the upload state, for tests and diagnostics.
const FirmwareUploadState& CurrentFirmwareUploadState();

// Wipes a buffer in a way the compiler does not drop.
void SecureClear(void* data, size_t size);
