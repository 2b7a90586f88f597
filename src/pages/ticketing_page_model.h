#pragma once
// Page "Ticketing" without Qt: value blocks of a Mifare-type card.
#include <array>

#include "pages/card_page_conventions.h"

namespace ticketing_page {

using namespace cardpage;

// Fields in the order of the "Ticketing" keys. ValueBlockData is the Value field, Value the
// Increment / Decrement Value field.
enum Field { Sector, KeyType, Key, Block, ValueBlockData, Value, Destination, FieldCount };

// The block and value fields are tidied only while a reader device exists.
inline constexpr std::array<FieldDescription, FieldCount> kFields{{
    kSectorField,
    kKeyTypeField,
    kKeyField,
    {"Block", Input::HexUpper, 2, "00", Tidy::Pad, 2, true},
    {"ValueBlockData", Input::HexUpper, 8, "00000000", Tidy::Pad, 8, true},
    {"Value", Input::HexUpper, 8, "00000001", Tidy::Pad, 8, true},
    {"Destination", Input::HexUpper, 2, "00", Tidy::Pad, 2, true},
}};

inline constexpr PageDescription kPage{"Ticketing", kFields};

enum Command { Login, Read, Write, Increment, Decrement, Copy, CommandCount };

inline constexpr std::array<CommandDescription, CommandCount> kCommands{{
    {"Login", "login", {"login"}, kLoginToolTip},
    {"Read", "read vblock", {"read vblock"}, "Read a value block on a card of an ISO14443A card."},
    {"Write", "write vblock", {"write vblock"}, "Writes a value to a value block of an ISO14443A card."},
    {"Increment", "inc vblock", {"inc vblock"}, "Increments a value block of an ISO14443A card."},
    {"Decrement", "dec vblock", {"dec vblock"}, "Decrements a value block of an ISO14443A card."},
    {"Copy to Destination Block", "copy vblock", {"copy vblock"},
     "Copies a value block to an other block of an ISO14443A card."},
}};

Parameters CommandParameters(Command command, const FieldTexts& texts, bool ascii);

}  // namespace ticketing_page
