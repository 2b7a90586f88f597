#pragma once
// The simulated bench reader, seen from the reader's side: it takes the bytes the host sends,
// finds its frames, checks them and answers. No I/O here.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vireo_sim {

inline constexpr int kBlocks = 64;
inline constexpr int kBlockBytes = 4;

struct Tag {
  std::array<uint8_t, 8> uid{};  // as printed on the tag, most significant byte first
  std::array<std::array<uint8_t, kBlockBytes>, kBlocks> blocks{};
};

// 16 hex digits to a tag with its blocks filled with a recognisable pattern; nothing otherwise.
std::optional<Tag> MakeTag(const std::string& uidHex, int index);
std::string UidText(const Tag& tag);  // 16 upper-case hex digits, most significant first

struct ReaderConfig {
  int address = 32;
  int baudRate = 9600;
  std::vector<std::string> tags = {"E004010012345678", "E0040100AABBCCDD", "E004010055667788"};
};

// The baud rates of the "set address" command, by index.
inline constexpr int kBaudByIndex[] = {2400, 4800, 9600, 19200, 38400};

class BenchReader {
 public:
  explicit BenchReader(const ReaderConfig& config);

  // Bytes from the host; the answers due, in order.
  std::vector<std::string> Feed(const std::string& bytes);
  // The answer a reader in continuous read sends by itself (the next tag in turn).
  std::string ContinuousAnswer();

  int address() const { return address_; }
  int baudRate() const { return baudRate_; }
  bool continuous() const { return continuous_; }
  int state1() const { return state1_; }
  int state2() const { return state2_; }
  std::vector<Tag>& tags() { return tags_; }
  const std::vector<Tag>& tags() const { return tags_; }
  int selected() const { return selected_; }
  int framesRejected() const { return rejected_; }

 private:
  std::string Handle(const std::string& text);
  std::string Framed(const std::string& data) const;
  std::string InventoryData(bool all) const;
  std::string BlocksData(const Tag& tag, int first, int n) const;
  int FindTag(const std::string& wireUid) const;

  enum class State { Idle, Frame, Check };
  State state_ = State::Idle;
  std::string frame_;
  int leadingEot_ = 0;
  int eotRun_ = 0;
  char lastIdle_ = 0;

  int address_;
  int baudRate_;
  bool continuous_ = false;
  int state1_ = 0;
  int state2_ = 0;
  std::vector<Tag> tags_;
  int selected_ = 0;
  size_t nextContinuous_ = 0;
  int rejected_ = 0;
  // Address and speed taken on once the answer to "set address" is out.
  std::optional<std::pair<int, int>> pendingLine_;

 public:
  // Takes on a pending address and baud rate; true when there was one.
  bool ApplyPendingLine();
};

}  // namespace vireo_sim
