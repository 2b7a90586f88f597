#pragma once
// Page "ISO Commands" without Qt: the fixed ISO 14443 / 15693 commands and the custom
// ISO 7816-4 command built field by field.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/hex_text.h"
#include "pages/card_page_conventions.h"

namespace iso_commands_page {

using namespace cardpage;

// Fields in the order of the "ISOCommands" keys; Flags is PCB + [CID] + [NAD]. These fields
// keep the case the user types.
enum Field { Flags, Cla, Ins, P1, P2, Lc, Data, Le, FieldCount };

inline constexpr std::array<FieldDescription, FieldCount> kFields{{
    {"Flags", Input::HexAnyCase, 6, "02", Tidy::EvenFront, 0},
    {"CLA", Input::HexAnyCase, 2, "00", Tidy::PadIfNotEmpty, 2},
    {"INS", Input::HexAnyCase, 2, "E2", Tidy::Pad, 2},
    {"P1", Input::HexAnyCase, 2, "00", Tidy::PadIfNotEmpty, 2},
    {"P2", Input::HexAnyCase, 2, "00", Tidy::PadIfNotEmpty, 2},
    {"Lc", Input::HexAnyCase, 2, "", Tidy::EvenFront, 0},
    {"Data", Input::HexAnyCase, 486, "", Tidy::EvenFront, 0},
    {"Le", Input::HexAnyCase, 2, "", Tidy::EvenFront, 0},
}};

inline constexpr PageDescription kPage{"ISOCommands", kFields};

// Opening a reader puts this back into the Flags field.
inline constexpr std::string_view kFlagsOnOpen = "02";

enum Command { ReqA, WakeUpA, HaltA, Rats, Pps, ReqB, WakeUpB, Deselect, Inventory, Send, CommandCount };

// Deselect is never enabled for family 3, whatever the reader offers.
inline constexpr int kFamilyQuern = 3;

inline constexpr std::array<CommandDescription, CommandCount> kCommands{{
    {"Req A", "ISO ReqA", {"ISO ReqA"}, "Sends the ISO14443-3 \"Request A\" command to the card."},
    {"Wake up", "ISO WUpA", {"ISO WUpA"}, "Sends the ISO14443-3 \"Wake Up A\" command to the card."},
    {"Halt A", "ISO HltA", {"ISO HltA"}, "Sends the ISO14443-3 \"Halt A\" command to the card."},
    {"RATS", "ISO RATS", {"ISO RATS"}, "Sends the ISO14443-4 \"Request for Answer to Select\" command to the card."},
    {"PPS", "ISO PPS", {"ISO PPS"},
     "Sends the ISO14443-4 \"Protocol and Parameter selection request\" command to the card."},
    {"Req B", "ISO ReqB", {"ISO ReqB"}, "Sends the ISO14443-3 \"Request B\" command to the card."},
    {"Wake up", "ISO WUpB", {"ISO WUpB"}, "Sends the ISO14443-3 \"Wake Up B\" command to the card."},
    {"Deselect", "transfer data", {"use iso14443b", kFamilyQuern}, ""},
    {"Inventory", "transfer data", {"use iso15693"}, "Sends the ISO15693-3 \"Inventory\" command to the card."},
    {"Send", "ISO APDU", {"ISO APDU"}, "Sends a custom ISO7816-4 command to the card."},
}};

// The instruction list in its order; `ins` < 0 marks "Unknown Command Code".
struct Instruction {
  std::string_view text;
  int ins;
};
inline constexpr std::array<Instruction, 19> kInstructions{{
    {"Append Record", 0xE2},       {"Envelope", 0xC2},          {"Erase Binary", 0x0E},
    {"External Authenticate", 0x82}, {"Get Challenge", 0x84},   {"Get Data", 0xCA},
    {"Get Response", 0xC0},        {"Internal Authenticate", 0x88}, {"Manage Channel", 0x70},
    {"Put Data", 0xDA},            {"Read Binary", 0xB0},       {"Read Records", 0xB2},
    {"Select File", 0xA4},         {"Unknown Command Code", -1}, {"Update Binary", 0xD6},
    {"Update Record", 0xDC},       {"Verify", 0x20},            {"Write Binary", 0xD0},
    {"Write Record", 0xD2},
}};
inline constexpr int kUnknownInstruction = 13;

// The list item an INS text stands for (ParseHexText of the text).
int InstructionForIns(std::string_view insText);
// The INS text an item writes into the field; empty for "Unknown Command Code".
std::string InsForInstruction(int item);

Parameters CommandParameters(Command command, const FieldTexts& texts, bool ascii);

}  // namespace iso_commands_page
