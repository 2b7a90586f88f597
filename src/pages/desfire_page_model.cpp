/*
 * Builds the parameters of the reader's DESFire command "f" for each page button and reads the IDs
 * out of the two list answers. CommandParameters passes the field texts through a
 * ParameterBuilder, choosing a length byte L, a function code and the data for each command.
 * ParseAppIds and ParseFileIds split an answer into hex ID texts: in ASCII mode by character
 * position, in binary mode through BinaryData. Hint and CommandsEnabled serve the page's list and
 * buttons.
 */
#include "pages/desfire_page_model.h"

#include <algorithm>

#include "app/settings_format.h"
#include "common/hex_text.h"

namespace desfire_page {
namespace {

// Two hex digits make one byte, so an odd last digit is dropped and 32 digits give 16.
uint8_t ByteCount(std::string_view text) { return static_cast<uint8_t>(text.size() / 2); }

// The data bytes of a binary answer: as many as its count says and it holds.
std::string_view BinaryData(std::string_view answer) {
  if (answer.empty()) return {};
  // Byte 0 is the count. For answer "\x03ABCDE" the count is 3 and 5 bytes follow, so "ABC" is
  // returned. A count above what is present is cut to the bytes that are there.
  const size_t count = static_cast<uint8_t>(answer[0]);
  return answer.substr(1, std::min(count, answer.size() - 1));
}

}  // namespace

std::string_view Hint(int item) {
  const ListedCommand* listed = ListItem(kFunctions, item);
  return listed != nullptr ? listed->hint : std::string_view{};
}

bool CommandsEnabled(const ReaderFacts& facts) {
  return facts.port && (facts.family == kFamilyGimlet20 || facts.family == kFamilyGimlet2);
}

Parameters CommandParameters(Command command, const FieldTexts& t, bool ascii) {
  ParameterBuilder p(ascii);
  switch (command) {
    case Authenticate:
      // L counts the function code 00h, the key tag byte and the key bytes: a 2-digit key number
      // gives L = 3, and a 32-digit key gives L = 18.
      return p.Value(static_cast<uint8_t>(ByteCount(t[KeyPicc]) + 2)).Value(0x00).Byte(t[KeyTag]).Bytes(t[KeyPicc]).Finish();
    case GetAppIds: return p.Value(0x01).Value(0x07).Finish();
    case SelectApp: return p.Value(0x04).Value(0x08).Bytes(t[AppId]).Finish();
    case GetFileIds: return p.Value(0x01).Value(0x0B).Finish();
    case SelectFile:
      if (ascii) return p.Value(0x02).Value(0x0D).Bytes(t[FileId]).Finish();
      // Binary mode sends only the first two characters of FileId, as one byte; ASCII mode sends
      // the whole text.
      return p.Value(0x02).Value(0x0D).Byte(std::string_view(t[FileId]).substr(0, 2)).Finish();
    case Send: {
      // The Command field holds a list index; an index outside kFunctions sends code 0.
      const ListedCommand* listed = ListItem(kFunctions, settings::ToInt(t[CommandItem]));
      const uint8_t code = listed != nullptr ? listed->code : 0;
      return p.Value(static_cast<uint8_t>(ByteCount(t[Data]) + 1)).Value(code).Bytes(t[Data]).Finish();
    }
    case CommandCount: break;
  }
  return p.Finish();
}

std::vector<std::string> ParseAppIds(std::string_view answer, bool ascii) {
  std::vector<std::string> ids;
  if (ascii) {
    // ASCII IDs are six characters each from character 2; substr lets a short last ID through.
    for (size_t start = 2; start < answer.size(); start += 6) ids.emplace_back(answer.substr(start, 6));
    return ids;
  }
  // Byte 1 is the card's status; the IDs follow, three bytes each.
  const std::string_view data = BinaryData(answer);
  // For 8 data bytes, bytes 1–3 and 4–6 become IDs and byte 7 is dropped.
  for (size_t start = 1; start + 3 <= data.size(); start += 3) {
    ids.push_back(BytesToHex(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(data.data() + start), 3)));
  }
  return ids;
}

std::vector<std::string> ParseFileIds(std::string_view answer, bool ascii) {
  std::vector<std::string> ids;
  if (ascii) {
    for (size_t start = 2; start < answer.size(); start += 2) ids.emplace_back(answer.substr(start, 2));
    return ids;
  }
  const std::string_view data = BinaryData(answer);
  // Every byte after the status byte is one file ID.
  for (size_t i = 1; i < data.size(); ++i) ids.push_back(HexByte(static_cast<uint8_t>(data[i])));
  return ids;
}

}  // namespace desfire_page
