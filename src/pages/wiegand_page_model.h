#pragma once
// Page "Wiegand" without Qt: the administration card that configures a reader working in
// Wiegand output mode. Up to three 16-byte pages in consecutive blocks of one sector: a header
// (marker and command byte), the user settings and the administration settings, each key
// protected by a CRC_B. Encoding gives the "write block" parameters of each page; decoding
// reads the pages one by one through a callback and gives the lines for the terminal log.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pages/card_page_conventions.h"

namespace wiegand_page {

using namespace cardpage;

// Fields in the order of the "Wiegand" keys. Operation, the key types and Beep hold item
// numbers; the check boxes "0"/"1"; the rest hex text.
enum Field {
  Operation, UserActive, AdminActive, UserKey, UserKeyType, UserSector, UserBlock, UserBits, UserStart, Beep,
  AdminKey, AdminKeyType, AdminSector, LoginSector, LoginKeyType, LoginKey, FieldCount
};

// The Operation list, sorted.
enum OperationItem { GetVersion = 0, ResetToDefault = 1, UpdateSettings = 2 };
inline constexpr std::array<std::string_view, 3> kOperations{"Get Version", "Reset to Default", "Update Settings"};
inline constexpr std::array<std::string_view, 2> kUserKeyTypes{"A", "B"};
// The Beep radio group.
enum BeepItem { BeepOn = 0, BeepOff = 1, BeepErrorIgnored = 2 };

inline constexpr std::string_view kTransportKey = kPresetKeys[2];

inline constexpr std::array<FieldDescription, FieldCount> kFields{{
    {"Operation", Input::Index, 3, "2"},
    {"UserActive", Input::Check, 0, "1"},
    {"AdminActive", Input::Check, 0, "1"},
    {"UserKey", Input::HexAnyCase, 12, kTransportKey, Tidy::PadIfNotEmpty, 12},
    {"UserKeyType", Input::Index, 2, "0"},
    {"UserSector", Input::HexAnyCase, 2, "00", Tidy::PadIfNotEmpty, 2},
    {"UserPage", Input::HexAnyCase, 2, "00", Tidy::PadIfNotEmpty, 2},
    {"UserBits", Input::HexAnyCase, 2, "28", Tidy::PadIfNotEmpty, 2},
    {"UserStart", Input::HexAnyCase, 2, "00", Tidy::PadIfNotEmpty, 2},
    {"Beep", Input::Index, 3, "0"},
    {"AdminKey", Input::HexAnyCase, 12, kTransportKey, Tidy::PadIfNotEmpty, 12},
    {"AdminKeyType", Input::Index, 2, "0"},
    {"AdminSector", Input::HexAnyCase, 2, "01", Tidy::PadIfNotEmpty, 2},
    {"LoginSector", kSectorField.input, kSectorField.limit, kSectorField.initial, kSectorField.tidy, kSectorField.width},
    {"LoginKeyType", kKeyTypeField.input, kKeyTypeField.limit, kKeyTypeField.initial, kKeyTypeField.tidy,
     kKeyTypeField.width},
    {"LoginKey", kKeyField.input, kKeyField.limit, kKeyField.initial, kKeyField.tidy, kKeyField.width},
}};

inline constexpr PageDescription kPage{"Wiegand", kFields};

enum Command { Login, Read, Write, CommandCount };

// The enable rule: "use iso14443a", or one of the two families that read Mifare cards
// without offering that command.
inline constexpr int kFamilySorrel014 = 1;
inline constexpr int kFamilySorrel1 = 8;
inline constexpr std::array<CommandDescription, CommandCount> kCommands{{
    {"Login", "login", {"use iso14443a"}, "Select and login into a sector of a ISO14443A card."},
    {"Read", "read block", {"use iso14443a"}, "Reads a wiegand administration card. (minimum requirement: v0.6)"},
    {"Write", "write block", {"use iso14443a"}, "Writes a wiegand administration card. (generated: v0.6)"},
}};
// True when Login, Read and Write are enabled.
bool CommandsEnabled(const ReaderFacts& facts);

// ---- Card layout ----

inline constexpr uint8_t kMarker = 0xA5;
inline constexpr uint8_t kUserPageBit = 0x01;
inline constexpr uint8_t kAdminPageBit = 0x04;
inline constexpr size_t kPageBytes = 16;

// First block of the card: 4 x sector, modulo 256.
uint8_t HeaderBlock(std::string_view loginSector);
// The command byte of page 0 for the page's Operation and check boxes.
uint8_t CommandByte(const FieldTexts& texts);

// One line of the terminal log: text, or in binary mode an answer shown as bytes.
struct LogLine {
  std::string text;
  bool binary = false;
  int colour = 0;
  bool operator==(const LogLine&) const = default;
};

// ---- Write ----

struct PageWrite {
  uint8_t block = 0;
  std::string parameters;      // "write block" parameters
  std::string_view failure;    // the red line when the reader refuses this page
};

struct WritePlan {
  bool ok = true;
  std::string error;              // when !ok: why nothing is written
  std::vector<PageWrite> pages;   // page 0, then the checked settings pages
};

// The pages to write. A field shorter than its width would make the page shorter than 16
// bytes (and the binary count wrong): such fields are padded with leading zeros as leaving
// the field does; an empty key or value is refused before anything is written. Keys typed in
// lower case go out in upper case.
WritePlan BuildWrite(const FieldTexts& texts, bool ascii);
// A write failed: ASCII, an answer of exactly one character; binary, a count of 1 or less.
bool WriteFailed(std::string_view answer, bool ascii);

inline constexpr std::string_view kWriteSucceeded = "Wiegand Administration card successfully written!";

// ---- Read ----

// "read block" parameters for one block.
std::string ReadBlockParameters(uint8_t block, bool ascii);

// Reads the card through `readBlock` (given the "read block" parameters, gives the answer),
// updates the fields it decodes and returns the log lines in order.
using BlockReader = std::function<std::string(const std::string& parameters)>;
std::vector<LogLine> ReadCard(FieldTexts& texts, bool ascii, const BlockReader& readBlock);

}  // namespace wiegand_page
