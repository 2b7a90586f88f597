#pragma once
// Page "Jewel" without Qt: a Jewel tag's commands are unknown to the reader, so the page builds
// each command with its CRC and sends it one byte per "transfer data" frame.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pages/card_page_conventions.h"

namespace jewel_page {

using namespace cardpage;

enum Field { Uid, Add, Data, FieldCount };

inline constexpr std::array<FieldDescription, FieldCount> kFields{{
    {"UID", Input::HexAnyCase, 8, ""},
    {"Add", Input::HexUpper, 2, "08"},
    {"Data", Input::HexUpper, 2, ""},
}};

inline constexpr PageDescription kPage{"JewelTag", kFields};

enum Command { GetUid, Read, ReadAll, WriteErase, WriteNoErase, CommandCount };

inline constexpr std::array<CommandDescription, CommandCount> kCommands{{
    {"Get UID", "transfer data", {}, "Gets the UID from the card using Request A and RID command."},
    {"Read", "transfer data", {}, "Sends the READ command."},
    {"Read All", "transfer data", {}, "Sends the RALL command."},
    {"Write-E", "transfer data", {}, "Sends the WRITE command with erase."},
    {"Write-NE", "transfer data", {}, "Sends the WRITE command without erase."},
}};

inline constexpr int kFamilyCorvid1 = 6;
inline constexpr int kFamilyGimlet2 = 7;
bool CommandsEnabled(const ReaderFacts& facts);

// Jewel command codes.
inline constexpr uint8_t kRead = 0x01, kReadAll = 0x00, kWriteErase = 0x53, kWriteNoErase = 0x1A, kRid = 0x78;

// The 7 command bytes followed by their CRC_B, low byte first. GetUid gives RID.
std::array<uint8_t, 9> JewelCommand(Command command, const FieldTexts& texts);

enum class FramePosition { First, Middle, Last };
// The "transfer data" parameters carrying one command byte.
std::string FrameParameters(uint8_t byte, FramePosition position, bool ascii);
// The "transfer data" parameters of a whole command, first to last.
std::vector<std::string> CommandFrames(std::span<const uint8_t> command, bool ascii);

// Answer checks: an intermediate frame, the Request A, the last RID frame.
bool FrameAcknowledged(std::string_view answer, bool ascii);
bool RequestAAccepted(std::string_view answer, bool ascii);
bool RidAnswered(std::string_view answer, bool ascii);
// The UID in a RID answer (binary: answer bytes 4 to 7; ASCII: the text from character 6).
std::string UidFromRid(std::string_view answer, bool ascii);

inline constexpr std::string_view kRequestAError =
    "Error with Request A command! Ensure ISO14443A tag is used and antenna field is reseted!";
inline constexpr std::string_view kRidError = "Error with RID command!";
// The red line when a frame of Read, Read All, Write-E or Write-NE is not acknowledged.
std::string_view CommandError(Command command);

}  // namespace jewel_page
