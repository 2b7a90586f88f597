/*
 * Builds ISO/IEC 15693 frames for a logging card, sends them through the reader's "transfer data"
 * command, and turns the answers into Celsius readings with times. KswCard keeps the reader given
 * to SetReader and the window fields low_, high_, period_ and peak_. StartLogging reads the card's
 * calibration, converts the window to raw values and writes it, followed by the start time.
 * ReadLogged reads the status, calibration and start time, then fetches each value by its index.
 * The free functions parse, build frames, convert units and format text, and need no reader.
 */
#include "tools/ksw_card.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "common/hex_text.h"
#include "common/reader_buffer.h"
#include "link/identification.h"
#include "link/reader_link.h"

namespace {

// One row per request: the flags byte for FamilyQuern, the flags for other families on ASCII and
// on binary readers, the card command byte, and whether a block address follows.
struct RequestRow {
  KswRequest request;
  uint8_t flagsFamily3;
  uint8_t flagsAscii;   // other families, ASCII reader
  uint8_t flagsBinary;  // other families, binary reader
  uint8_t command;
  bool hasBlock;        // a block address follows the command code
};

// ISO/IEC 15693 requests with request flags 13h. Only the start-time write of the other families
// differs between ASCII (0Ah) and binary (0Fh) readers.
constexpr RequestRow kRequests[] = {
    {KswRequest::StopLogging, 0x01, 0x0F, 0x0F, 0xA0, false},
    {KswRequest::StartLogging, 0x01, 0x0F, 0x0F, 0xA1, false},
    {KswRequest::ReadLoggerStatus, 0x0B, 0x0F, 0x0F, 0xA2, false},
    {KswRequest::GetSystemInformation, 0x0F, 0x0F, 0x0F, 0x2B, false},
    {KswRequest::ReadCalibration, 0x05, 0x0F, 0x0F, 0x20, true},
    {KswRequest::ReadStartTime, 0x05, 0x0F, 0x0F, 0x20, true},
    {KswRequest::WriteStartTime, 0x01, 0x0A, 0x0F, 0x21, true},
    {KswRequest::ReadValue, 0x05, 0x0F, 0x0F, 0x20, true},
};

// Sent as the first card byte of every frame, ahead of the command.
constexpr uint8_t kRequestFlags = 0x13;
constexpr uint8_t kCalibrationBlock = 0x43;
constexpr uint8_t kStartTimeBlock = 0x48;
// The largest value a 16-bit frame field holds; the raw window values and the period must not
// exceed it.
constexpr int kRawLimit = 0xFFFF;

// Searches the table in order; a request with no row falls back to the first row.
const RequestRow& Row(KswRequest request) {
  for (const RequestRow& row : kRequests) {
    if (row.request == request) return row;
  }
  return kRequests[0];
}

// Puts the low byte first, so 0x1234 appends 34h and then 12h.
void Put16(std::vector<uint8_t>& bytes, uint16_t value) {
  bytes.push_back(static_cast<uint8_t>(value & 0xFF));
  bytes.push_back(static_cast<uint8_t>(value >> 8));
}

// Reads a little-endian 16-bit value from lowIndex and lowIndex+1, so the caller must make sure
// both exist; bytes 34h, 12h give 0x1234.
int Word(const std::vector<uint8_t>& b, size_t lowIndex) { return b[lowIndex + 1] * 256 + b[lowIndex]; }

// An answer whose data is a single 'N' or 'n' means no card; a binary answer is unwrapped with
// CountedData first.
bool IsNoCard(std::string_view answer, bool ascii) {
  const std::string_view data = ascii ? answer : CountedData(answer);
  return data.size() == 1 && std::toupper(static_cast<unsigned char>(data[0])) == 'N';
}

// Formats a Unix time as local time. The result is empty when the time cannot be converted, or
// when the text does not fit 64 bytes, because strftime then returns 0.
std::string FormatTime(const char* format, int64_t time) {
  const auto t = static_cast<std::time_t>(time);
  std::tm local{};
  if (::localtime_r(&t, &local) == nullptr) return {};
  char text[64];
  const size_t n = std::strftime(text, sizeof text, format, &local);
  return std::string(text, n);
}

// A decimal number with optional blanks around it and an optional sign.
bool ParseDecimal(std::string_view text, double& value) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  // from_chars accepts neither blanks nor a leading '+', hence the trimming above. The whole text
  // must be consumed and the value must be finite, so "2.5x" and "1e999" fail.
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && ptr == text.data() + text.size() && std::isfinite(value);
}

}  // namespace

