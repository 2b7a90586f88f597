/*
 * Encodes and decodes the Wiegand administration card pages from and into the page's field texts.
 * BuildWrite turns the fields into a header page plus the checked settings pages, each 32 hex
 * digits, as "write block" parameters for consecutive blocks starting at four times the login
 * sector. ReadCard walks the same blocks through the caller's reader callback, wrapping each
 * answer in PageAnswer so that short answers read as zeros and empty text. Both sides share one
 * byte layout: the key, its CRC_B low byte first, the key type as 1 or 2, then one-byte values.
 */
#include "pages/wiegand_page_model.h"

#include <algorithm>

#include "app/settings_format.h"
#include "common/crc.h"
#include "common/hex_text.h"
#include "terminal/terminal_log.h"

namespace wiegand_page {
namespace {

// Field texts are indexed by the Field enum value; Item reads the item number of a list or radio
// field from its text.
const std::string& T(const FieldTexts& texts, Field field) { return texts[static_cast<size_t>(field)]; }
std::string& T(FieldTexts& texts, Field field) { return texts[static_cast<size_t>(field)]; }
int Item(const FieldTexts& texts, Field field) { return settings::ToInt(T(texts, field)); }

// ---- One page as read from the card ----

// A "read block" answer: ASCII hex text, or a count byte and the bytes. Every access stays
// inside the answer: missing bytes read as 0 and show as nothing.
class PageAnswer {
 public:
  PageAnswer(std::string answer, bool ascii) : answer_(std::move(answer)), ascii_(ascii) {}

