#pragma once
// What the terminal window does, without the window: Send Data and its states (idle, looping,
// playing a macro), the quick commands, the polling tick, the command list, history and the log.
// The window holds the controls and calls in here; everything runs on the caller's thread.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "link/trace_recorder.h"
#include "terminal/macro_file.h"
#include "terminal/terminal_log.h"
#include "terminal/terminal_settings.h"

class ReaderSession;
class CReaderDevice;

enum class LedIcon {
  Idle,       // dark green
  Data,       // bright green: something arrived
  Addressed,  // red: arrived in address mode with bit 0 of the address byte set
};

struct CommandListState {
  std::vector<std::string> entries;  // macros as "\"name\"", then the supported keywords
  bool antennaOn = false;
  bool antennaOff = false;
  bool continuousRead = false;  // Cont. Read and Stop C. Read
  bool highspeedSelect = false;
  bool reset = false;
  bool select = false;
  bool sendData = false;
};

class TerminalEngine {
 public:
  // resetReader closes and reopens the reader through the shell (which calls RefreshCommandList).
  // The engine's recorder is attached to the session for the engine's life: every reader opened
  // meanwhile has its exchange recorded, from the probe on.
  TerminalEngine(ReaderSession& session, std::function<void()> resetReader);
  ~TerminalEngine();
  TerminalEngine(const TerminalEngine&) = delete;
  TerminalEngine& operator=(const TerminalEngine&) = delete;

  TerminalOptions options;  // the check boxes; the window keeps them in step
  MacroTable macros;
  TerminalLog log;
  TraceRecorder recorder;  // "Save Trace..." writes its dump

  // Send Data with the command field's text.
  void SendData(std::string_view fieldText);
  // A quick-command button: the fixed command with empty data.
  void QuickCommand(std::string_view name);
  // Highspeed Select's Select button, with the rate of options.highSpeedSelect.
  void HighspeedSelect();
  void ResetReader();
  // The Loop check box was unchecked: a running loop or macro stops at once.
  void LoopUnchecked();
  void DebugOutputChanged(bool on);
  void LogTimingChanged(bool on);
  void TimeStampsChanged(bool on);
  // Clear View: the log and the recorded exchange start afresh together.
  void ClearView();

  // One polling tick. When the reader's device has vanished it logs "Reader disconnected." (once)
  // and stops any loop or macro; TakeReaderGone() then tells the window to close the reader.
  void Tick();
  bool ReaderOpen() const;
  // Nothing for the next tick to do until the reader sends something: a reader is open, no loop
  // or macro runs, the LED is back to idle, the last poll found nothing, no received byte waits
  // unparsed and no trace waits to be logged.
  bool Quiet() const;
  // The open port's descriptor, -1 when none.
  int PortDescriptor() const;
  bool TakeReaderGone() {
    const bool gone = readerGone_;
    readerGone_ = false;
    return gone;
  }

  // After every open or close (and at set-up): rebuilds the list and stops any loop or macro.
  CommandListState RefreshCommandList();

  // An answer entry written from outside the terminal (pages).
  void LogAnswer(std::string_view text, bool binary, int colour);

  const std::vector<std::string>& History() const { return history_; }
  // Changes whenever the history does, so the window redraws its list only then.
  uint64_t HistoryRevision() const { return historyRevision_; }
  void ClearHistory() {
    history_.clear();
    ++historyRevision_;
  }
  void AddToHistory(std::string_view text);

  bool ShowsStop() const { return showsStop_; }  // Send Data's caption is "Stop"
  bool IsActive() const;                         // the next tick sends
  int MacroIndex() const { return macroIndex_; }
  const std::string& PendingCommand() const { return pendingCommand_; }
  const std::string& PendingData() const { return pendingData_; }
  LedIcon Led() const { return led_; }
  uint8_t LastAddressByte() const { return lastAddress_; }

  // An idle tick keeps taking answers (at most this many, for at most this long), so a fast
  // stream (continuous read at a high line rate) never builds a backlog in the port.
  static constexpr int kMaxAnswersPerTick = 256;
  static constexpr std::chrono::milliseconds kPollBudget{25};
  static constexpr int kLedHoldTicks = 3;

 private:
  struct RunState {
    std::string pendingCommand, pendingData;
    std::vector<std::string> macroLines;
    int macroIndex = -1;
    bool showsStop = false;
  };

  CReaderDevice* Device() const;
  bool Ascii() const;
  bool IsResetLine(const std::string& command, const std::string& data) const;
  // Nothing to send: no command and no data (a line that is only a remark).
  bool IsEmptyLine(const std::string& command, const std::string& data) const;
  void StopRunning();
  void EndMacro();
  // Parses a line into the pending command and data (and the pending remark).
  void ParseIntoPending(const std::string& line);
  // Moves the macro to its next line to send, resetting the reader for reset lines on the way.
  void StepMacro();
  // Resets through the shell while keeping a playing macro playing.
  void ResetKeepingMacro();
  void TimedExchange(const std::string& command, const std::string& data);
  void ShowArrival();
  void LogReceived(std::string_view answer);
  void FetchTrace();

  ReaderSession& session_;
  std::function<void()> resetReader_;
  std::string pendingCommand_, pendingData_;
  std::vector<std::string> macroLines_;
  int macroIndex_ = -1;
  bool showsStop_ = false;
  std::vector<std::string> history_;
  uint64_t historyRevision_ = 0;
  uint8_t lastAddress_ = 0xFF;
  LedIcon led_ = LedIcon::Idle;
  int ledCounter_ = 0;
  bool lastPollEmpty_ = false;
  bool readerGone_ = false;    // not yet taken by the window
  bool goneReported_ = false;  // logged for the reader open now
};
