#include "pages/iso_commands_page_model.h"

namespace iso_commands_page {
namespace {

struct FixedParameters {
  std::string_view ascii;
  std::array<uint8_t, 5> bytes;
  size_t count;
};

// The fixed commands' parameters. Deselect and Inventory are "transfer data" frames: count of
// card bytes, flags byte, card bytes (S(DESELECT) C2h; the 15693 Inventory request 26h 01h 00h).
constexpr std::array<FixedParameters, Send> kFixed{{
    {"", {}, 0},                                   // Req A
    {"", {}, 0},                                   // Wake up A
    {"", {}, 0},                                   // Halt A
    {"00", {0x00}, 1},                             // RATS
    {"0000", {0x00, 0x00}, 2},                     // PPS
    {"", {}, 0},                                   // Req B
    {"", {}, 0},                                   // Wake up B
    {"010FC2", {0x01, 0x0F, 0xC2}, 3},             // Deselect
    {"030A260100", {0x03, 0x0A, 0x26, 0x01, 0x00}, 5},  // Inventory
}};

}  // namespace

int InstructionForIns(std::string_view insText) {
  const int ins = static_cast<int>(ParseHexText(insText));
  for (size_t i = 0; i < kInstructions.size(); ++i) {
    if (kInstructions[i].ins == ins) return static_cast<int>(i);
  }
  return kUnknownInstruction;
}

std::string InsForInstruction(int item) {
  if (item < 0 || item >= static_cast<int>(kInstructions.size()) || kInstructions[static_cast<size_t>(item)].ins < 0) {
    return {};
  }
  return HexByte(static_cast<uint8_t>(kInstructions[static_cast<size_t>(item)].ins));
}

Parameters CommandParameters(Command command, const FieldTexts& t, bool ascii) {
  ParameterBuilder p(ascii);
  if (command == Send) {
    // Lc and Le go as typed: the page does not compute Lc from Data.
    return p.Bytes(t[Flags])
        .Byte(t[Cla], true)
        .Byte(t[Ins], true)
        .Byte(t[P1], true)
        .Byte(t[P2], true)
        .Byte(t[Lc], true)
        .Bytes(t[Data])
        .Byte(t[Le], true)
        .Finish();
  }
  if (command < 0 || command >= Send) return p.Finish();
  const FixedParameters& fixed = kFixed[static_cast<size_t>(command)];
  return p.Fixed(fixed.ascii, std::span<const uint8_t>(fixed.bytes.data(), fixed.count)).Finish();
}

}  // namespace iso_commands_page
