// The firmware upload functions and the update run against the simulated reader and its
// bootloader over a real pseudo-terminal. Files come from the .efw builder of the test support.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "app/reader_session.h"
#include "firmware/firmware_update_flow.h"
#include "link/firmware_upload.h"
#include "link/reader_link.h"
#include "pty_line.h"
#include "sim/simulator.h"
#include "support/efw_builder.h"

namespace {

// This password builds every test file. Loads made with it pass the password check, and the "wrong
// password" case uses a different one.
const std::string kPassword = "Secret-42";

FirmwareKey Key(const std::string& password) { return FirmwareKeyFromPassword(password); }

// Each test starts its own simulator on com1 and opens it through a ReaderSession that the fixture
// owns.
class Firmware : public ::testing::Test {
 protected:
  // The private port directory is set up before any simulator starts, so the com1 link lands in
  // the temporary directory.
  void SetUp() override {
    PtyLine::PrivatePortDirectory();
    SetHighResolutionTimerAvailable(true);
    SetPortTimeout(nullptr, 100);
  }
  // The prepared firmware is dropped after every test, so each test depends only on its own Load.
  void TearDown() override {
    session.Close(0);
    ForgetFirmware();
  }
  // Forces the link name, binary framing and baud rate to the same values that Open asks for.
  // Assigning a new simulator replaces the one from the previous loop pass.
  sim::Simulator& Start(sim::SimConfig config) {
    config.linkName = "com1";
    config.binary = true;
    config.baudRate = 115200;
    simulator = std::make_unique<sim::Simulator>(config);
    EXPECT_TRUE(simulator->Start());
    return *simulator;
  }
  static sim::SimConfig Bootloader(int frames) {
    sim::SimConfig c;
    c.family = sim::Family::Bootloader;
    c.firmwareFrames = frames;
    return c;
  }
  // Opens without probing, at a fixed baud rate and protocol 1, which matches the binary simulator
  // from Start. It succeeds only on OpenResult::Opened.
  bool Open() {
    OpenRequest request;
    request.probe = false;
    request.manualBaudRate = 115200;
    request.manualProtocol = 1;
    return session.Open("com1", request) == OpenResult::Opened;
  }
  // Loads a file for the open reader; the image must outlive the upload.
  int32_t Load(const std::vector<uint8_t>& file, uint8_t options = kFirmwareOptionProgram) {
    // The file is copied into the fixture member so that it stays alive through the upload, as the
    // upload requires.
    image = file;
    // Returns the count of whole chunks, or a negative code, as in PrepareFirmwareResults.
    return PrepareFirmware(session.Device(), Key(kPassword), image, options);
  }
  // Sends frames until a result other than FrameAccepted and returns every result, including the
  // last one. A 3-chunk image gives {FrameAccepted, FrameAccepted, UploadComplete}, because the
  // final frame reports completion, not acceptance. The limit stops a runaway loop.
  std::vector<int> UploadAll(int limit = 100) {
    std::vector<int> results;
    for (int i = 0; i < limit; ++i) {
      results.push_back(UploadFirmwareFrame(session.Device()));
      if (results.back() != FrameAccepted) break;
    }
    return results;
  }

