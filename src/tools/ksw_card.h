#pragma once
// Temperature-logger cards (ISO/IEC 15693) reached through the reader's "transfer data" command:
// the request frames, the answers, the calibration and the read-out of the logged values.
// No Qt here; the page, the command-line tool and the tests share it.
#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CReaderDevice;
class CReaderPort;

enum class KswRequest {
  StopLogging,
  StartLogging,
  ReadLoggerStatus,
  GetSystemInformation,
  ReadCalibration,
  ReadStartTime,
  WriteStartTime,
  ReadValue,
};

// Parameters of the start-logging request.
struct KswStartParameters {
  bool peak = false;
  uint16_t period = 0;  // logging period in seconds minus 1
  uint16_t lowRaw = 0;
  uint16_t highRaw = 0;
};

// "transfer data" parameters for a request: the hex text on an ASCII reader, the counted bytes on
// a binary one. Family 3 readers take other flags bytes. `block` is the value index of ReadValue;
// `time` the start time of WriteStartTime.
std::string KswRequestParameters(KswRequest request, int family, bool ascii, const KswStartParameters& start = {},
                                 uint8_t block = 0, uint32_t time = 0);

// The answer's data bytes b1, b2, ... (index 0 is b1): hex pairs of an ASCII answer, the bytes
// after the count of a binary one.
std::vector<uint8_t> KswAnswerBytes(std::string_view answer, bool ascii);

// Status answers of start, stop and the start-time write.
bool KswStatusOk(std::string_view answer, bool ascii);

// Calibration frame from the type byte of the system information.
struct KswCalibration {
  double offset = -5.0;
  double span = 15.0;
  int calLow = 0;
  int calHigh = 0;
};
void KswCalibrationFrame(uint8_t type, KswCalibration& calibration);

// raw to degrees and back; ToRaw rounds as "%.0f" does.
double KswRawToCelsius(const KswCalibration& calibration, int raw);
long KswCelsiusToRaw(const KswCalibration& calibration, double celsius);

// `value` with `decimals` digits after a point, as "%.Nf" prints it in the C locale; the program's
// locale (a decimal comma, say) never changes the reading lines or the frames.
std::string KswFormatFixed(double value, int decimals);

// One logged value.
struct KswReading {
  int64_t time = 0;  // seconds since 1 January 1970
  double celsius = 0;
};

// "%d.%m.%Y;%H:%M:%S;%f" in local time.
std::string KswReadingLine(const KswReading& reading);
// ISO 8601 local time and the temperature, for the CSV export.
std::string KswCsvLine(const KswReading& reading);
inline constexpr const char* kKswCsvHeader = "time,temperature_c";

// Time of the value with time index `index` on a card started at `start` with period value
// `period` (seconds minus 1).
int64_t KswReadingTime(uint32_t start, int index, int period);

// The Low T., High T. and Periode texts as the page and the command line take them. False, with
// the line to report, when they are not numbers, High lies below Low, or the period is not 1 to
// 65536 seconds (the card keeps seconds minus 1 in 16 bits).
struct KswWindow {
  float low = 20.0F;
  float high = 30.0F;
  int seconds = 2;
};
bool ParseKswWindow(std::string_view low, std::string_view high, std::string_view seconds, KswWindow& window,
                    std::string& error);
inline constexpr const char* kKswNotNumbers = "Low T. and High T. must be numbers!";
inline constexpr const char* kKswHighBelowLow = "High T. must not be below Low T.!";
inline constexpr const char* kKswBadPeriod = "Periode must be 1 to 65536 seconds!";
inline constexpr const char* kKswOutOfRange = "Low T. or High T. lies outside the range of the card!";

enum class KswResult {
  Ok,
  CardUnreadable,    // system information or calibration missing, or a calibration that divides by zero
  WindowOutOfRange,  // low or high gives a raw value outside 16 bits; nothing sent
  RequestFailed,     // the card refused or did not answer
};

class KswCard {
 public:
  // The reader to use; its family decides the flags bytes, `ascii` the parameter form.
  void SetReader(CReaderDevice* device, CReaderPort* port, int family, bool ascii);

  // "select" with empty data: present unless the reader answers "N".
  bool SelectCard();

  KswResult StartLogging();
  KswResult StopLogging();
  // All readings as lines joined by "\n"; empty when there are none or the card cannot be read.
  std::string ReadLoggedValues();
  // The same read-out as readings. Ok with no readings when the card holds none.
  KswResult ReadLogged(std::vector<KswReading>& readings);

  void SetLow(float celsius) { low_ = celsius; }
  float GetLow() const { return low_; }
  void SetHigh(float celsius) { high_ = celsius; }
  float GetHigh() const { return high_; }
  void SetPeak(bool peak) { peak_ = peak; }
  bool GetPeak() const { return peak_; }
  // Seconds between two measurements; the card keeps seconds minus 1.
  void SetPeriod(int seconds) { period_ = (seconds < 0 ? -seconds : seconds) - 1; }
  int GetPeriod() const { return period_ + 1; }
  int PeriodValue() const { return period_; }

 private:
  std::string Exchange(KswRequest request, const KswStartParameters& start = {}, uint8_t block = 0,
                       uint32_t time = 0);
  bool ReadCalibration(KswCalibration& calibration);

  CReaderDevice* device_ = nullptr;
  CReaderPort* port_ = nullptr;
  int family_ = 0;
  bool ascii_ = true;
  float low_ = 20.0F;
  float high_ = 30.0F;
  bool peak_ = false;
  int period_ = 1;
};
