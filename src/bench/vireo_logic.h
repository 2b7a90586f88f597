#pragma once
// What the bench form computes, without Qt: answer decoders, input validation with the form's
// messages, the line settings text and the Seriale.cfg file.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vireo {

// --- decoders -------------------------------------------------------------------------------

// Inventory answer data: count in characters 2-3 (hex), then 16-character codes from character
// 4, each shown with its byte pairs reversed. Nothing for a text shorter than 16 characters.
std::optional<std::vector<std::string>> AnalizzaCodici(std::string_view codici);

// Multiple-read answer data: n in characters 4-5 (hex), then 10-character blocks from character
// 6; the first 8 characters of blocks 0..n. Nothing for a text shorter than 8 characters.
// Blocks the text does not hold are not listed.
std::optional<std::vector<std::string>> AnalizzaBlocchi(std::string_view risposta);

// Single-read whole answer: characters 7 to 14 when the answer is longer than 15 characters.
std::optional<std::string> SingleBlockText(std::string_view risposta);

// "Get Stati": characters 4 to length - 2 of an answer longer than 5 characters.
std::optional<std::string> StatiText(std::string_view risposta);

// An answer shown on one line: printable characters as they are, others as <XX>.
std::string EscapedAnswer(std::string_view answer);

// --- validation -----------------------------------------------------------------------------

inline constexpr std::string_view kMsgFirstBlock = "Il valore di First Block non \xC3\xA8 valido";
inline constexpr std::string_view kMsgNBlock = "Il valore di N Block non \xC3\xA8 valido";
inline constexpr std::string_view kMsgBlock = "Il valore di Block non \xC3\xA8 valido";
inline constexpr std::string_view kMsgCode = "Il valore di Code non \xC3\xA8 valido";
inline constexpr std::string_view kMsgListCount =
    "Il numero di stringhe blocchi \xC3\xA8 minore del valore del campo Num Blocchi";
inline constexpr std::string_view kMsgBlockString = "Il valore del campo Block String non \xC3\xA8 corretto";
inline constexpr std::string_view kMsgCodeWrite = "Il valore del campo Code non \xC3\xA8 corretto";
inline constexpr std::string_view kMsgValore = "Il valore inserito non \xC3\xA8 valido";
inline constexpr std::string_view kMsgPortInUse = "Seriale gi\xC3\xA0 utilizzata";
inline constexpr std::string_view kMsgPortMissing = "Seriale inesistente";
// Messages above are UTF-8.

// Numeric value of a field holding digits only (blanks around allowed) within lo..hi.
std::optional<unsigned> FieldNumber(std::string_view text, unsigned lo, unsigned hi);
// True for a text of exactly `length` hex digits (either case).
bool IsHexOfLength(std::string_view text, size_t length);

enum class Addressing { NoAddress = 0, Addressed = 1, Selected = 2 };

struct BlockRequest {
  unsigned first = 0;
  unsigned num = 0;
  std::string data;  // block data (writes)
  std::string code;  // tag identifier as listed (Addressed)
};

// Each returns the request, or the message to show.
struct Checked {
  std::optional<BlockRequest> request;
  std::string message;
};
Checked CheckReadMultiple(std::string_view first, std::string_view num, Addressing mode, std::string_view code);
Checked CheckReadSingle(std::string_view block, Addressing mode, std::string_view code);
// `entries` is the block string list; `blockString` the "Block String" field.
Checked CheckWriteMultiple(std::string_view first, std::string_view num, const std::vector<std::string>& entries,
                           std::string_view blockString, Addressing mode, std::string_view code);
Checked CheckWriteSingle(std::string_view block, std::string_view blockString, Addressing mode, std::string_view code);
// St1 0..3 and St2 0..15; the message otherwise.
std::optional<std::pair<unsigned, unsigned>> CheckStati(std::string_view st1, std::string_view st2);

// --- line settings and the settings file ----------------------------------------------------

inline constexpr const char* kBaudRates[] = {"1200", "2400", "4800", "9600", "19200", "38400"};
// "Set Address" baud list: index 0 is "2400" .. index 4 "38400".
inline constexpr const char* kNewBaudRates[] = {"2400", "4800", "9600", "19200", "38400"};

struct LineSettings {
  int baud = 9600;
  char parity = 'N';
  int dataBits = 8;
  int stopBits = 1;
};
// "9600,N,8,1"; nothing for a malformed text.
std::optional<LineSettings> ParseCommSettings(std::string_view text);

struct SerialeCfg {
  int port = 1;
  std::string velocita = "9600";
  int terminale = 0;
};
// Reads the first two lines (port, baud-rate text); a value that is missing, not a number, a
// port outside 1..100 or a rate not in the list keeps its default.
SerialeCfg ParseSerialeCfg(std::string_view content);
std::string FormatSerialeCfg(const SerialeCfg& cfg);
// ${XDG_CONFIG_HOME:-~/.config}/vireo/Seriale.cfg
std::string SerialeCfgPath();
// The file to read: the configuration folder's, else `programDir`/Seriale.cfg when only that
// one exists; empty when neither exists.
std::string SerialeCfgToRead(const std::string& programDir);
SerialeCfg LoadSerialeCfg(const std::string& programDir);
bool SaveSerialeCfg(const SerialeCfg& cfg, std::string* error = nullptr);

}  // namespace vireo
