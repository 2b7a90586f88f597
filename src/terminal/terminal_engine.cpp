/*
 * Runs the terminal against the reader held by the session. SendData turns a typed line or a
 * quoted macro name into pendingCommand_ and pendingData_, then either sends it at once or leaves
 * it pending. Tick, called repeatedly, polls and logs answers while idle; while a loop or macro is
 * active, it sends the pending line and lets StepMacro load the next. StopRunning clears the
 * pending line and macro position together, which ends IsActive; resets go through resetReader_,
 * after which ResetKeepingMacro restores that state.
 */
#include "terminal/terminal_engine.h"

#include <algorithm>
#include <chrono>

#include "app/reader_session.h"
#include "common/reader_buffer.h"
#include "link/reader_link.h"
#include "terminal/terminal_line_parser.h"
#include "terminal/terminal_vocabulary.h"

TerminalEngine::TerminalEngine(ReaderSession& session, std::function<void()> resetReader)
    : session_(session), resetReader_(std::move(resetReader)) {
  session_.SetTraceRecorder(&recorder);
}

TerminalEngine::~TerminalEngine() { session_.SetTraceRecorder(nullptr); }

CReaderDevice* TerminalEngine::Device() const { return session_.IsOpen() ? session_.Device() : nullptr; }

bool TerminalEngine::Ascii() const { return !session_.IsOpen() || session_.AsciiMode(); }

bool TerminalEngine::IsActive() const {
  // Active needs both a reason to repeat (Loop checked or a macro playing) and a line to send; a
  // plain single send clears its pending line, so it never makes the engine active.
  return (options.loop || macroIndex_ >= 0) && (!pendingCommand_.empty() || !pendingData_.empty());
}

bool TerminalEngine::IsResetLine(const std::string& command, const std::string& data) const {
  return ::IsResetLine(command, data, Ascii());
}

bool TerminalEngine::IsEmptyLine(const std::string& command, const std::string& data) const {
  return ::IsEmptyLine(command, data, Ascii());
}

void TerminalEngine::AddToHistory(std::string_view text) {
  // Moves the text to the front, dropping an earlier copy: history [b, a] with a added becomes [a,
  // b]; historyRevision_ counts each change.
  history_.erase(std::remove(history_.begin(), history_.end(), text), history_.end());
  history_.insert(history_.begin(), std::string(text));
  ++historyRevision_;
}

void TerminalEngine::StopRunning() {
  pendingCommand_.clear();
  pendingData_.clear();
  macroLines_.clear();
  macroIndex_ = -1;
  showsStop_ = false;
}

void TerminalEngine::EndMacro() { StopRunning(); }

void TerminalEngine::LoopUnchecked() {
  options.loop = false;
  StopRunning();
}

void TerminalEngine::ParseIntoPending(const std::string& line) {
  // The remark, if any, goes to the log separately; the command and data replace whatever was
  // pending.
  const ParsedTerminalLine parsed = ParseTerminalLine(line, Device(), Ascii(), options.hideRemarks);
  if (parsed.hasRemark) log.SetPendingRemark(parsed.remark);
  pendingCommand_ = parsed.command;
  pendingData_ = parsed.data;
}

void TerminalEngine::ResetKeepingMacro() {
  // The reset reopens the reader, and reopening rebuilds the command list, which stops
  // everything; a macro that resets on the way must carry on afterwards.
  const RunState saved{pendingCommand_, pendingData_, macroLines_, macroIndex_, showsStop_};
  if (resetReader_) resetReader_();
  if (!session_.IsOpen()) {  // the reader did not come back: nothing left to play on
    StopRunning();
    return;
  }
  // Restored after the reset so the next Tick sends the line that was pending and the macro
  // carries on from the same index.
  pendingCommand_ = saved.pendingCommand;
  pendingData_ = saved.pendingData;
  macroLines_ = saved.macroLines;
  macroIndex_ = saved.macroIndex;
  showsStop_ = saved.showsStop;
}

void TerminalEngine::StepMacro() {
  // Each line is visited at most once per step, so a macro made only of resets (or of remarks)
  // cannot spin here forever with Loop checked.
  size_t passed = 0;
  while (macroIndex_ >= 0) {
    ++macroIndex_;
    if (static_cast<size_t>(macroIndex_) >= macroLines_.size()) {
      if (!options.loop) {
        EndMacro();
        return;
      }
      macroIndex_ = 0;
    }
    ParseIntoPending(macroLines_[static_cast<size_t>(macroIndex_)]);
    const bool reset = IsResetLine(pendingCommand_, pendingData_);
    // A line that is only a remark has nothing to send: its remark waits for the next answer
    // and the macro moves on (left pending, the poll would never send it and the macro would
    // hang with its caption on "Stop").
    if (!reset && !IsEmptyLine(pendingCommand_, pendingData_)) return;
    if (++passed > macroLines_.size()) {
      EndMacro();
      return;
    }
    // A reset line is carried out here and the loop moves on, so resets never wait for Tick.
    if (reset) ResetKeepingMacro();
  }
}

