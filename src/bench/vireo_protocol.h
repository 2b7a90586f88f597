#pragma once
// The bench reader's framed text protocol, without I/O: command frames, the check character,
// the answer receiver, the answer check and the command texts of every reader command.
// Texts are byte strings: each char stands for one byte (codes 0..255).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vireo {

inline constexpr char STX = '\x02';
inline constexpr char ETX = '\x03';
inline constexpr char EOT = '\x04';
inline constexpr char ENQ = '\x05';
inline constexpr char ACK = '\x06';
inline constexpr char NAK = '\x15';

// Result codes of an exchange and of every command function.
inline constexpr int kEsitoOk = 0;       // an answer arrived and passed its check
inline constexpr int kEsitoTimeout = 1;  // no (complete) answer in time
inline constexpr int kEsitoBadCheck = 2; // an answer arrived but failed its check

inline constexpr int kAnswerTimeoutMs = 5000;

// Last two characters of "00" + the upper-case hex / decimal form of n.
std::string Hex2(unsigned n);
std::string Dec2(unsigned n);

// The character pairs of word in reverse order; an odd last character is a pair of one.
std::string GiraWord(std::string_view word);

// One character: the XOR of all character codes of text.
std::string BCC(std::string_view text);

// The text sent for a command: type "P" (or anything but "S") and "S" frames, "DD" alone.
std::string Philips(int address, char type, std::string_view command, bool appendCheck);

// One character: ACK or NAK. Three or more: the XOR of all but the last equals the last.
bool ControllaRisposta(std::string_view answer);

// Answer data of a framed answer: characters 4 to length - 2 (without STX, the two leading
// characters, ETX and the check), only for answers longer than five characters.
std::optional<std::string> AnswerData(std::string_view answer);

// The receiving of one answer (AttendiRisposta) as a state machine: bytes go in one at a time;
// the caller owns the clock and calls TimedOut() when the current limit has passed.
class AnswerReceiver {
 public:
  enum class Step {
    Waiting,       // keep reading, same time limit
    RestartTimer,  // ETX arrived: the limit starts again for the check character
    Done,          // result() and answer() are final
  };
  void Reset();
  Step Feed(char byte);
  void TimedOut();  // ends with result 1 unless already done
  bool done() const { return state_ == State::Done; }
  // True while nothing but ignorable characters has arrived.
  bool idle() const { return state_ == State::WaitStart; }
  int result() const { return result_; }
  const std::string& answer() const { return answer_; }

 private:
  enum class State { WaitStart, InFrame, WaitCheck, Done };
  void Finish();
  State state_ = State::WaitStart;
  int result_ = kEsitoTimeout;
  std::string answer_;
};

// Command texts (code + parameters) of the reader commands. Parameters are formatted with
// Hex2/Dec2, which keep only two digits: callers validate ranges first.
namespace cmd {
std::string ContinuosReadMode();
std::string InventoryUnoStop(unsigned blocco);
std::string SetSeriale(unsigned add, unsigned baud);
std::string InventoryCollision();
std::string InventoryNOCollision();
std::string InventoryContinuoScaricoFinale(unsigned slot);
std::string StopInventoryContinuoScaricoAzzera();
std::string InventoryContinuoScarico();
std::string StopInventoryContinuoAzzera();
std::string StopInventoryContinuo();
std::string InventoryContinuo(unsigned blocco);
std::string ReadBlockNoAddress(unsigned first, unsigned n);
std::string ReadSigleBlockNoAddress(unsigned first);
std::string ReadBlockAddress(unsigned first, unsigned n, std::string_view code);
std::string ReadBSinglelockAddress(unsigned first, std::string_view code);
std::string ReadBlockSelected(unsigned first, unsigned n);
std::string ReadSingleBlockSelected(unsigned first);
std::string LetturaTimer();
std::string WriteNoAddress(unsigned first, unsigned n, std::string_view blCode);
std::string SetStati(unsigned st1, unsigned st2);
std::string WriteAddress(unsigned first, unsigned n, std::string_view blCode, std::string_view code);
std::string WriteSelected(unsigned first, unsigned n, std::string_view blCode);
std::string WriteSingleNoAddress(unsigned first, std::string_view blCode);
std::string WriteSingleAddress(unsigned first, std::string_view blCode, std::string_view code);
std::string WriteSingleSelected(unsigned first, std::string_view blCode);
std::string ReadState();
std::string Reset();
inline constexpr std::string_view kExitContinuousRead = "DD";
}  // namespace cmd

}  // namespace vireo