// Checks the period first, then the two temperatures, then their order, and reports only the first
// failure. The window is written only when all checks pass. Example: low "2", high " +8 " and
// seconds "60" give 2, 8 and 60, while seconds "1.5" or "0" fail as a bad period.
bool ParseKswWindow(std::string_view low, std::string_view high, std::string_view seconds, KswWindow& window,
                    std::string& error) {
  double lowValue = 0, highValue = 0, secondsValue = 0;
  if (!ParseDecimal(seconds, secondsValue) || secondsValue != std::floor(secondsValue) || secondsValue < 1 ||
      secondsValue > 65536) {
    error = kKswBadPeriod;
    return false;
  }
  if (!ParseDecimal(low, lowValue) || !ParseDecimal(high, highValue) || std::fabs(lowValue) > 1e6 ||
      std::fabs(highValue) > 1e6) {
    error = kKswNotNumbers;
    return false;
  }
  // Equal bounds are accepted.
  if (highValue < lowValue) {
    error = kKswHighBelowLow;
    return false;
  }
  window.low = static_cast<float>(lowValue);
  window.high = static_cast<float>(highValue);
  window.seconds = static_cast<int>(secondsValue);
  return true;
}

// The card bytes are the flags byte, the command and the request's operands. The frame puts their
// length and the reader flags in front of them, then goes out as hex text to an ASCII reader or is
// wrapped by MakeCounted for a binary one. Example: StopLogging, a family other than FamilyQuern,
// ASCII reader: card {13h, A0h} becomes bytes {02h, 0Fh, 13h, A0h} and the text "020F13A0".
std::string KswRequestParameters(KswRequest request, int family, bool ascii, const KswStartParameters& start,
                                 uint8_t block, uint32_t time) {
  const RequestRow& row = Row(request);
  std::vector<uint8_t> card{kRequestFlags, row.command};
  switch (request) {
    // The peak flag and a zero byte come first, then the period, low and high raw values, each 16
    // bits with the low byte first.
    case KswRequest::StartLogging:
      card.push_back(start.peak ? 0x01 : 0x00);
      card.push_back(0x00);
      Put16(card, start.period);
      Put16(card, start.lowRaw);
      Put16(card, start.highRaw);
      break;
    case KswRequest::ReadCalibration: card.push_back(kCalibrationBlock); break;
    case KswRequest::ReadStartTime: card.push_back(kStartTimeBlock); break;
    case KswRequest::WriteStartTime:
      card.push_back(kStartTimeBlock);
      // The time goes out most significant byte first, the same order ReadLogged reads it back in.
      for (int shift = 24; shift >= 0; shift -= 8) card.push_back(static_cast<uint8_t>(time >> shift));
      break;
    case KswRequest::ReadValue: card.push_back(block); break;
    default: break;
  }
  // FamilyQuern ignores the reader kind; every other family takes the ASCII or binary column.
  const uint8_t flags = family == FamilyQuern ? row.flagsFamily3 : (ascii ? row.flagsAscii : row.flagsBinary);
  std::vector<uint8_t> bytes{static_cast<uint8_t>(card.size()), flags};
  bytes.insert(bytes.end(), card.begin(), card.end());
  return ascii ? BytesToHex(bytes) : MakeCounted(std::span<const uint8_t>(bytes));
}

// Returns an empty string when to_chars fails.
std::string KswFormatFixed(double value, int decimals) {
  char text[400];  // room for every finite double in fixed notation
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  return ec == std::errc() ? std::string(text, end) : std::string();
}

// ASCII answers are hex digit pairs turned into bytes; binary answers are their counted data.
std::vector<uint8_t> KswAnswerBytes(std::string_view answer, bool ascii) {
  const std::string bytes = ascii ? HexPairsToBytes(answer) : std::string(CountedData(answer));
  return {bytes.begin(), bytes.end()};
}

// Success means a leading "00" in ASCII text, or a zero first data byte in a binary answer; an
// empty answer fails.
bool KswStatusOk(std::string_view answer, bool ascii) {
  if (ascii) return answer.size() >= 2 && answer[0] == '0' && answer[1] == '0';
  const std::string_view data = CountedData(answer);
  return !data.empty() && data[0] == '\0';
}