void TerminalEngine::SendData(std::string_view fieldText) {
  if (!session_.IsOpen()) return;
  if (IsActive()) {
    StopRunning();
    return;
  }
  if (fieldText.empty()) return;
  const std::string text(fieldText);
  AddToHistory(text);

  std::string line = text;
  bool macroStarted = false;
  if (NamesMacro(text)) {
    const auto it = macros.find(MacroNameOf(text));
    if (it == macros.end() || it->second.empty()) return;
    macroLines_ = it->second;
    macroIndex_ = 0;
    line = macroLines_.front();
    macroStarted = true;
  } else {
    macroLines_.clear();
    macroIndex_ = -1;
  }

  ParseIntoPending(line);
  SetBroadcast(Device(), options.broadcast);

  if (IsResetLine(pendingCommand_, pendingData_)) {
    if (!macroStarted) {
      pendingCommand_.clear();
      pendingData_.clear();
      ResetReader();
      return;
    }
    // A macro that begins with a reset resets and then plays its remaining lines.
    showsStop_ = true;
    ResetKeepingMacro();
    StepMacro();
    return;
  }
  if (macroStarted && IsEmptyLine(pendingCommand_, pendingData_)) {
    // A macro that begins with a remark line plays from its first line that sends something.
    showsStop_ = true;
    StepMacro();
    return;
  }
  if (options.loop && IsEmptyLine(pendingCommand_, pendingData_)) return;  // nothing to repeat
  // With Loop checked the pending line stays and macroIndex_ is -1, so Tick sends the same line
  // each time until stopped; a macro's first line is likewise left for Tick, which then steps.
  if (options.loop || macroStarted) {
    showsStop_ = true;
    return;
  }
  // Taken out of pending so a single send leaves the engine inactive.
  const std::string command = std::move(pendingCommand_);
  const std::string data = std::move(pendingData_);
  pendingCommand_.clear();
  pendingData_.clear();
  if (options.logTiming) {
    TimedExchange(command, data);
  } else {
    SendCommand(Device(), data, command);
  }
}

void TerminalEngine::QuickCommand(std::string_view name) {
  if (!session_.IsOpen()) return;
  // ASCII mode sends no data; binary mode sends what MakeCounted makes of no bytes.
  const std::string data = Ascii() ? std::string() : MakeCounted(std::string_view());
  if (options.logTiming) {
    TimedExchange(std::string(name), data);
  } else {
    SendCommand(Device(), data, name);
  }
}

void TerminalEngine::HighspeedSelect() {
  if (!session_.IsOpen()) return;
  static constexpr uint8_t kRateCodes[4] = {0x00, 0x02, 0x04, 0x08};
  // An out-of-range option is clamped, so 5 picks the fourth code. ASCII mode sends the code as
  // two upper-case hex digits (0x08 as "08"), binary mode as the byte 0x01 followed by the code.
  const int index = std::clamp(options.highSpeedSelect, 0, 3);
  const uint8_t code = kRateCodes[index];
  std::string data;
  if (Ascii()) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    data = {kHex[code >> 4], kHex[code & 15]};
  } else {
    data = {'\x01', static_cast<char>(code)};
  }
  if (options.logTiming) {
    TimedExchange("highspeed select", data);
  } else {
    SendCommand(Device(), data, "highspeed select");
  }
}

void TerminalEngine::ResetReader() {
  if (resetReader_) resetReader_();
}

void TerminalEngine::DebugOutputChanged(bool on) {
  options.debugOutput = on;
  // Trace is switched only on an open reader; RefreshCommandList reapplies the option when a
  // reader comes back.
  if (session_.IsOpen()) EnableTrace(Device(), on);
}

void TerminalEngine::LogTimingChanged(bool on) {
  options.logTiming = on;
  if (on) log.LogAnswer(kLogTimingNote, false, ColourBlue);
}

void TerminalEngine::TimeStampsChanged(bool on) {
  options.timeStamps = on;
  log.SetTimeStamps(on);
}

void TerminalEngine::ClearView() {
  log.ClearLog();
  recorder.Clear();
}

void TerminalEngine::ShowArrival() {
  CReaderDevice* device = Device();
  lastAddress_ = TakeLastStationId(device);
  // The Addressed icon needs an address mode above 1 and an odd last station id: mode 2 with id 5
  // gives Addressed, id 4 gives Data.
  led_ = (GetAddressMode(device) > 1 && (lastAddress_ & 1)) ? LedIcon::Addressed : LedIcon::Data;
}

void TerminalEngine::LogReceived(std::string_view answer) {
  log.LogAnswer(answer, !Ascii(), ColourBlack, GetAddressMode(Device()), lastAddress_);
}

void TerminalEngine::LogAnswer(std::string_view text, bool binary, int colour) {
  log.LogAnswer(text, binary, colour, binary ? GetAddressMode(Device()) : 0, lastAddress_);
}

