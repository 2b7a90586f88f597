#pragma once
// Page "DESFire" without Qt: the parameters of the reader's DESFire command "f" (L, function
// code, data) and the two list answers (application IDs, file IDs).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pages/card_page_conventions.h"

namespace desfire_page {

using namespace cardpage;

// Fields in the order of the "DESFire" keys. KeyPICC holds a key number (2 digits) or a key
// (32 digits).
enum Field { KeyTag, KeyPicc, AppId, FileId, CommandItem, Data, FieldCount };

inline constexpr std::array<FieldDescription, FieldCount> kFields{{
    {"KeyTag", Input::HexAnyCase, 2, "00", Tidy::Pad, 2},
    {"KeyPICC", Input::HexAnyCase, 32, "00", Tidy::NumberOrKey, 32},
    {"AppID", Input::HexUpper, 6, "000000", Tidy::Pad, 6},
    {"FileID", Input::HexUpper, 2, "00", Tidy::Pad, 2},
    {"Command", Input::Index, 30, "0"},
    {"Data", Input::HexAnyCase, 486, "", Tidy::EvenBack, 0},
}};

inline constexpr PageDescription kPage{"DESFire", kFields};

// The command letters the reader knows as its DESFire command.
inline constexpr std::string_view kCommandName = "f";

// The Command list, sorted.
inline constexpr std::array<ListedCommand, 30> kFunctions{{
    {"Abort Transaction", 0x1D, "None"},
    {"Authenticate", 0x00, "KeyNoTag(1) + KeyNoPICC(1) / KeyPICC(16)"},
    {"Change File Settings", 0x0E, "ComSet(1) + Access(2)"},
    {"Change Key", 0x03, "KeyNoTag(1) + NewKey(16) + OldKey(16)"},
    {"Change Key Settings", 0x01, "Settings(1)"},
    {"Clear Record File", 0x1B, "None"},
    {"Commit Transaction", 0x1C, "None"},
    {"Create Application", 0x05, "AID(3) + Settings(1) + NumKeys(1)"},
    {"Create Backup Data File", 0x10, "FileNo(1) + ComSet(1) + Access(2) + FileSize(3)"},
    {"Create Cyclic Record File", 0x13, "FileNo(1) + ComSet(1) + Access(2) + RecSize(3) + NumRec(3)"},
    {"Create Linear Record File", 0x12, "FileNo(1) + ComSet(1) + Access(2) + RecSize(3) + NumRec(3)"},
    {"Create Standard Data File", 0x0F, "FileNo(1) + ComSet(1) + Access(2) + FileSize(3)"},
    {"Create Value File", 0x11,
     "FileNo(1) + ComSet(1) + Access(2) + LimitLow(4) + LimitUp(4) + Value(4) + LimitedCredit(1)"},
    {"Credit", 0x18, "Data(4)"},
    {"Debit", 0x19, "Data(4)"},
    {"Delete Application", 0x06, "AID(3)"},
    {"Delete File", 0x14, "FileNo(1)"},
    {"Format PICC", 0x09, "None"},
    {"Get Application IDs", 0x07, "None"},
    {"Get File IDs", 0x0B, "None"},
    {"Get File Settings", 0x0C, "FileNo(1)"},
    {"Get Key Settings", 0x02, "None"},
    {"Get Key Version", 0x04, "None"},
    {"Get Value", 0x17, "None"},
    {"Get Version", 0x0A, "None"},
    {"Limited Credit", 0x1A, "Data(4)"},
    {"Read Data / Records", 0x15, "Offset(3) + Length(1)"},
    {"Select Application", 0x08, "AID(3)"},
    {"Select File", 0x0D, "FileNo(1)"},
    {"Write Data / Record", 0x16, "Offset(3) + Data(0-232)"},
}};

// The layout hint of a list item; empty with no selection.
std::string_view Hint(int item);

enum Command { Authenticate, GetAppIds, SelectApp, GetFileIds, SelectFile, Send, CommandCount };

inline constexpr std::array<CommandDescription, CommandCount> kCommands{{
    {"Authenticate", kCommandName, {}, "Authenticate to DESFire card with specified keys."},
    {"Get App. IDs", kCommandName, {}, "Get all application IDs of a selected DESFire card."},
    {"Select App.", kCommandName, {}, "Select an application of a selected DESFire card."},
    {"Get File IDs", kCommandName, {}, "Get all file IDs of the selected application."},
    {"Select File", kCommandName, {}, "Select a file of the selected application."},
    {"Send", kCommandName, {}, "Sends a DESFire command and data to the DESFire card."},
}};

// The families whose readers have the DESFire command; the page asks nothing else.
inline constexpr int kFamilyGimlet20 = 4;
inline constexpr int kFamilyGimlet2 = 7;
bool CommandsEnabled(const ReaderFacts& facts);

// The list texts when a list is empty.
inline constexpr std::string_view kNoAppId = "000000";
inline constexpr std::string_view kNoFileId = "00";

Parameters CommandParameters(Command command, const FieldTexts& texts, bool ascii);

// The IDs in a Get App. IDs / Get File IDs answer. Binary answers are read only as far as
// both their count and their bytes reach; a trailing partial application ID is dropped.
std::vector<std::string> ParseAppIds(std::string_view answer, bool ascii);
std::vector<std::string> ParseFileIds(std::string_view answer, bool ascii);

}  // namespace desfire_page
