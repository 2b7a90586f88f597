/*
 * Carries out the firmware verb. It parses the file, PIN and EEPROM flag, loads the image with
 * existence, type and size checks, and reads a password from which the firmware key is derived. It
 * then opens the reader session and has PrepareFirmware produce the frame count. RunFirmwareUpdate
 * then drives the update through CliHost, which lends it the session and draws progress on
 * standard error; ForgetFirmware follows the update whatever its outcome. The exit status is 0 on
 * completion, 1 for argument or password problems, 2 or 3 when the open fails, 5 for load, prepare
 * or update failures, and Disconnected's code when the reader vanishes.
 */
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>

#include "app/reader_session.h"
#include "cli/cli_verbs.h"
#include "firmware/firmware_update_flow.h"
#include "link/firmware_upload.h"

namespace {

// Exit status for load, prepare and update failures, returned through Fail and at the end of
// RunFirmwareVerb.
constexpr int kFailureStatus = 5;
constexpr size_t kPasswordLimit = 16;

// The password, without echo on a terminal; otherwise the first line of standard input.
bool ReadPassword(std::string& password) {
  // Echo is turned off only on a terminal. The saved settings are restored after getline whether
  // or not the read succeeded, so a failed read does not leave the terminal silent.
  const bool terminal = ::isatty(STDIN_FILENO) != 0;
  termios saved{};
  if (terminal) {
    std::cerr << "Enter Password: " << std::flush;
    ::tcgetattr(STDIN_FILENO, &saved);
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  const bool ok = static_cast<bool>(std::getline(std::cin, password));
  if (terminal) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    std::cerr << "\n";
  }
  // With piped input that uses CRLF line endings, the carriage return would otherwise stay in the
  // password and change the derived key.
  if (!password.empty() && password.back() == '\r') password.pop_back();
  return ok;
}

// Existence, file type and size are checked before opening, so each case gets its own LoadProblem.
// A file over kMaxFirmwareFileBytes is refused without being read.
bool ReadImage(const std::string& path, std::vector<uint8_t>& image, LoadProblem& problem) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(status)) {
    problem = LoadProblem::CannotOpen;
    return false;
  }
  if (!std::filesystem::is_regular_file(status)) {
    problem = LoadProblem::NotAFile;
    return false;
  }
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) {
    problem = LoadProblem::CannotOpen;
    return false;
  }
  if (size > static_cast<uintmax_t>(kMaxFirmwareFileBytes)) {
    problem = LoadProblem::TooLarge;
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  image.resize(static_cast<size_t>(size));
  // The buffer is sized from file_size first. If the file shrank in between, the exact-size read
  // fails and counts as CannotOpen.
  if (!in || !in.read(reinterpret_cast<char*>(image.data()), static_cast<std::streamsize>(size))) {
    problem = LoadProblem::CannotOpen;
    return false;
  }
  return true;
}

// Adapter that RunFirmwareUpdate calls into. Reader access and reopening go to the borrowed
// session, the PIN is fixed at construction, and Progress draws against the frame total from
// PrepareFirmware. session_ and options_ are references, so both must outlive the host.
class CliHost : public FirmwareUpdateHost {
 public:
  CliHost(ReaderSession& session, const CliOptions& options, std::string pin, int frames)
      : session_(session), options_(options), pin_(std::move(pin)), frames_(frames),
        bar_(::isatty(STDERR_FILENO) != 0) {}
  CReaderDevice* Device() override { return session_.Device(); }
  CReaderPort* Port() override { return session_.Port(); }
  bool AsciiMode() override { return session_.AsciiMode(); }
  // Always returns an engaged optional, holding either the --pin text or the default set in
  // RunFirmwareVerb.
  std::optional<std::string> AskPin() override { return pin_; }
  void CloseReader() override { session_.Close(350); }
  void OpenReader() override {
    OpenRequest request = options_.Request();
    // Reopening ignores --fast, so probing uses get-station-ID rather than read-user-port, as the
    // usage text describes.
    request.fast = false;
    session_.Open(options_.port, request);
  }
  void Sleep(int ms) override { ::usleep(static_cast<useconds_t>(ms) * 1000); }
  void Progress(int frames) override {
    if (bar_) {
      const int width = 40;
      // The share of the 40-column bar: for example, 50 of 200 frames gives 50*40/200 = 10 marks.
      // A zero total draws an empty bar instead of dividing by zero.
      const int done = frames_ > 0 ? frames * width / frames_ : 0;
      std::cerr << "\r[" << std::string(static_cast<size_t>(done), '#')
                << std::string(static_cast<size_t>(width - done), ' ') << "] " << frames << "/" << frames_
                << std::flush;
    } else if (frames > 0) {
      std::cerr << "Frame " << frames << " of " << frames_ << "\n";
    }
  }
  // Closes the bar's line after the update. It is not part of the host interface, so
  // RunFirmwareVerb calls it directly.
  void EndProgress() {
    if (bar_) std::cerr << "\n";
  }

