#pragma once
// The command letters each simulated family understands and the parameters each takes.
#include <cstdint>
#include <string>
#include <vector>

#include "sim/simulator.h"

namespace sim {

enum class Op {
  Reset, Version, StationId, Select, Login, ReadBlock, WriteBlock, ReadRegister, WriteRegister,
  ReadUserPort, WriteUserPort, AntennaOn, AntennaOff, ContinuousRead, HighspeedSelect,
  LedGreen, LedRed, LedOff, LockBlock, SetImmediate, SetFlagImmediate, FirmwareUpdate, ReadValue, WriteValue,
  IncrementValue, DecrementValue, CopyValue, TransferData, UseStandard, Multi, WriteMasterKey, Desfire,
  MydsAuthenticate, MydsCommand
};

// The card standards the "use ..." commands switch to.
enum class Standard { All, Iso14443A, Iso14443B, Tagit, Iso15693, IcodeEpc, Icode, Sr176, IcodeUid };

// How many parameter bytes follow the letters (ASCII: twice as many hex digits).
// Login is special: sector, optional key type, then a 6-byte key or CR (stored key).
// The firmware-update command takes a sub-command byte; sub-command 02h adds a 4-byte PIN.
inline constexpr int kLoginParams = -1;
inline constexpr int kFirmwareParams = -2;
// Transfer data: byte count N, a flags byte, then N bytes for the card.
inline constexpr int kTransferParams = -3;
// Multiselect / multilist ("m"): nothing or CR lists the cards, a UID (optionally ended by CR)
// selects one.
inline constexpr int kMultiParams = -4;
// Write master key: sector, optional key type (AAh/BBh), 6 key bytes.
inline constexpr int kMasterKeyParams = -5;
inline constexpr uint8_t kActivateBootloader = 0x02;
// A length byte L, then L bytes (DESFire "f").
inline constexpr int kCountedParams = -6;
// A length byte L, an options byte, then L bytes (MyD-S "z").
inline constexpr int kCountedAfterOptionsParams = -7;
// An options byte, the 8-byte UID unless option bit 40h is set, 11 bytes (MyD-S "as").
inline constexpr int kMydsAuthParams = -8;

struct CommandDef {
  std::string letters;
  Op op;
  int paramBytes;  // or one of the k...Params above
  Standard standard = Standard::All;  // for UseStandard
};

// The family's commands; empty for families that answer nothing.
const std::vector<CommandDef>& FamilyCommands(Family family);
// The command through which application firmware starts its bootloader.
const CommandDef& FirmwareUpdateCommand();

// The `ReaderFamily` code (0..8) whose register map the family uses; 0 for none.
int RegisterFamilyCode(Family family);

// Serial-number registers: 00h..03h for the Sorrel families, 00h..04h for the others.
int SerialRegisterCount(Family family);

// Register holding the station ID, the baud code and the protocol flags ("Prot. 1").
uint8_t StationRegister(Family family);
uint8_t BaudRegister(Family family);
uint8_t ProtocolRegister(Family family);

// Lines end LF CR and "?" has no line end on this family.
bool SwapsLineEnd(Family family);

}  // namespace sim