  std::unique_ptr<sim::Simulator> simulator;
  ReaderSession session;
  std::vector<uint8_t> image;
};

// Going by the 263- and 264-byte cases, one chunk needs 264 bytes in all. Shorter files give 0,
// and a null device gives -1 before anything else. The 15-byte file returns 0 even with a wrong
// password, so the length is judged before the password.
TEST_F(Firmware, PrepareFirmwareResults) {
  // The device is only needed as a non-null pointer here.
  CDeviceBootloader device;  // no exchange happens while preparing
  const auto plain = efw::SampleImage(3);
  const auto good = efw::Build(plain, kPassword);
  auto withTail = good;
  // The 100 extra bytes make an incomplete fourth chunk, which is not counted.
  withTail.insert(withTail.end(), 100, 0xA5);
  // Keeps the real 8-byte header and zero-pads it to 16 and 263 bytes, both below one chunk.
  std::vector<uint8_t> headerOnly(good.begin(), good.begin() + 8);
  auto short16 = headerOnly;
  short16.resize(16, 0);
  auto short263 = headerOnly;
  short263.resize(263, 0);
  auto exact264 = efw::Build(efw::SampleImage(1), kPassword);
  std::vector<uint8_t> tiny(good.begin(), good.begin() + 15);
  struct Case {
    const char* name;
    CReaderDevice* device;
    const std::vector<uint8_t>* file;
    std::string password;
    int32_t expected;
  } cases[] = {
      {"no device", nullptr, &good, kPassword, -1},
      {"15 bytes, no password check", &device, &tiny, "wrong", 0},
      {"wrong password", &device, &good, "Secret-97", -2},
      {"16 bytes", &device, &short16, kPassword, 0},
      {"263 bytes", &device, &short263, kPassword, 0},
      {"264 bytes", &device, &exact264, kPassword, 1},
      {"three chunks", &device, &good, kPassword, 3},
      {"three chunks and a partial one", &device, &withTail, kPassword, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PrepareFirmware(c.device, Key(c.password), *c.file, 0), c.expected) << c.name;
  }
  // Only the first seven header bytes are compared.
  const auto otherEighth = efw::Build(plain, kPassword, 0x5A);
  EXPECT_EQ(PrepareFirmware(&device, Key(kPassword), otherEighth, 0), 3);
  // A password longer than 16 characters counts with its first 16.
  EXPECT_EQ(Key("0123456789abcdefXYZ"), Key("0123456789abcdef"));
}

TEST_F(Firmware, UploadSendsTheDecryptedImage) {
  // Options 0x03 run the EEPROM variant and 0x02 the program-only one. The payloads the simulator
  // records are checked against the expectation for each flag.
  for (const bool eeprom : {false, true}) {
    SCOPED_TRACE(eeprom ? "EEPROM" : "program only");
    sim::Simulator& s = Start(Bootloader(3));
    ASSERT_TRUE(Open());
    const auto plain = efw::SampleImage(3);
    ASSERT_EQ(Load(efw::Build(plain, kPassword), eeprom ? 0x03 : 0x02), 3);
    // Starts the upload at the first chunk. Each test calls this before its first frame.
    RestartFirmwareUpload();
    EXPECT_EQ(UploadAll(), (std::vector<int>{FrameAccepted, FrameAccepted, UploadComplete}));
    EXPECT_EQ(s.FirmwarePayloads(0x01), efw::ExpectedPayloads(plain, eeprom));
    session.Close(0);
  }
}

TEST_F(Firmware, EveryBootloaderAnswerHasItsResultAndARestartBeginsAgain) {
  struct Case {
    char answer;
    int result;
  } cases[] = {{'E', BootloaderError}, {'F', BootloaderFrameError}, {'X', FirmwareTypeMismatch}, {'Q', UnknownAnswer}};
  const auto plain = efw::SampleImage(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.answer));
    sim::SimConfig config = Bootloader(3);
    // Only the second frame draws the faulty answer, so the first is always accepted.
    config.bootloaderFaults.frame = 2;
    config.bootloaderFaults.answer = c.answer;
    sim::Simulator& s = Start(config);
    ASSERT_TRUE(Open());
    ASSERT_EQ(Load(efw::Build(plain, kPassword)), 3);
    RestartFirmwareUpload();
    EXPECT_EQ(UploadAll(), (std::vector<int>{FrameAccepted, c.result}));
    // After the failure a restart sends the whole image again from the first frame. The recorded
    // payloads must match a clean upload.
    RestartFirmwareUpload();
    EXPECT_EQ(UploadAll(), (std::vector<int>{FrameAccepted, FrameAccepted, UploadComplete}));
    EXPECT_EQ(s.FirmwarePayloads(0x01), efw::ExpectedPayloads(plain, false));
    session.Close(0);
  }
}

TEST_F(Firmware, AFrameIsSentSixTimesBeforeTheReaderCountsAsSilent) {
  const auto file = efw::Build(efw::SampleImage(1), kPassword);
  // With 5 silent attempts the sixth send is answered, so the single chunk completes. With 6, all
  // sends go unanswered and the result is NoFrameAnswer.
  for (const int silent : {5, 6}) {
    sim::SimConfig config = Bootloader(1);
    config.bootloaderFaults.frame = 1;
    config.bootloaderFaults.silentAttempts = silent;
    Start(config);
    ASSERT_TRUE(Open());
    ASSERT_EQ(Load(file), 1);
    RestartFirmwareUpload();
    EXPECT_EQ(UploadFirmwareFrame(session.Device()), silent == 5 ? UploadComplete : NoFrameAnswer) << silent;
    session.Close(0);
  }
}