 private:
  ReaderSession& session_;
  const CliOptions& options_;
  std::string pin_;
  int frames_;
  bool bar_;
};

int Fail(const UpdateMessage& message) {
  std::cout << message.text << "\n";
  return kFailureStatus;
}

}  // namespace

int RunFirmwareVerb(const CliOptions& options) {
  std::string file, pin = "3C5A96E1";
  bool eeprom = false;
  const auto& args = options.lines;
  // Options before the firmware word were already parsed. Here each word is --eeprom, --pin with
  // its value, or the first non-option word taken as the file. A trailing --pin without a value, a
  // second file or any other option falls through to the usage line.
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--eeprom") {
      eeprom = true;
    } else if (args[i] == "--pin" && i + 1 < args.size()) {
      pin = args[++i];
      if (pin.size() > 8) {
        std::cerr << "quillon-cli: the PIN has at most 8 characters\n";
        return 1;
      }
    } else if (file.empty() && args[i].rfind("--", 0) != 0) {
      file = args[i];
    } else {
      std::cerr << "quillon-cli: firmware FILE.efw [--pin PIN] [--eeprom]\n";
      return 1;
    }
  }
  if (file.empty()) {
    std::cerr << "quillon-cli: firmware needs a firmware file\n";
    return 1;
  }

  std::vector<uint8_t> image;
  LoadProblem problem = LoadProblem::None;
  if (!ReadImage(file, image, problem)) return Fail(LoadMessage(problem));
  std::string password;
  // The password is asked for only after the image has loaded, so a bad file fails before any
  // prompt.
  if (!ReadPassword(password)) {
    std::cerr << "quillon-cli: no password given\n";
    return 1;
  }
  if (password.size() > kPasswordLimit) {
    SecureClear(password.data(), password.size());
    std::cerr << "quillon-cli: the password has at most 16 characters\n";
    return 1;
  }
  // The key is derived and the password cleared before the port is opened. The key is then cleared
  // on both later paths, including a failed open.
  FirmwareKey key = FirmwareKeyFromPassword(password);
  SecureClear(password.data(), password.size());

  ReaderSession session;
  session.SetTraceRecorder(options.recorder);
  const OpenResult opened = session.Open(options.port, options.Request());
  if (opened != OpenResult::Opened) {
    SecureClear(key.data(), key.size());
    std::cerr << "quillon-cli: "
              << (opened == OpenResult::PortFailed ? "Can not open communication device!" : "Can not initialize reader!")
              << "\n";
    if (opened == OpenResult::PortFailed && !session.OpenFailure().empty()) std::cerr << session.OpenFailure() << "\n";
    return opened == OpenResult::PortFailed ? 2 : 3;
  }
  if (options.timeoutMs > 0) SetPortTimeout(session.Port(), options.timeoutMs);
  // The program bit is always set, and --eeprom adds the EEPROM bit.
  const uint8_t optionsByte = kFirmwareOptionProgram | (eeprom ? kFirmwareOptionEeprom : 0);
  // A positive result is the frame count used as the progress total. Zero or less is a problem
  // code that PrepareProblem maps to a load message.
  const int32_t frames = PrepareFirmware(session.Device(), key, image, optionsByte);
  SecureClear(key.data(), key.size());
  // Checked before the frame count, so a vanished reader is reported as a disconnection rather
  // than as a prepare failure.
  if (const int rc = Disconnected(session)) return rc;
  if (frames <= 0) {
    session.Close();
    return Fail(LoadMessage(PrepareProblem(frames)));
  }

  CliHost host(session, options, pin, frames);
  const UpdateResult result = RunFirmwareUpdate(host);
  host.EndProgress();
  // Runs whatever the update's outcome, after the progress line has been closed.
  ForgetFirmware();
  if (const int rc = Disconnected(session)) return rc;
  if (result.outcome == UpdateOutcome::Complete && session.IsOpen()) {
    // Open again so that the new firmware starts and is identified.
    host.CloseReader();
    host.OpenReader();
  }
  session.Close();
  const UpdateMessage message = MessageFor(result);
  std::cout << message.text << "\n";
  return result.outcome == UpdateOutcome::Complete ? 0 : kFailureStatus;
}