  // ASCII answers must be exactly 32 hex characters; binary answers need the count byte 16
  // followed by at least 16 bytes.
  bool Valid() const {
    if (ascii_) return answer_.size() == 2 * kPageBytes;
    return answer_.size() >= 1 + kPageBytes && static_cast<uint8_t>(answer_[0]) == kPageBytes;
  }
  // The text of `count` bytes from `offset` as the page shows them.
  std::string Text(size_t offset, size_t count) const {
    // ASCII holds two characters per byte, so byte 9 is characters 18 and 19. Binary skips the
    // leading count byte, so byte 9 is answer byte 10, turned into hex text.
    if (ascii_) return Slice(2 * offset, 2 * count);
    std::string bytes = Slice(1 + offset, count);
    return BytesToHex(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  }
  uint8_t Value(size_t offset) const {
    if (ascii_) return static_cast<uint8_t>(ParseHexText(Slice(2 * offset, 2)));
    const std::string byte = Slice(1 + offset, 1);
    return byte.empty() ? 0 : static_cast<uint8_t>(byte[0]);
  }
  // The two characters of one byte (ASCII mode).
  std::string Chars(size_t offset) const { return Slice(2 * offset, 2); }
  bool IsAscii() const { return ascii_; }
  const std::string& Answer() const { return answer_; }

 private:
  std::string Slice(size_t from, size_t count) const {
    // Clamps to the answer's end: a start past it gives empty text, and a count past it gives only
    // the bytes that remain.
    if (from >= answer_.size()) return {};
    return answer_.substr(from, std::min(count, answer_.size() - from));
  }
  std::string answer_;
  bool ascii_;
};

bool StoredCrcMatches(const PageAnswer& page) {
  // The CRC_B covers the six key bytes 0..5, and bytes 6 and 7 must hold it low byte first; for
  // example, a CRC of 1234h is stored as 34h, 12h.
  std::array<uint8_t, 6> key{};
  for (size_t i = 0; i < key.size(); ++i) key[i] = page.Value(i);
  const uint16_t crc = CrcB(key);
  return page.Value(6) == (crc & 0xFF) && page.Value(7) == (crc >> 8);
}

// Byte 8: 01h key A, 02h key B. ASCII answers must carry exactly "01" or "02".
bool KeyType(const PageAnswer& page, int& item) {
  bool known;
  if (page.IsAscii()) {
    const std::string chars = page.Chars(8);
    known = chars == "01" || chars == "02";
  } else {
    known = page.Value(8) == 1 || page.Value(8) == 2;
  }
  // Maps 01h to item 0 (A) and 02h to item 1 (B). An unknown value gives item 0 and a false
  // result, so the caller can warn.
  item = known ? page.Value(8) - 1 : 0;
  return known;
}

LogLine Blue(std::string_view text) { return {std::string(text), false, ColourBlue}; }
LogLine Red(std::string_view text) { return {std::string(text), false, ColourRed}; }

constexpr std::string_view kIllegalCommand = "Warning: Illegal command code found!";
constexpr std::string_view kWrongCrc = "Warning: Wrong CRC detected!";

// ---- Writing ----

// A field's text at its full width: shorter text gets leading zeros; empty text is refused.
bool Widened(const FieldTexts& texts, Field field, std::string_view label, std::string& out, std::string& error) {
  const FieldDescription& rule = kFields[static_cast<size_t>(field)];
  const std::string& text = T(texts, field);
  // On an empty field the error names the label and out stays untouched; the callers stop at the
  // first such field.
  if (text.empty()) {
    error = std::string(label) + " is empty. Nothing written.";
    return false;
  }
  // Keys may be typed in lower case; the reader takes hex digits in upper case only.
  out = TidyText(FilterHexText(text), rule);
  out.resize(static_cast<size_t>(rule.width), '0');  // the field's limit keeps this from cutting
  return true;
}

std::string KeyCrcText(const std::string& key) {
  // Computes the CRC_B over the key's bytes and gives it as hex text, low byte first, the same
  // order StoredCrcMatches checks on reading.
  const std::string bytes = HexPairsToBytes(key);
  const uint16_t crc = CrcB(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  return HexByte(static_cast<uint8_t>(crc & 0xFF)) + HexByte(static_cast<uint8_t>(crc >> 8));
}

// The 16 bytes of a page from their hex text (32 digits) as "write block" parameters.
std::string PageParameters(uint8_t block, const std::string& pageHex, bool ascii) {
  ParameterBuilder p(ascii);
  p.Value(block).Bytes(pageHex);
  return p.Finish().data;
}

}  // namespace

bool CommandsEnabled(const ReaderFacts& facts) {
  // Without a port nothing is enabled. The families kFamilySorrel014 and kFamilySorrel1 need only
  // the port; any other family needs a device whose supported callback accepts "use iso14443a".
  if (!facts.port) return false;
  if (facts.family == kFamilySorrel014 || facts.family == kFamilySorrel1) return true;
  return facts.device && facts.supported && facts.supported("use iso14443a");
}

// Example: sector "3" gives block 12; sector 40h (64) gives 256, which wraps to block 0.
uint8_t HeaderBlock(std::string_view loginSector) { return static_cast<uint8_t>((4 * ParseHexText(loginSector)) & 0xFF); }

uint8_t CommandByte(const FieldTexts& texts) {
  uint8_t command = 0;
  switch (Item(texts, Operation)) {
    case ResetToDefault: command = 0x40; break;
    case UpdateSettings: command = 0x10; break;
    // Get Version gives 0 whatever the check boxes say, so in that case the header carries no page
    // bits.
    default: return 0;
  }
  if (T(texts, UserActive) == "1") command |= kUserPageBit;
  // Example: Update Settings with both boxes checked gives 10h | 01h | 04h = 15h.
  if (T(texts, AdminActive) == "1") command |= kAdminPageBit;
  return command;
}

WritePlan BuildWrite(const FieldTexts& texts, bool ascii) {
  WritePlan plan;
  uint8_t block = HeaderBlock(T(texts, LoginSector));
  // The header page is three A5h markers, the command byte and 12 zero bytes, 32 hex digits in
  // all. It is written whatever the Operation is.
  plan.pages.push_back({block, PageParameters(block, "A5A5A5" + HexByte(CommandByte(texts)) + std::string(24, '0'), ascii),
                        "Error writing Wiegand Administration card!"});
  // The settings pages take the following blocks in order, so the administration page lands on the
  // block right after the header when the user page is unchecked.
  ++block;
  std::string key, sector, page, bits, start;
  if (T(texts, UserActive) == "1") {
    if (!Widened(texts, UserKey, "User Key", key, plan.error) ||
        !Widened(texts, UserSector, "User Sector", sector, plan.error) ||
        !Widened(texts, UserBlock, "User Block", page, plan.error) ||
        !Widened(texts, UserBits, "User Bits", bits, plan.error) ||
        !Widened(texts, UserStart, "User Start", start, plan.error)) {
      // One empty field clears the plan, so not even the header page is written.
      plan.ok = false;
      plan.pages.clear();
      return plan;
    }
    static constexpr std::array<uint8_t, 3> kBeepBytes{0x01, 0x00, 0x10};
    const int beep = Item(texts, Beep);
    // The Beep items On, Off and Error ignored are stored as 01h, 00h and 10h; an item outside
    // 0..2 is stored as On.
    const uint8_t beepByte = beep >= 0 && beep < 3 ? kBeepBytes[static_cast<size_t>(beep)] : 0x01;
    // The user page is the key (12 digits), its CRC (4), the key type 01h/02h (2), then sector,
    // block, bits and start (2 each), beep (2) and two zero bytes: 32 digits.
    const std::string hex = key + KeyCrcText(key) + HexByte(static_cast<uint8_t>(Item(texts, UserKeyType) + 1)) +
                            sector + page + bits + start + HexByte(beepByte) + "0000";
    plan.pages.push_back({block, PageParameters(block, hex, ascii), "Error writing User settings!"});
    ++block;
  }
  if (T(texts, AdminActive) == "1") {
    if (!Widened(texts, AdminKey, "Administration Key", key, plan.error) ||
        !Widened(texts, AdminSector, "Administration Sector", sector, plan.error)) {
      plan.ok = false;
      plan.pages.clear();
      return plan;
    }
    // The administration page is the key, its CRC, the key type, the sector and six zero bytes,
    // again 32 digits.
    const std::string hex = key + KeyCrcText(key) + HexByte(static_cast<uint8_t>(Item(texts, AdminKeyType) + 1)) +
                            sector + std::string(12, '0');
    plan.pages.push_back({block, PageParameters(block, hex, ascii), "Error writing Administration settings!"});
  }
  return plan;
}

bool WriteFailed(std::string_view answer, bool ascii) {
  if (ascii) return answer.size() == 1;
  return answer.empty() || static_cast<uint8_t>(answer[0]) <= 1;
}

std::string ReadBlockParameters(uint8_t block, bool ascii) { return ParameterBuilder(ascii).Value(block).Finish().data; }

std::vector<LogLine> ReadCard(FieldTexts& texts, bool ascii, const BlockReader& readBlock) {
  std::vector<LogLine> log;
  // Every page read logs its label in blue and the raw answer in black, marked binary outside
  // ASCII mode, before anything is decoded.
  const auto readPage = [&](uint8_t block, std::string_view label) {
    PageAnswer page(readBlock(ReadBlockParameters(block, ascii)), ascii);
    log.push_back(Blue(label));
    log.push_back({page.Answer(), !ascii, ColourBlack});
    return page;
  };
  const uint8_t header = HeaderBlock(T(texts, LoginSector));
  const PageAnswer page0 = readPage(header, "Page 0:");
  // ASCII mode checks only the marker text at the start of the answer; binary mode also needs a
  // well-formed answer.
  const bool found = ascii ? page0.Answer().starts_with("A5A5A5")
                           : page0.Valid() && page0.Value(0) == kMarker && page0.Value(1) == kMarker &&
                                 page0.Value(2) == kMarker;
  if (!found) {
    log.push_back(Red("No Wiegand Administration card found!"));
    return log;
  }
  uint8_t command = page0.Value(3);
  // Command 0 is Get Version: both pages are shown unchecked and nothing more is read.
  if (command == 0) {
    T(texts, Operation) = std::to_string(GetVersion);
    T(texts, UserActive) = "0";
    T(texts, AdminActive) = "0";
    return log;
  }
  switch (command >> 4) {
    case 1: T(texts, Operation) = std::to_string(UpdateSettings); break;
    case 4: T(texts, Operation) = std::to_string(ResetToDefault); break;
    default:
      log.push_back(Red(kIllegalCommand));
      // An unknown high nibble is warned about and read as Update Settings, keeping the low
      // nibble; for example, 35h becomes 15h.
      command = static_cast<uint8_t>(0x10 | (command & 0x0F));
      T(texts, Operation) = std::to_string(UpdateSettings);
  }
  switch (command & 0x0F) {
    case 1: T(texts, UserActive) = "1"; break;
    case 4: T(texts, AdminActive) = "1"; break;
    case 5: T(texts, UserActive) = "1"; T(texts, AdminActive) = "1"; break;
    default:
      log.push_back(Red(kIllegalCommand));
      // An unknown low nibble is warned about and read as both pages; for example, 12h becomes
      // 15h.
      command = static_cast<uint8_t>((command & 0xF0) | 0x05);
      T(texts, UserActive) = "1";
      T(texts, AdminActive) = "1";
  }
  // Only Update Settings carries settings pages. Reset to Default stops after the header, with its
  // page boxes set but no success line.
  if ((command >> 4) != 1) return log;

  // The blocks follow the header in the order BuildWrite writes them: the user page first if
  // present, then the administration page.
  uint8_t block = static_cast<uint8_t>(header + 1);
  if (command & kUserPageBit) {
    const PageAnswer page = readPage(block++, "Page 1:");
    if (!page.Valid()) {
      log.push_back(Red("Error reading User settings!"));
      // A bad page ends the read without the success line; the fields set before this point keep
      // their new values.
      return log;
    }
    T(texts, UserKey) = page.Text(0, 6);
    if (!StoredCrcMatches(page)) log.push_back(Red(kWrongCrc));
    int type = 0;
    if (!KeyType(page, type)) log.push_back(Red("Warning: Wrong User Key type!"));
    T(texts, UserKeyType) = std::to_string(type);
    T(texts, UserSector) = page.Text(9, 1);
    T(texts, UserBlock) = page.Text(10, 1);
    T(texts, UserBits) = page.Text(11, 1);
    T(texts, UserStart) = page.Text(12, 1);
    // A sum of bits and start above 128 is only warned about; the values are still shown.
    if (page.Value(11) + page.Value(12) > 128) log.push_back(Red("Warning: Bits and Startpos are > 128!"));
    // Beep bytes 00h, 01h and 10h map back to Off, On and Error ignored, the inverse of
    // BuildWrite; any other byte shows On after a warning.
    switch (page.Value(13)) {
      case 0x00: T(texts, Beep) = std::to_string(BeepOff); break;
      case 0x01: T(texts, Beep) = std::to_string(BeepOn); break;
      case 0x10: T(texts, Beep) = std::to_string(BeepErrorIgnored); break;
      default:
        log.push_back(Red("Warning: Wrong Beep value!"));
        T(texts, Beep) = std::to_string(BeepOn);
    }
  }
  if (command & kAdminPageBit) {
    const PageAnswer page = readPage(block, "Page 2:");
    if (!page.Valid()) {
      log.push_back(Red("Error reading Administration settings!"));
      return log;
    }
    T(texts, AdminKey) = page.Text(0, 6);
    if (!StoredCrcMatches(page)) log.push_back(Red(kWrongCrc));
    int type = 0;
    if (!KeyType(page, type)) log.push_back(Red("Warning: Wrong Administration Key type!"));
    T(texts, AdminKeyType) = std::to_string(type);
    T(texts, AdminSector) = page.Text(9, 1);
  }
  log.push_back(Blue("Wiegand Administration card successfully read!"));
  return log;
}

}  // namespace wiegand_page
