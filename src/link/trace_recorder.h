#pragma once
// Records the bytes exchanged with a reader, each record with its direction and the time it
// began, for saving as a hex dump that capture tools import. A port records only while a
// recorder is attached to it (CReaderPort::recorder); without one the link costs one null check.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <string>
#include <vector>

enum class TraceDirection : uint8_t {
  In,   // from the reader ("I" in the dump)
  Out,  // to the reader ("O" in the dump)
};

struct TraceRecord {
  TraceDirection direction = TraceDirection::In;
  int64_t timeUs = 0;  // microseconds since 1970-01-01 UTC
  std::vector<uint8_t> bytes;
};

// What the recorder keeps by default: sixteen megabytes of records.
inline constexpr size_t kDefaultTraceLimit = 16u << 20;
// A received record is cut here: a reader that streams bytes without ever ending a frame or a
// line still gives records a capture tool takes.
inline constexpr size_t kMaxTraceRecordBytes = 4096;

// The dump: per record a line "I" or "O", a blank and the local time "HH:MM:SS.uuuuuu", then the
// bytes on lines of a six-digit hex offset and up to 16 hex bytes, then an empty line. A first
// line "# N earlier records were dropped." tells of records given up to the limit.
std::string FormatTraceDump(const std::deque<TraceRecord>& records, uint64_t droppedRecords);

class TraceRecorder {
 public:
  using Clock = std::function<int64_t()>;  // microseconds since 1970-01-01 UTC

  // limit: bytes kept, each record counted with its bytes and a fixed overhead. Past it the
  // oldest records go, a quarter of the limit at a time, and the dump says how many went.
  explicit TraceRecorder(size_t limit = kDefaultTraceLimit);

  // One write to the reader is one record.
  void Sent(std::span<const uint8_t> bytes);
  // A received byte: it begins a record (time-stamped now) or joins the one under way.
  void Received(uint8_t byte);
  void Received(std::span<const uint8_t> bytes) {
    for (uint8_t b : bytes) Received(b);
  }
  // The parser completed a frame or a line, or the receive ended: the record under way closes.
  void EndReceived();

  void Clear();
  bool Empty() const { return records_.empty() && open_.bytes.empty(); }
  // The closed records, oldest first.
  const std::deque<TraceRecord>& Records() const { return records_; }
  uint64_t DroppedRecords() const { return dropped_; }
  // The closed records and the one under way, as FormatTraceDump writes them.
  std::string Dump() const;

  // Tests fix the time stamps.
  void SetClock(Clock clock) { clock_ = std::move(clock); }

 private:
  int64_t Now() const;
  void Keep(TraceRecord record);
  static size_t Cost(const TraceRecord& record);

  size_t limit_;
  size_t kept_ = 0;  // Cost of the records kept
  uint64_t dropped_ = 0;
  std::deque<TraceRecord> records_;
  TraceRecord open_;  // the received record under way (no bytes: none)
  Clock clock_;
};