// Types 1 and 2 give offset 35 with span 35; every other type gives offset -5 with span 15.
void KswCalibrationFrame(uint8_t type, KswCalibration& calibration) {
  const bool warm = type == 1 || type == 2;
  calibration.offset = warm ? 35.0 : -5.0;
  calibration.span = warm ? 35.0 : 15.0;
}

// Maps raw values linearly between the two calibration points. With calLow 1000, calHigh 2000,
// span 15 and offset -5, raw 1500 gives 500*15/1000 - 5 = 2.5.
double KswRawToCelsius(const KswCalibration& c, int raw) {
  return (raw - c.calLow) * c.span / (c.calHigh - c.calLow) + c.offset;
}

// Inverts KswRawToCelsius, so 2.5 with the calibration above gives 1500. A non-finite result gives
// -1, which StartLogging treats as out of range.
long KswCelsiusToRaw(const KswCalibration& c, double celsius) {
  const double raw = (celsius - c.offset) / c.span * (c.calHigh - c.calLow) + c.calLow;
  if (!std::isfinite(raw)) return -1;
  // Rounded as the printed "%.0f" rounds, then read back (saturating far outside 16 bits).
  return std::strtol(KswFormatFixed(raw, 0).c_str(), nullptr, 10);
}

// Readings are period+1 seconds apart: start 1000, index 3 and period 59 give 1000 + 3*60 = 1180.
int64_t KswReadingTime(uint32_t start, int index, int period) {
  return static_cast<int64_t>(start) + static_cast<int64_t>(index) * (period + 1);
}

// Day.month.year, then the time, then the temperature to six decimals, separated by semicolons.
std::string KswReadingLine(const KswReading& reading) {
  return FormatTime("%d.%m.%Y;%H:%M:%S", reading.time) + ";" + KswFormatFixed(reading.celsius, 6);
}

// The date and time joined by 'T', a comma, then the temperature to six decimals.
std::string KswCsvLine(const KswReading& reading) {
  return FormatTime("%Y-%m-%dT%H:%M:%S", reading.time) + "," + KswFormatFixed(reading.celsius, 6);
}

// Must be given a device before any exchange; while the device is null, every request method
// returns RequestFailed and SelectCard returns false.
void KswCard::SetReader(CReaderDevice* device, CReaderPort* port, int family, bool ascii) {
  device_ = device;
  port_ = port;
  family_ = family;
  ascii_ = ascii;
}

// Sends "select" with no parameters; any answer other than a lone 'N', an empty one included,
// counts as a card.
bool KswCard::SelectCard() {
  if (device_ == nullptr) return false;
  std::string answer;
  ExecuteCommand({}, "select", device_, answer);
  return !IsNoCard(answer, ascii_);
}

// Every card request goes through the reader's "transfer data" command; the raw answer is handed
// back for the caller to check.
std::string KswCard::Exchange(KswRequest request, const KswStartParameters& start, uint8_t block, uint32_t time) {
  std::string answer;
  ExecuteCommand(KswRequestParameters(request, family_, ascii_, start, block, time), "transfer data", device_, answer);
  return answer;
}

// Makes two exchanges: system information first, for the type byte that sets offset and span, then
// the calibration block, whose raw points sit at bytes 1-2 and 3-4.
bool KswCard::ReadCalibration(KswCalibration& calibration) {
  const std::string info = Exchange(KswRequest::GetSystemInformation);
  const std::vector<uint8_t> system = KswAnswerBytes(info, ascii_);
  // The type byte is b13; a shorter answer (a single "N", an error code) is no system information.
  if (system.size() < 13) return false;
  KswCalibrationFrame(system[12], calibration);
  const std::vector<uint8_t> block = KswAnswerBytes(Exchange(KswRequest::ReadCalibration), ascii_);
  if (block.size() < 5) return false;
  calibration.calLow = Word(block, 1);
  calibration.calHigh = Word(block, 3);
  // Two equal calibration points give no scale: every conversion would divide by zero.
  return calibration.calHigh != calibration.calLow;
}

