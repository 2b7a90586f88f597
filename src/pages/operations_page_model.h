#pragma once
// Page "Std. Operations" without Qt: its fields, buttons and the parameters of each command.
#include <array>
#include <string>
#include <string_view>

#include "pages/card_page_conventions.h"

namespace operations_page {

using namespace cardpage;

// Fields in the order of the "StandardOperations" keys.
enum Field { Sector, KeyType, Key, Block, BlockData, Register, RegisterData, UserPort, FieldCount };

inline constexpr std::array<FieldDescription, FieldCount> kFields{{
    kSectorField,
    kKeyTypeField,
    kKeyField,
    {"Block", Input::HexUpper, 2, "00", Tidy::Pad, 2},
    {"BlockData", Input::HexUpper, 0, "", Tidy::None, 0},
    {"Register", Input::HexUpper, 2, "00", Tidy::Pad, 2},
    {"RegisterData", Input::HexUpper, 2, "00", Tidy::Pad, 2},
    {"UserPort", Input::Check, 0, "0", Tidy::None, 0},
}};

inline constexpr PageDescription kPage{"StandardOperations", kFields};

enum Command { Login, ReadBlock, WriteBlock, LockBlock, ReadRegister, WriteRegister, ReadUserPort, WriteUserPort, CommandCount };

inline constexpr std::array<CommandDescription, CommandCount> kCommands{{
    {"Login", "login", {"login"}, kLoginToolTip},
    {"Read", "read block", {"read block"}, "Read a block on a card."},
    {"Write", "write block", {"write block"}, "Writes data to a block on a card."},
    {"Lock", "lock block", {"lock block"}, "Locks a block on a card permanently."},
    {"Read", "read register", {"read register"}, "Read a register of the reader module."},
    {"Write", "write register", {"write register"}, "Write a value into a register of the reader module."},
    {"Read", "read userport", {"read userport"}, "Read the state of the user port."},
    {"Write", "write userport", {"write userport"}, "Set the state of the user port."},
}};

// The user port's State check box follows "read userport" like the buttons.
inline constexpr ControlRule kStateControl{"read userport"};

// The parameters of a command from the page's field texts.
Parameters CommandParameters(Command command, const FieldTexts& texts, bool ascii);

// The question asked before a block is locked; `block` is the Block text as it stands.
std::string LockQuestion(std::string_view block);

}  // namespace operations_page
