#pragma once
// The temperature diagram's data and geometry: readings, temperature range, scales, tick step,
// grid and which date and time labels fit. No Qt here: the window only draws what this computes.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct KswDiagramPoint {
  int64_t time = 0;  // calendar time built from local date and time fields
  double celsius = 0;
};

// A reading line "%d.%m.%Y;%H:%M:%S;<temperature>" as the KSW page writes it. The time is local
// time with the daylight-saving state decided by the system. False for anything else.
bool ParseKswReadingLine(std::string_view line, KswDiagramPoint& point);

// The points in the order added, with their extremes (all 0 when empty).
class KswDiagramData {
 public:
  void Clear();
  // False (and nothing added) when the line is not a reading.
  bool AddReading(std::string_view line);
  void Add(const KswDiagramPoint& point);

  const std::vector<KswDiagramPoint>& Points() const { return points_; }
  bool Empty() const { return points_.empty(); }
  double MinCelsius() const { return minCelsius_; }
  double MaxCelsius() const { return maxCelsius_; }
  int64_t MinTime() const { return minTime_; }
  int64_t MaxTime() const { return maxTime_; }

 private:
  std::vector<KswDiagramPoint> points_;
  double minCelsius_ = 0, maxCelsius_ = 0;
  int64_t minTime_ = 0, maxTime_ = 0;
};

// Whole degrees shown: low is the minimum truncated toward zero, high lies above the maximum.
void KswTemperatureRange(double minCelsius, double maxCelsius, int& low, int& high);

// The client rectangle and the text metrics of the diagram's font.
struct KswDiagramFrame {
  int left = 0, top = 0, right = 0, bottom = 0;
  int textHeight = 10;                                    // height of "8g"
  std::function<double(const std::string&)> textWidth;  // width of a text in pixels
};

struct KswTick {
  double y = 0;
  std::string label;  // "%0.3f", drawn right-aligned to end at left + 45
  bool grid = false;  // a dotted grid line from the tick to right - 15
};

struct KswMark {
  double x = 0, y = 0;
  bool axisTick = false;  // a tick on the time axis (every point but the first)
  bool labelled = false;  // date and time drawn under it
  std::string date;       // "%d.%m.%Y"
  std::string time;       // "%H:%M:%S"
};

struct KswDiagramLayout {
  int low = 0, high = 0, range = 0;
  double xScale = 0;  // pixels per second; 0 when all points share one time
  double yScale = 0;  // pixels per degree
  double step = 0;    // degrees between ticks
  std::vector<KswTick> ticks;
  std::vector<KswMark> marks;  // in the order of the points; the curve joins them
};

// Empty layout (no ticks, no marks) for empty data.
KswDiagramLayout LayoutKswDiagram(const KswDiagramData& data, const KswDiagramFrame& frame);
