#pragma once
// The firmware update as one run, without dialog boxes: version query, support query, PIN
// activation, close and reopen, bootloader search, frames. The window and the command line
// supply what differs through FirmwareUpdateHost and show the resulting message themselves.
#include <cstdint>
#include <optional>
#include <string>

#include "link/reader_link.h"

class FirmwareUpdateHost {
 public:
  virtual ~FirmwareUpdateHost() = default;
  virtual CReaderDevice* Device() = 0;
  virtual CReaderPort* Port() = 0;
  virtual bool AsciiMode() = 0;
  // The PIN text (up to 8 characters); nothing when the user cancels.
  virtual std::optional<std::string> AskPin() = 0;
  // Closes the reader, and opens it again (a normal, not a fast open), through the open/close flow.
  virtual void CloseReader() = 0;
  virtual void OpenReader() = 0;
  virtual void Sleep(int ms) = 0;
  // Before the bootloader search (0), and after every frame the bootloader took ("W", and the
  // last one with "R"), with the frames taken so far.
  virtual void Progress(int frames) = 0;
  // The update is about to close and reopen the reader itself (true) or is done with it (false).
  virtual void ReopeningReader(bool /*active*/) {}
};

enum class UpdateOutcome {
  Complete,          // "Upload complete!"
  NotSupported,      // "Reader does not support Firmware update!"
  PinCancelled,      // no message
  ActivationFailed,  // "Error activating Bootloader!..."
  NoBootloader,      // "Can not find any valid Bootloader device!"
  FrameFailed,       // the message of the frame result
};

struct UpdateResult {
  UpdateOutcome outcome = UpdateOutcome::Complete;
  int frameResult = 0;  // UploadFirmwareFrame's result for FrameFailed
  int frames = 0;       // frames the bootloader took
};

// Runs steps from the version query to the last frame. The image must have been accepted by
// PrepareFirmware. The read mode of the port on entry is restored on the port current at the
// end, on every path.
UpdateResult RunFirmwareUpdate(FirmwareUpdateHost& host);

struct UpdateMessage {
  std::string text;  // empty: no message
  std::string title;
  bool error = false;  // error icon; otherwise the information icon
};
UpdateMessage MessageFor(const UpdateResult& result);
// The message of an UploadFirmwareFrame result other than -1.
UpdateMessage FrameResultMessage(int result);

// Messages of loading a firmware file.
enum class LoadProblem { None, CannotOpen, TooLarge, NotAFile, InvalidHandle, TooSmall, BadPassword };
UpdateMessage LoadMessage(LoadProblem problem);
LoadProblem PrepareProblem(int32_t prepareResult);

// Largest firmware file the program reads: images are a few hundred kilobytes.
inline constexpr int64_t kMaxFirmwareFileBytes = 16 * 1024 * 1024;