KswResult KswCard::StartLogging() {
  if (device_ == nullptr) return KswResult::RequestFailed;
  // The guard lives until StartLogging returns, so it covers every exchange below.
  ReadModeGuard mode(port_);
  KswCalibration calibration;
  if (!ReadCalibration(calibration)) return KswResult::CardUnreadable;
  // The window needs this card's calibration, which is why the calibration is read first.
  const long lowRaw = KswCelsiusToRaw(calibration, low_);
  const long highRaw = KswCelsiusToRaw(calibration, high_);
  // The frame carries 16-bit fields; anything wider would lengthen it.
  if (lowRaw < 0 || lowRaw > kRawLimit || highRaw < 0 || highRaw > kRawLimit || period_ < 0 || period_ > kRawLimit) {
    return KswResult::WindowOutOfRange;
  }
  KswStartParameters start;
  start.peak = peak_;
  start.period = static_cast<uint16_t>(period_);
  start.lowRaw = static_cast<uint16_t>(lowRaw);
  start.highRaw = static_cast<uint16_t>(highRaw);
  // Logging is started before the start time is written; a failure in either step returns
  // RequestFailed.
  if (!KswStatusOk(Exchange(KswRequest::StartLogging, start), ascii_)) return KswResult::RequestFailed;
  // The current Unix time cut to 32 bits; ReadLogged dates every reading from it.
  const auto now = static_cast<uint32_t>(std::time(nullptr));
  if (!KswStatusOk(Exchange(KswRequest::WriteStartTime, {}, 0, now), ascii_)) return KswResult::RequestFailed;
  return KswResult::Ok;
}

KswResult KswCard::StopLogging() {
  if (device_ == nullptr) return KswResult::RequestFailed;
  ReadModeGuard mode(port_);
  return KswStatusOk(Exchange(KswRequest::StopLogging), ascii_) ? KswResult::Ok : KswResult::RequestFailed;
}

// The status holds the count at byte 2 and the raw low, raw high and period at bytes 3, 5 and 7,
// so nine bytes are needed. A count of zero returns Ok with no readings before the calibration is
// read, which leaves low_ and high_ as they were.
KswResult KswCard::ReadLogged(std::vector<KswReading>& readings) {
  readings.clear();
  if (device_ == nullptr) return KswResult::RequestFailed;
  ReadModeGuard mode(port_);
  const std::vector<uint8_t> status = KswAnswerBytes(Exchange(KswRequest::ReadLoggerStatus), ascii_);
  if (status.size() < 9) return KswResult::CardUnreadable;
  const int count = status[2];
  const int lowRaw = Word(status, 3);
  const int highRaw = Word(status, 5);
  period_ = Word(status, 7);
  if (count == 0) return KswResult::Ok;

  KswCalibration calibration;
  if (!ReadCalibration(calibration)) return KswResult::CardUnreadable;
  // The window stored on the card is converted back to Celsius into low_ and high_.
  low_ = static_cast<float>(KswRawToCelsius(calibration, lowRaw));
  high_ = static_cast<float>(KswRawToCelsius(calibration, highRaw));
  const std::vector<uint8_t> started = KswAnswerBytes(Exchange(KswRequest::ReadStartTime), ascii_);
  // Without its start time no reading can be dated.
  if (started.size() < 5) return KswResult::CardUnreadable;
  // The start time is read most significant byte first from bytes 1 to 4.
  const uint32_t start = static_cast<uint32_t>(started[1]) << 24 | static_cast<uint32_t>(started[2]) << 16 |
                         static_cast<uint32_t>(started[3]) << 8 | started[4];

  for (int i = 0; i < count; ++i) {
    // Block addresses are the indices 0 to count-1; count comes from a single status byte, so each
    // index fits.
    const std::string answer = Exchange(KswRequest::ReadValue, {}, static_cast<uint8_t>(i));
    const bool passes = ascii_ ? (answer.size() >= 2 && answer[0] == '0' && answer[1] == '0')
                               : CountedData(answer).size() >= 2;
    // An answer that fails this check, or one that is too short, is skipped, so readings can end
    // up with fewer than count entries.
    if (!passes) continue;
    const std::vector<uint8_t> value = KswAnswerBytes(answer, ascii_);
    if (value.size() < 5) continue;  // too short to hold an index and a value
    // The time uses the index the card returns at bytes 1-2, not the loop index; the raw value
    // sits at bytes 3-4.
    readings.push_back({KswReadingTime(start, Word(value, 1), period_), KswRawToCelsius(calibration, Word(value, 3))});
  }
  return KswResult::Ok;
}

// Any failure in ReadLogged leaves the readings empty, which gives empty text. Lines are joined by
// '\n' with none after the last.
std::string KswCard::ReadLoggedValues() {
  std::vector<KswReading> readings;
  ReadLogged(readings);
  std::string text;
  for (const KswReading& reading : readings) {
    if (!text.empty()) text += '\n';
    text += KswReadingLine(reading);
  }
  return text;
}
