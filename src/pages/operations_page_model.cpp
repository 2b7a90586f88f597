/*
 * Maps each Std. Operations button to its parameters. Login goes through the shared
 * LoginParameters, block and register commands send hex bytes from their fields, and the user port
 * sends 01h or 00h.
 */
#include "pages/operations_page_model.h"

namespace operations_page {

Parameters CommandParameters(Command command, const FieldTexts& t, bool ascii) {
  ParameterBuilder p(ascii);
  switch (command) {
    case Login: return LoginParameters(t[Sector], t[KeyType], t[Key], ascii);
    case ReadBlock:
    case LockBlock: return p.Byte(t[Block]).Finish();
    case WriteBlock: return p.Byte(t[Block]).Bytes(t[BlockData]).Finish();
    case ReadRegister: return p.Byte(t[Register]).Finish();
    case WriteRegister: return p.Byte(t[Register]).Byte(t[RegisterData]).Finish();
    case ReadUserPort: return p.Finish();
    // Only the exact text "1" sends 01h; any other text sends 00h.
    case WriteUserPort: return p.Value(t[UserPort] == "1" ? 0x01 : 0x00).Finish();
    case CommandCount: break;
  }
  return p.Finish();
}

std::string LockQuestion(std::string_view block) {
  // The block text goes in as it stands, without padding or case change.
  return "Do you really want to lock the block " + std::string(block) + " permanently?";
}

}  // namespace operations_page
