#pragma once
// Page "MyD-S" without Qt: the parameters of the reader's MyD-S commands "as" (select and
// authenticate) and "z" (a card command to one block).
#include <array>
#include <cstdint>
#include <string_view>

#include "pages/card_page_conventions.h"

namespace myds_page {

using namespace cardpage;

// Fields in the order of the "MyD-S" keys; Options is the Custom Command's, Page its Block.
enum Field { Uid, AuthOptions, AuthData, Options, CommandItem, Page, Data, FieldCount };

inline constexpr std::string_view kDefaultAuthData = "4374309845238951489178";

inline constexpr std::array<FieldDescription, FieldCount> kFields{{
    {"UID", Input::HexAnyCase, 16, "", Tidy::PadIfNotEmpty, 16},
    {"AuthOptions", Input::HexAnyCase, 2, "20", Tidy::Pad, 2},
    {"AuthData", Input::HexAnyCase, 22, kDefaultAuthData, Tidy::DefaultThenPad, 22},
    {"Options", Input::HexAnyCase, 2, "A0", Tidy::Pad, 2},
    {"Command", Input::Index, 6, "0"},
    {"Page", Input::HexAnyCase, 2, "20", Tidy::Pad, 2},
    {"Data", Input::HexAnyCase, 20, "", Tidy::EvenBack, 0},
}};

inline constexpr PageDescription kPage{"MyD-S", kFields};

// The Command list, sorted.
inline constexpr std::array<ListedCommand, 6> kCardCommands{{
    {"Read", 0x10, "Data: None"},
    {"Restricted Write", 0x00, "Data: data(4) + [access(2)]"},
    {"Restricted Write and Reread", 0x20, "Data: data(4) + [access(2)]"},
    {"Write", 0x30, "Data: data(8) + [access(2)]"},
    {"Write and Reread", 0xB0, "Data: data(8) + [access(2)]"},
    {"Write Byte", 0x90, "Data: address(1) + data(1)"},
}};
std::string_view Hint(int item);

enum Command { Authenticate, Send, CommandCount };

inline constexpr std::array<CommandDescription, CommandCount> kCommands{{
    {"Authenticate", "as", {}, "Select and authenticate to a MyD-S card."},
    {"Send", "z", {}, "Sends a MyD-S command and data to the MyD-S card."},
}};
inline constexpr std::string_view kUidToolTip = "UID of an ISO15693 card. Only valid in addressed mode, dependent on option bytes.";
inline constexpr std::string_view kAuthDataLayout = "Data: KeyPage(1) + KeyIndex(1) + CounterPage(1) + DiversificationData(8)";

inline constexpr int kFamilyCorvid1 = 6;
bool CommandsEnabled(const ReaderFacts& facts);

// Option bit 40h: the card is not addressed, the UID is left out.
inline constexpr uint32_t kUnaddressedOption = 0x40;

// "as" parameters (the page sends "select" first) and "z" parameters.
Parameters CommandParameters(Command command, const FieldTexts& texts, bool ascii);

}  // namespace myds_page
