/*
 * Drives a firmware update through a FirmwareUpdateHost that supplies the device, port, PIN
 * prompt, reopening and progress display. RunFirmwareUpdate sets the port to normal reading and
 * asks for the version. Unless a bootloader already answers, it checks support, activates the
 * bootloader with the PIN, and closes and reopens the reader. It then searches for the bootloader
 * and sends frames until UploadFirmwareFrame reports completion or an error, restoring the saved
 * read mode on every return. The remaining functions turn these results into the texts the window
 * and command line show.
 */
#include "firmware/firmware_update_flow.h"

#include "common/hex_text.h"
#include "common/reader_buffer.h"
#include "link/firmware_upload.h"

namespace {

constexpr int kSupportQueryMs = 100;
constexpr int kBootloaderSearchQueries = 11;
const char kTitle[] = "Firmware update";

bool IsBootloaderAnswer(const std::string& answer) {
  static const std::string kPrefix = "Bootloader";
  // Byte 0 is skipped, so the answer must be longer than the prefix and carry "Bootloader" from
  // index 1. "xBootloader" matches; "Bootloader" alone does not.
  return answer.size() > kPrefix.size() && answer.compare(1, kPrefix.size(), kPrefix) == 0;
}

bool IsQuestionMark(const std::string& answer, bool ascii) {
  if (ascii) return !answer.empty() && answer[0] == '?';
  // Binary answers are counted strings, so a one-character "?" arrives as count 1 followed by '?'.
  return answer.size() >= 2 && static_cast<uint8_t>(answer[0]) == 1 && answer[1] == '?';
}

// Whether the running firmware can start its bootloader: one "?" to the query and no second one.
bool SupportsUpdate(FirmwareUpdateHost& host) {
  const bool ascii = host.AsciiMode();
  // Parameter 03 for the "%" command: two hex characters in ASCII mode, one counted byte
  // otherwise.
  const std::string parameters = ascii ? std::string("03") : MakeCounted(std::string_view("\x03", 1));
  std::string first, second;
  // Only the answer text is inspected, not the call's return value.
  ExecuteCommandTimed(parameters, "%", host.Device(), first, kSupportQueryMs);
  bool supported = IsQuestionMark(first, ascii);
  if (supported) {
    // Support needs exactly one "?". A second "?" within kSupportQueryMs turns the result back to
    // unsupported.
    ReceiveAnswerTimed(host.Device(), kSupportQueryMs, second);
    supported = !IsQuestionMark(second, ascii);
  }
  // Clears leftover input so that no stray reply is read as the answer to the next command.
  PurgeInput(host.Port());
  return supported;
}

bool ActivateBootloader(FirmwareUpdateHost& host, const std::string& pin) {
  const bool ascii = host.AsciiMode();
  std::string parameters;
  if (ascii) {
    // In ASCII mode the PIN text follows "02". In binary mode its hex pairs become bytes, so PIN
    // "12AB" is sent as count 3, then 02 12 AB.
    parameters = "02" + pin;
  } else {
    parameters = MakeCounted(std::string("\x02", 1) + HexPairsToBytes(pin));
  }
  std::string answer;
  // A zero from SendCommand counts as failure, and no answer is awaited.
  if (SendCommand(host.Device(), parameters, "%") == 0) return false;
  ReceiveAnswer(host.Device(), answer);
  if (ascii) return answer == "BL";
  // In binary mode only the first two data bytes are compared, so a longer answer starting with
  // "BL" also counts. In ASCII mode the answer must be exactly "BL".
  return CountedData(answer).substr(0, 2) == "BL";
}

}  // namespace