TEST_F(Firmware, OtherFailures) {
  // A null device is rejected before any exchange.
  EXPECT_EQ(UploadFirmwareFrame(nullptr), NoDevice);

  // A trailing partial chunk: the bootloader wants more after the last whole chunk.
  Start(Bootloader(0));
  ASSERT_TRUE(Open());
  auto file = efw::Build(efw::SampleImage(2), kPassword);
  file.insert(file.end(), 100, 0x11);
  ASSERT_EQ(Load(file), 2);
  RestartFirmwareUpload();
  EXPECT_EQ(UploadAll(), (std::vector<int>{FrameAccepted, FrameAccepted, UnexpectedEndOfData}));
  session.Close(0);

  // The application firmware answers the version query with its own version.
  sim::SimConfig app;
  Start(app);
  ASSERT_TRUE(Open());
  ASSERT_EQ(Load(efw::Build(efw::SampleImage(1), kPassword)), 1);
  RestartFirmwareUpload();
  EXPECT_EQ(UploadFirmwareFrame(session.Device()), NoBootloader);
}

// The update run with a host that opens and closes through the session, as the command line does.
class SessionHost : public FirmwareUpdateHost {
 public:
  // A pin of std::nullopt acts as the user cancelling the PIN question.
  SessionHost(ReaderSession& session, std::optional<std::string> pin) : session_(session), pin_(std::move(pin)) {}
  CReaderDevice* Device() override { return session_.Device(); }
  CReaderPort* Port() override { return session_.Port(); }
  bool AsciiMode() override { return session_.AsciiMode(); }
  // Counts each question so tests can check whether, and how often, a PIN was asked.
  std::optional<std::string> AskPin() override {
    ++pinQuestions;
    return pin_;
  }
  void CloseReader() override { session_.Close(0); }
  // Reopens with the same manual settings as the fixture's Open. The open result is not returned,
  // so tests check session.IsOpen afterwards.
  void OpenReader() override {
    OpenRequest request;
    request.probe = false;
    request.manualBaudRate = 115200;
    request.manualProtocol = 1;
    session_.Open("com1", request);
  }
  // Waits cost no time in tests.
  void Sleep(int) override {}
  // Records each reported frame count. A two-chunk update reports 0, 1, 2.
  void Progress(int frames) override { progress.push_back(frames); }

  int pinQuestions = 0;
  std::vector<int> progress;

 private:
  ReaderSession& session_;
  std::optional<std::string> pin_;
};