void TerminalEngine::TimedExchange(const std::string& command, const std::string& data) {
  CReaderDevice* device = Device();
  EnableTiming(device);
  std::string answer;
  ExecuteCommand(data, command, device, answer);
  ShowArrival();
  LogReceived(answer);
  const double ms = GetResponseTime(device);
  // A response time of exactly zero is taken to mean no answer arrived.
  if (ms == 0.0) {
    log.LogAnswer(kNoAnswerText, false, ColourRed);
  } else {
    log.LogAnswer(FormatResponseTime(ms), false, ColourBlue);
  }
}

void TerminalEngine::FetchTrace() {
  if (!options.debugOutput || !session_.IsOpen()) return;
  const std::string trace = TakeTrace(Device());
  if (!trace.empty()) log.LogAnswer(trace, false, ColourGrey);
}

bool TerminalEngine::ReaderOpen() const { return session_.IsOpen(); }

int TerminalEngine::PortDescriptor() const {
  const CReaderPort* port = session_.IsOpen() ? session_.Port() : nullptr;
  return port != nullptr ? port->handle.Descriptor() : -1;
}

bool TerminalEngine::Quiet() const {
  // True only when nothing runs, the LED is idle, the last poll was empty, and the port is open
  // with nothing buffered and no trace waiting.
  if (!session_.IsOpen() || IsActive() || led_ != LedIcon::Idle || !lastPollEmpty_) return false;
  const CReaderPort* port = session_.Port();
  return port != nullptr && port->handle.IsOpen() && !port->deviceGone && port->handle.Buffered() == 0 &&
         port->trace.empty();
}

void TerminalEngine::Tick() {
  if (session_.IsOpen() && !session_.DeviceGone()) {
    if (!IsActive()) {
      // Take what is waiting, but give the window its turn again soon: while data streams in,
      // every receive call waits for the next bytes.
      const auto start = std::chrono::steady_clock::now();
      std::string answer;
      lastPollEmpty_ = false;
      // Bounded by both a count and kPollBudget; the loop stops at the first empty answer, which
      // also records lastPollEmpty_ for Quiet.
      for (int i = 0; i < kMaxAnswersPerTick && std::chrono::steady_clock::now() - start < kPollBudget; ++i) {
        answer.clear();
        ReceiveAnswer(Device(), answer);
        lastPollEmpty_ = answer.empty();
        if (answer.empty() || !session_.IsOpen()) break;
        ShowArrival();
        ledCounter_ = 0;
        LogReceived(answer);
      }
    } else {
      lastPollEmpty_ = false;
      if (options.logTiming) {
        // While active, each Tick sends the pending line again; only StepMacro replaces it.
        TimedExchange(pendingCommand_, pendingData_);
      } else {
        std::string answer;
        ExecuteCommand(pendingData_, pendingCommand_, Device(), answer);
        if (answer.empty()) log.LogAnswer(kNoAnswerText, false, ColourRed);
        ShowArrival();
        LogReceived(answer);
        ledCounter_ = 0;
      }
      if (macroIndex_ >= 0 && !session_.DeviceGone()) StepMacro();
    }
    FetchTrace();
  }
  // Told once: the shell closes the reader when it hears of it.
  if (!session_.DeviceGone()) {
    // Clearing the flag once the device is back lets a later loss be reported again.
    goneReported_ = false;
  } else if (!goneReported_) {
    StopRunning();
    log.LogAnswer(kReaderDisconnectedText, false, ColourRed);
    goneReported_ = true;
    readerGone_ = true;
  }
  // Each send or arrival resets ledCounter_, so the LED returns to Idle about kLedHoldTicks ticks
  // after the last one.
  if (ledCounter_ < kLedHoldTicks) {
    ++ledCounter_;
  } else {
    led_ = LedIcon::Idle;
    ledCounter_ = 0;
  }
}

CommandListState TerminalEngine::RefreshCommandList() {
  CommandListState state;
  // Macros come first, each name wrapped in double quotes as SendData expects, then the vocabulary
  // words the reader supports.
  for (const auto& entry : macros) state.entries.push_back('"' + entry.first + '"');
  StopRunning();
  CReaderDevice* device = Device();
  if (device) {
    for (std::string_view keyword : kTerminalVocabulary) {
      if (!IsCommandSupported(keyword, device)) continue;
      state.entries.emplace_back(keyword);
      if (keyword == "antenna on") state.antennaOn = true;
      else if (keyword == "antenna off") state.antennaOff = true;
      else if (keyword == "continuous read") state.continuousRead = true;
      else if (keyword == "highspeed select") state.highspeedSelect = true;
      else if (keyword == "reset") state.reset = true;
      else if (keyword == "select") state.select = true;
    }
    state.sendData = true;
    // A reopened reader starts with its trace off; keep it in step with the check box.
    if (options.debugOutput) EnableTrace(device, true);
  } else {
    // Without a reader the trace and timing options are switched off.
    options.debugOutput = false;
    options.logTiming = false;
  }
  return state;
}