UpdateResult RunFirmwareUpdate(FirmwareUpdateHost& host) {
  // Without a port, ReadNormal stands in as the saved mode, and no mode is set or restored.
  const uint8_t savedMode = host.Port() != nullptr ? GetReadMode(host.Port()) : uint8_t{ReadNormal};
  if (host.Port() != nullptr) SetReadMode(host.Port(), ReadNormal);
  // Every return goes through finish. It restores the entry mode on whatever port Port() gives at
  // that moment, which after a reopen can differ from the one at entry.
  auto finish = [&](UpdateOutcome outcome, int frameResult = 0, int frames = 0) {
    if (host.Port() != nullptr) SetReadMode(host.Port(), savedMode);
    return UpdateResult{outcome, frameResult, frames};
  };

  std::string answer;
  // The reply to "v" with no parameters decides the path. An empty reply or a bootloader reply
  // skips the support query and the PIN.
  ExecuteCommand("", "v", host.Device(), answer);
  if (answer.empty() || IsBootloaderAnswer(answer)) {
    // Already in the bootloader (or silent): start it over, no PIN needed.
    ResetReader(host.Device());
  } else {
    // An unsupported reader or a cancelled PIN ends the run before any activation command is sent.
    if (!SupportsUpdate(host)) return finish(UpdateOutcome::NotSupported);
    std::optional<std::string> pin = host.AskPin();
    if (!pin) return finish(UpdateOutcome::PinCancelled);
    const bool activated = ActivateBootloader(host, *pin);
    // The PIN text is cleared whether or not activation worked, before the failure return.
    SecureClear(pin->data(), pin->size());
    if (!activated) return finish(UpdateOutcome::ActivationFailed);
    // The close and reopen are bracketed by ReopeningReader(true/false), so the host can tell them
    // from a close by the user. The window uses this to keep its progress bar.
    host.ReopeningReader(true);
    host.Sleep(1000);
    host.CloseReader();
    host.Sleep(1000);
    host.OpenReader();
    host.ReopeningReader(false);
    // Normal reading is set again, on the port current after the reopen.
    if (host.Port() != nullptr) SetReadMode(host.Port(), ReadNormal);
  }

  host.Progress(0);
  bool found = false;
  // At most kBootloaderSearchQueries version queries are sent. The loop stops at the first
  // bootloader answer.
  for (int i = 0; i < kBootloaderSearchQueries && !found; ++i) {
    ExecuteCommand("", "v", host.Device(), answer);
    found = IsBootloaderAnswer(answer);
  }
  if (!found) return finish(UpdateOutcome::NoBootloader);

  // Starts the upload again from its first frame before any frame is sent.
  RestartFirmwareUpload();
  int frames = 0;
  for (;;) {
    // Each call sends one frame. FrameAccepted continues the loop; UploadComplete ends in success;
    // any other value ends the run with that value as frameResult.
    const int8_t result = UploadFirmwareFrame(host.Device());
    if (result == FrameAccepted) {
      host.Progress(++frames);
      continue;
    }
    if (result == UploadComplete) {
      // The last frame is in as well: the progress shows the whole image.
      host.Progress(++frames);
      return finish(UpdateOutcome::Complete, 0, frames);
    }
    // If the third frame fails, frames is 2 and frameResult holds the failing code.
    return finish(UpdateOutcome::FrameFailed, result, frames);
  }
}

UpdateMessage FrameResultMessage(int result) {
  // Codes without a case of their own give "Unknown Error!".
  switch (result) {
    case UploadComplete: return {"Upload complete!", kTitle, false};
    case UnexpectedEndOfData: return {"Unexpected end of data!", kTitle, true};
    case BootloaderError: return {"Error during update process!\n\rRetry update process.", kTitle, true};
    case BootloaderFrameError: return {"Frame error!", kTitle, true};
    case FirmwareTypeMismatch: return {"Firmware type does not match with modul type!", kTitle, true};
    case NoFrameAnswer: return {"Reader does not respond!", kTitle, true};
    case NoBootloader: return {"Currently no bootloader active!", kTitle, true};
    case NoDevice: return {"Invalid reader handle!", kTitle, true};
    default: return {"Unknown Error!", kTitle, true};
  }
}

UpdateMessage MessageFor(const UpdateResult& result) {
  switch (result.outcome) {
    case UpdateOutcome::Complete: return FrameResultMessage(UploadComplete);
    case UpdateOutcome::NotSupported: return {"Reader does not support Firmware update!", kTitle, false};
    // The empty text tells the callers to show nothing.
    case UpdateOutcome::PinCancelled: return {};
    case UpdateOutcome::ActivationFailed:
      return {"Error activating Bootloader!\r\nBe sure the PIN Code is correct!", "Error", true};
    case UpdateOutcome::NoBootloader: return {"Can not find any valid Bootloader device!", kTitle, true};
    case UpdateOutcome::FrameFailed: return FrameResultMessage(result.frameResult);
  }
  // Reached only for a value outside the enum.
  return {};
}

LoadProblem PrepareProblem(int32_t prepareResult) {
  // -2 and -1 are named problems. Zero and any other negative value mean there is nothing to send,
  // and a positive frame count means no problem.
  if (prepareResult == -2) return LoadProblem::BadPassword;
  if (prepareResult == -1) return LoadProblem::InvalidHandle;
  if (prepareResult <= 0) return LoadProblem::TooSmall;
  return LoadProblem::None;
}

UpdateMessage LoadMessage(LoadProblem problem) {
  switch (problem) {
    case LoadProblem::None: return {};
    case LoadProblem::CannotOpen: return {"Unable to open specified file!", "Error", true};
    case LoadProblem::NotAFile: return {"Unable to open specified file!", "Error", true};
    case LoadProblem::TooLarge:
      // The "16 MiB" in this text is kMaxFirmwareFileBytes; change the two together.
      return {"The file is too large for a firmware file (more than 16 MiB)!", "Error", true};
    case LoadProblem::InvalidHandle: return {"Invalid reader handle!", "Error", true};
    case LoadProblem::TooSmall: return {"File too small, nothing to update!", "Error", true};
    case LoadProblem::BadPassword: return {"Password incorrect or invalid firmware file!", "Error", true};
  }
  return {};
}