// Starting from the application firmware, the PIN is asked exactly once in every case. The reader
// ends in the Gimlet2 family whether the PIN is right, wrong or cancelled.
TEST_F(Firmware, UpdateFromTheApplicationFirmware) {
  const auto plain = efw::SampleImage(2);
  const auto file = efw::Build(plain, kPassword);
  struct Case {
    const char* name;
    std::optional<std::string> pin;
    UpdateOutcome outcome;
    sim::Family familyAfter;
  } cases[] = {
      {"right PIN", "3C5A96E1", UpdateOutcome::Complete, sim::Family::Gimlet2},
      {"wrong PIN", "3C5A96E2", UpdateOutcome::ActivationFailed, sim::Family::Gimlet2},
      {"cancelled", std::nullopt, UpdateOutcome::PinCancelled, sim::Family::Gimlet2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::SimConfig config;
    config.firmwareFrames = 2;
    sim::Simulator& s = Start(config);
    ASSERT_TRUE(Open());
    // Set before the run and checked after it: the run must leave the reopened port in this read
    // mode.
    SetReadMode(session.Port(), ReadPoll);
    ASSERT_EQ(Load(file), 2);
    SessionHost host(session, c.pin);
    const UpdateResult result = RunFirmwareUpdate(host);
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(host.pinQuestions, 1);
    EXPECT_EQ(s.CurrentFamily(0x01), c.familyAfter);
    ASSERT_TRUE(session.IsOpen());
    EXPECT_EQ(GetReadMode(session.Port()), ReadPoll);
    if (c.outcome == UpdateOutcome::Complete) {
      EXPECT_EQ(host.progress, (std::vector<int>{0, 1, 2}));
      EXPECT_EQ(s.FirmwarePayloads(0x01), efw::ExpectedPayloads(plain, false));
    }
    session.Close(0);
  }
}

// Both cases talk ASCII to a firmware without the update. The run must report NotSupported without
// ever asking for a PIN.
TEST_F(Firmware, SupportQuery) {
  // A firmware without the update answers the query in ASCII with one "?" per character: more
  // than the single "?" of a firmware that supports it.
  struct Case {
    sim::Family family;
    bool binary;
    bool firmwareUpdate;
  } cases[] = {{sim::Family::Gimlet2, false, false}, {sim::Family::Sorrel1, false, false}};
  for (const Case& c : cases) {
    sim::SimConfig config;
    config.family = c.family;
    config.firmwareUpdate = c.firmwareUpdate;
    config.linkName = "com1";
    config.binary = c.binary;
    config.baudRate = 115200;
    simulator = std::make_unique<sim::Simulator>(config);
    ASSERT_TRUE(simulator->Start());
    OpenRequest request;
    request.probe = false;
    request.manualBaudRate = 115200;
    // Protocol 1 for a binary simulator, 0 for ASCII.
    request.manualProtocol = c.binary ? 1 : 0;
    ASSERT_EQ(session.Open("com1", request), OpenResult::Opened);
    // The assignment stores the file in the fixture member, so it outlives the call as an upload
    // requires.
    ASSERT_EQ(PrepareFirmware(session.Device(), Key(kPassword), image = efw::Build(efw::SampleImage(1), kPassword), 0),
              1);
    SessionHost host(session, "3C5A96E1");
    EXPECT_EQ(RunFirmwareUpdate(host).outcome, UpdateOutcome::NotSupported) << sim::FamilyWord(c.family);
    EXPECT_EQ(host.pinQuestions, 0);
    session.Close(0);
  }
}

// A reader already in its bootloader is never asked for a PIN. A frame error on the second frame
// gives FrameFailed, and a second run then completes with the same host.
TEST_F(Firmware, AReaderInItsBootloaderIsResetAndUpdatedWithoutAPin) {
  const auto plain = efw::SampleImage(2);
  sim::SimConfig config = Bootloader(2);
  config.bootloaderFaults.frame = 2;
  config.bootloaderFaults.answer = 'F';
  sim::Simulator& s = Start(config);
  ASSERT_TRUE(Open());
  ASSERT_EQ(Load(efw::Build(plain, kPassword)), 2);
  SessionHost host(session, std::nullopt);
  const UpdateResult failed = RunFirmwareUpdate(host);
  EXPECT_EQ(failed.outcome, UpdateOutcome::FrameFailed);
  EXPECT_EQ(MessageFor(failed).text, "Frame error!");
  // Started again after the failure: from the first frame, with the saved key.
  const UpdateResult again = RunFirmwareUpdate(host);
  EXPECT_EQ(again.outcome, UpdateOutcome::Complete);
  EXPECT_EQ(host.pinQuestions, 0);
  EXPECT_EQ(s.FirmwarePayloads(0x01), efw::ExpectedPayloads(plain, false));
}

TEST_F(Firmware, AReaderThatVanishesDoesNotRespondAndTheNextStartBeginsAgain) {
  const auto plain = efw::SampleImage(4);
  sim::Simulator& s = Start(Bootloader(4));
  ASSERT_TRUE(Open());
  ASSERT_EQ(Load(efw::Build(plain, kPassword)), 4);
  RestartFirmwareUpload();
  EXPECT_EQ(UploadFirmwareFrame(session.Device()), FrameAccepted);
  // The simulated device disappears mid-upload, so the next frame goes unanswered.
  s.Vanish();
  EXPECT_EQ(UploadFirmwareFrame(session.Device()), NoFrameAnswer);
  session.Close(0);
  // The image is not loaded again after the reopen. The update still completes from the first
  // frame, so the prepared firmware survives closing the session.
  ASSERT_TRUE(s.Start());
  ASSERT_TRUE(Open());
  SessionHost host(session, std::nullopt);
  EXPECT_EQ(RunFirmwareUpdate(host).outcome, UpdateOutcome::Complete);
  EXPECT_EQ(s.FirmwarePayloads(0x01), efw::ExpectedPayloads(plain, false));
}

// Codes 0 to 8 each have their own text, and any other code, such as 42, gets "Unknown Error!".
// The title is the same for all of them.
TEST(FirmwareMessages, EveryResultHasItsText) {
  const std::pair<int, const char*> cases[] = {
      {0, "Upload complete!"},
      {1, "Unexpected end of data!"},
      {2, "Error during update process!\n\rRetry update process."},
      {3, "Frame error!"},
      {4, "Firmware type does not match with modul type!"},
      {5, "Reader does not respond!"},
      {6, "Currently no bootloader active!"},
      {7, "Invalid reader handle!"},
      {8, "Unknown Error!"},
      {42, "Unknown Error!"},
  };
  for (const auto& [result, text] : cases) {
    EXPECT_EQ(FrameResultMessage(result).text, text);
    EXPECT_EQ(FrameResultMessage(result).title, "Firmware update");
    // Only result 0, upload complete, is not an error.
    EXPECT_EQ(FrameResultMessage(result).error, result != 0);
  }
}

}  // namespace
