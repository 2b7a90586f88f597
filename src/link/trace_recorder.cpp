/*
 * Groups received bytes into one open record and makes each send its own record, holding closed
 * records in a deque whose summed cost stays within a limit. The open record closes on
 * EndReceived, on a send, or at the size cap; Keep drops the oldest records in bulk and counts
 * them.
 */
#include "link/trace_recorder.h"

#include <algorithm>
#include <cstdio>

#include "common/hex_text.h"
#include "common/time_text.h"

namespace {
constexpr size_t kRecordOverhead = 64;  // the record and its vector, roughly
constexpr size_t kBytesPerLine = 16;

void AppendRecord(std::string& out, const TraceRecord& record) {
  if (record.bytes.empty()) return;
  out += record.direction == TraceDirection::In ? "I " : "O ";
  out += LocalTimeOfDay(record.timeUs, 6);
  out += '\n';
  const std::span<const uint8_t> bytes(record.bytes);
  char offsetText[24];
  for (size_t offset = 0; offset < bytes.size(); offset += kBytesPerLine) {
    // For a 40-byte record the offsets run 000000, 000010 and 000020, and the last line holds
    // min(16, 40 - 32) = 8 bytes.
    std::snprintf(offsetText, sizeof offsetText, "%06zX ", offset);
    out += offsetText;
    out += BytesToHex(bytes.subspan(offset, std::min(kBytesPerLine, bytes.size() - offset)), " ");
    out.back() = '\n';  // the separator after the last byte
  }
  out += '\n';
}
}  // namespace

std::string FormatTraceDump(const std::deque<TraceRecord>& records, uint64_t droppedRecords) {
  std::string out;
  if (droppedRecords > 0) out += "# " + std::to_string(droppedRecords) + " earlier records were dropped.\n";
  for (const TraceRecord& record : records) AppendRecord(out, record);
  return out;
}

// The limit is raised to at least four maximal records, 4 × (4096 + 64) = 16640 bytes, so trimming
// to three quarters (12480) still leaves room for a full 4160-cost record.
TraceRecorder::TraceRecorder(size_t limit) : limit_(std::max<size_t>(limit, 4 * (kMaxTraceRecordBytes + kRecordOverhead))) {}

int64_t TraceRecorder::Now() const {
  if (clock_) return clock_();
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

size_t TraceRecorder::Cost(const TraceRecord& record) { return record.bytes.size() + kRecordOverhead; }

void TraceRecorder::Keep(TraceRecord record) {
  if (record.bytes.empty()) return;
  const size_t cost = Cost(record);
  if (kept_ + cost > limit_) {
    // The oldest quarter goes in one step, so a long run does not drop one record per record.
    const size_t target = limit_ - limit_ / 4;
    // Example: with limit 16640 the target is 12480; with 16000 kept and a new 4160-cost record,
    // the oldest records go until kept plus 4160 is at most 12480. An empty deque ends the loop
    // even when the new record alone exceeds the target.
    while (!records_.empty() && kept_ + cost > target) {
      kept_ -= Cost(records_.front());
      records_.pop_front();
      ++dropped_;
    }
  }
  kept_ += cost;
  records_.push_back(std::move(record));
}

void TraceRecorder::Sent(std::span<const uint8_t> bytes) {
  // A send closes any open received record first, so records stay in time order.
  EndReceived();
  if (bytes.empty()) return;
  Keep(TraceRecord{TraceDirection::Out, Now(), std::vector<uint8_t>(bytes.begin(), bytes.end())});
}

void TraceRecorder::Received(uint8_t byte) {
  if (open_.bytes.empty()) {
    open_.direction = TraceDirection::In;
    open_.timeUs = Now();
  }
  open_.bytes.push_back(byte);
  if (open_.bytes.size() >= kMaxTraceRecordBytes) EndReceived();
}

void TraceRecorder::EndReceived() {
  if (open_.bytes.empty()) return;
  // The open record's buffer is reused; what is kept is an exact-size copy, one allocation.
  Keep(TraceRecord{open_.direction, open_.timeUs, std::vector<uint8_t>(open_.bytes.begin(), open_.bytes.end())});
  open_.bytes.clear();
}

void TraceRecorder::Clear() {
  records_.clear();
  open_.bytes.clear();
  kept_ = 0;
  dropped_ = 0;
}

std::string TraceRecorder::Dump() const {
  std::string out = FormatTraceDump(records_, dropped_);
  AppendRecord(out, open_);
  return out;
}
