/*
 * Maps each Ticketing button to its parameters. Login goes through LoginParameters, and every
 * other command sends the Block byte first, then any value, value data or destination.
 */
#include "pages/ticketing_page_model.h"

namespace ticketing_page {

Parameters CommandParameters(Command command, const FieldTexts& t, bool ascii) {
  ParameterBuilder p(ascii);
  switch (command) {
    case Login: return LoginParameters(t[Sector], t[KeyType], t[Key], ascii);
    case Read: return p.Byte(t[Block]).Finish();
    case Write: return p.Byte(t[Block]).Bytes(t[ValueBlockData]).Finish();
    case Increment:
    // Increment and Decrement send the same layout; only the command name differs.
    case Decrement: return p.Byte(t[Block]).Bytes(t[Value]).Finish();
    case Copy: return p.Byte(t[Block]).Bytes(t[Destination]).Finish();
    case CommandCount: break;
  }
  return p.Finish();
}

}  // namespace ticketing_page
