/*
 * Turns reading lines into diagram points, and points into pixel geometry. ParseKswReadingLine
 * checks the date, time and temperature fields and converts the local time with mktime.
 * KswDiagramData keeps the points in the order added, together with running extremes.
 * LayoutKswDiagram takes the data and a frame measured by the caller and derives the whole-degree
 * range, the scales, the tick step and the time labels that fit, drawing nothing itself.
 */
#include "tools/ksw_diagram_layout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>

#include "tools/ksw_card.h"

namespace {

// Temperatures beyond this are no reading of a logger card; they would overflow the range.
constexpr double kCelsiusLimit = 100000.0;

// n separators give n + 1 parts, empty ones included: "1..2" split on '.' gives "1", "" and "2",
// and an empty text gives one empty part, which ToInt then refuses.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t pos; (pos = text.find(separator, start)) != std::string_view::npos; start = pos + 1) {
    parts.push_back(text.substr(start, pos - start));
  }
  parts.push_back(text.substr(start));
  return parts;
}

// from_chars takes no leading space or plus sign, and the ptr == end test refuses trailing
// characters, so "07" passes while " 7" and "7x" do not.
bool ToInt(std::string_view text, int low, int high, int& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && value >= low && value <= high;
}

std::string FormatLocal(const char* format, int64_t time) {
  const auto t = static_cast<std::time_t>(time);
  std::tm local{};
  if (::localtime_r(&t, &local) == nullptr) return {};
  char text[64];
  // strftime returns 0 when the text does not fit, so that failure, like a failed localtime_r,
  // yields an empty string.
  return std::string(text, std::strftime(text, sizeof text, format, &local));
}

}  // namespace

bool ParseKswReadingLine(std::string_view line, KswDiagramPoint& point) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  const auto fields = Split(line, ';');
  if (fields.size() != 3) return false;
  const auto date = Split(fields[0], '.');
  const auto time = Split(fields[1], ':');
  if (date.size() != 3 || time.size() != 3) return false;
  std::tm tm{};
  // The seconds allow 60 for a leap second.
  if (!ToInt(date[0], 1, 31, tm.tm_mday) || !ToInt(date[1], 1, 12, tm.tm_mon) ||
      !ToInt(date[2], 1900, 9999, tm.tm_year) || !ToInt(time[0], 0, 23, tm.tm_hour) ||
      !ToInt(time[1], 0, 59, tm.tm_min) || !ToInt(time[2], 0, 60, tm.tm_sec)) {
    return false;
  }
  // mktime counts months from 0 and years from 1900; the range checks above ran on the printed
  // values.
  tm.tm_mon -= 1;
  tm.tm_year -= 1900;
  tm.tm_isdst = -1;  // the system decides whether daylight saving applies
  const std::string_view value = fields[2];
  double celsius = 0;
  auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), celsius);
  // from_chars accepts "inf" and "nan", which isfinite refuses; the limit keeps the value within
  // what the layout can scale.
  if (ec != std::errc() || ptr != value.data() + value.size() || !std::isfinite(celsius) ||
      std::fabs(celsius) > kCelsiusLimit) {
    return false;
  }
  const std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1)) return false;
  point.time = t;
  point.celsius = celsius;
  return true;
}

void KswDiagramData::Clear() {
  points_.clear();
  minCelsius_ = maxCelsius_ = 0;
  minTime_ = maxTime_ = 0;
}

bool KswDiagramData::AddReading(std::string_view line) {
  KswDiagramPoint point;
  if (!ParseKswReadingLine(line, point)) return false;
  Add(point);
  return true;
}

void KswDiagramData::Add(const KswDiagramPoint& point) {
  // The first point sets every extreme, so the zeros left by Clear never count as a reading.
  if (points_.empty()) {
    minCelsius_ = maxCelsius_ = point.celsius;
    minTime_ = maxTime_ = point.time;
  } else {
    minCelsius_ = std::min(minCelsius_, point.celsius);
    maxCelsius_ = std::max(maxCelsius_, point.celsius);
    minTime_ = std::min(minTime_, point.time);
    maxTime_ = std::max(maxTime_, point.time);
  }
  points_.push_back(point);
}

void KswTemperatureRange(double minCelsius, double maxCelsius, int& low, int& high) {
  // Tenths truncated toward zero, then whole degrees in integer division (also toward zero).
  low = static_cast<int>(minCelsius * 10) / 10;
  // A maximum of 24.6 gives -246 / 10 = -24, so high is 25, and a maximum of 25.0 gives 26. While
  // the minimum is at most the maximum, high - low is at least 1, so yScale never divides by zero.
  high = 1 - static_cast<int>(-maxCelsius * 10) / 10;
}

KswDiagramLayout LayoutKswDiagram(const KswDiagramData& data, const KswDiagramFrame& frame) {
  KswDiagramLayout layout;
  if (data.Empty()) return layout;
  const double L = frame.left, R = frame.right, B = frame.bottom;
  KswTemperatureRange(data.MinCelsius(), data.MaxCelsius(), layout.low, layout.high);
  layout.range = layout.high - layout.low;
  const int64_t span = data.MaxTime() - data.MinTime();
  // All points at one time: every point stands on the temperature axis.
  layout.xScale = span > 0 ? (R - 90) / static_cast<double>(span) : 0.0;
  layout.yScale = (B - 50) / layout.range;

  const double h = std::max(1, frame.textHeight);
  double e = layout.range;
  while (2 * h < (B - 50) * e / layout.range) e /= 2;
  layout.step = 2 * e;
  // Ticks run from low up to high. In the example above, 5 / 0.625 gives i = 0 to 8, which is 9
  // ticks. The first tick sits on the time axis and gets no grid line.
  for (int i = 0; i <= layout.range / layout.step; ++i) {
    const double value = layout.low + i * layout.step;
    layout.ticks.push_back({B - 30 - i * layout.step * layout.yScale, KswFormatFixed(value, 3), i > 0});
  }

  double lastLabelled = L + 50;
  const auto& points = data.Points();
  for (size_t i = 0; i < points.size(); ++i) {
    KswMark mark;
    // The first point is placed on the temperature axis. The others are offset by their distance
    // in seconds from the earliest time.
    mark.x = i == 0 ? L + 50 : L + 50 + static_cast<double>(points[i].time - data.MinTime()) * layout.xScale;
    mark.y = B - 30 - (points[i].celsius - layout.low) * layout.yScale;
    mark.date = FormatLocal("%d.%m.%Y", points[i].time);
    mark.time = FormatLocal("%H:%M:%S", points[i].time);
    if (i == 0) {
      mark.labelled = true;
    } else {
      mark.axisTick = true;
      const double w = frame.textWidth ? frame.textWidth(mark.date) : 0.0;
      // A centred label of width w must clear the last labelled one by more than 5 pixels. With w
      // = 50 and the last label at L + 50, x must exceed L + 105. Without textWidth, w is 0 and
      // only the gap counts.
      if (mark.x - w / 2 > w / 2 + lastLabelled + 5) {
        mark.labelled = true;
        lastLabelled = mark.x;
      }
    }
    layout.marks.push_back(std::move(mark));
  }
  return layout;
}
