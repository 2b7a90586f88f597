/*
 * Builds the parameters of the MyD-S commands "as" and "z". Option bit 40h decides whether the UID
 * goes in, and "z" adds a length byte, a card command code from the list, the block and 00h before
 * the data.
 */
#include "pages/myds_page_model.h"

#include "app/settings_format.h"
#include "common/hex_text.h"

namespace myds_page {

std::string_view Hint(int item) {
  const ListedCommand* listed = ListItem(kCardCommands, item);
  return listed != nullptr ? listed->hint : std::string_view{};
}

bool CommandsEnabled(const ReaderFacts& facts) { return facts.port && facts.family == kFamilyCorvid1; }

Parameters CommandParameters(Command command, const FieldTexts& t, bool ascii) {
  const std::string& options = command == Authenticate ? t[AuthOptions] : t[Options];
  // Authenticate reads AuthOptions and Send reads Options. With A0h or 20h the bit is clear and
  // the UID is sent; with E0h it is set and the UID is left out.
  const std::string_view uid = (ParseHexText(options) & kUnaddressedOption) != 0 ? std::string_view() : t[Uid];
  ParameterBuilder p(ascii);
  if (command == Authenticate) return p.Byte(options).Bytes(uid).Bytes(t[AuthData]).Finish();
  // L counts the bytes after the Options byte: UID, code, block, 00h and the data.
  const uint8_t length = static_cast<uint8_t>(uid.size() / 2 + t[Data].size() / 2 + 3);
  const ListedCommand* listed = ListItem(kCardCommands, settings::ToInt(t[CommandItem]));
  // A list index out of range falls back to 10h, the Read code.
  const uint8_t code = listed != nullptr ? listed->code : 0x10;
  return p.Value(length).Byte(options).Bytes(uid).Value(code).Byte(t[Page]).Value(0x00).Bytes(t[Data]).Finish();
}

}  // namespace myds_page
