#pragma once
// The EEPROM register map of every reader family, and the values the register page keeps.
// Plain C++: the page, the edit-register window, the simulator and the command-line tool use it.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

inline constexpr int kRegisterGroups = 3;         // "Reg. 1" .. "Reg. 3"
inline constexpr int kRegisterSlots = 8;          // slots per group
inline constexpr int kProtocolRegisters = 3;      // "Prot. 1" .. "Prot. 3"
inline constexpr int kOperationModeRegisters = 2; // only the first is ever used
inline constexpr int kFamilyCount = 9;            // ReaderFamily codes 0..8
inline constexpr int kHelpTextCount = 28;
inline constexpr int kNoImmediate = -1;           // register or flag cannot be set at once
inline constexpr int kBaudCodeCount = 7;

// One value-register slot. Address 00h means the slot is empty.
struct RegisterSlot {
  uint8_t address = 0;
  const char* name = nullptr;
  uint8_t defaultValue = 0;
  int helpText = 0;             // 1..28, 0 for an empty slot
  int immediate = kNoImmediate; // number for "og"
};

// A protocol (flag) register. Address 00h means absent; a null bit name means unnamed.
struct ProtocolRegister {
  uint8_t address = 0;
  uint8_t defaultValue = 0;
  std::array<const char*, 8> bitNames{};
  std::array<int, 8> immediate{kNoImmediate, kNoImmediate, kNoImmediate, kNoImmediate,
                               kNoImmediate, kNoImmediate, kNoImmediate, kNoImmediate};  // "of"
};

struct OperationModeRegister {
  uint8_t address = 0;  // 00h: absent
  uint8_t defaultValue = 0;
};

// One card type of the operation-mode list.
struct OperationModeEntry {
  const char* name;
  uint8_t mask;
};

struct FamilyRegisterTable {
  std::array<std::array<RegisterSlot, kRegisterSlots>, kRegisterGroups> groups{};
  std::array<ProtocolRegister, kProtocolRegisters> protocol{};
  std::array<OperationModeRegister, kOperationModeRegisters> operationMode{};
  int highestBaudCode = 0;
  std::span<const OperationModeEntry> operationModeEntries{};
  // Family 2 keeps its card type in bits 5 and 6 of "Prot. 1" and offers a single choice.
  bool operationModeInProtocol = false;
};

// The register map of a family; codes outside 0..8 give the empty map of family 0.
const FamilyRegisterTable& RegisterTable(int family);

// Values the page keeps per reader, indexed like the tables. Empty slots hold 0.
struct RegisterValues {
  std::array<std::array<uint8_t, kRegisterSlots>, kRegisterGroups> registers{};
  std::array<uint8_t, kProtocolRegisters> protocol{};
  std::array<uint8_t, kOperationModeRegisters> operationMode{};
  bool operator==(const RegisterValues&) const = default;
};

// ---- Lookups (group, slot, index and bit are 0-based; out-of-range gives empty / 0 / none) ----
uint8_t RegisterAddress(int family, int group, int slot);
// The display name; "Register" for an empty slot.
std::string RegisterName(int family, int group, int slot);
uint8_t RegisterDefault(int family, int group, int slot);
// The help text of the slot; empty for an empty slot.
std::string_view RegisterHelpText(int family, int group, int slot);
// Help text 1..28; empty otherwise.
std::string_view HelpText(int number);
// Immediate number of a value register, or kNoImmediate.
int RegisterImmediateNumber(int family, int group, int slot);

uint8_t ProtocolAddress(int family, int index);
uint8_t ProtocolDefault(int family, int index);
// The bit's name, or "Bit 1" .. "Bit 8" when it has none.
std::string ProtocolBitName(int family, int index, int bit);
// Immediate number of a flag, or kNoImmediate.
int FlagImmediateNumber(int family, int index, int bit);

uint8_t OperationModeAddress(int family, int index);
uint8_t OperationModeDefault(int family, int index);

int HighestBaudCode(int family);
// "9600 Baud" .. "460800 Baud" for codes 0..6; the text of code 0 otherwise.
std::string_view BaudCodeText(int code);
// 9600 .. 460800 for codes 0..6; 9600 otherwise.
int32_t BaudCodeRate(int code);
// The slider position for a stored "Baud Rate" value: the code, or 0 above the family's highest.
int BaudCodeForDisplay(int family, uint8_t value);
// Group and slot of the family's "Baud Rate" register; false when it has none.
bool FindBaudRateSlot(int family, int& group, int& slot);

// ---- Values ----
RegisterValues FactoryDefaults(int family);

// The family's factory defaults as (address, value) pairs in write order: group by group the
// present slots, then the protocol register, then the operation-mode register of that number.
std::vector<std::pair<uint8_t, uint8_t>> FactoryDefaultRegisters(int family);

// The same order for the given values: what Apply Settings writes.
std::vector<std::pair<uint8_t, uint8_t>> RegisterWrites(int family, const RegisterValues& values);

// Addresses in read order (the order of RegisterWrites).
std::vector<uint8_t> RegisterReadOrder(int family);

// Where each address of the read order lands in RegisterValues.
struct RegisterLocation {
  enum Kind { Value, Protocol, OperationMode } kind;
  int group;  // group of a value register, index of a protocol / operation-mode register
  int slot;   // slot of a value register, 0 otherwise
  uint8_t address;
};
std::vector<RegisterLocation> RegisterLocations(int family);
uint8_t& ValueAt(RegisterValues& values, const RegisterLocation& where);
uint8_t ValueAt(const RegisterValues& values, const RegisterLocation& where);

// ---- Protocol bit and operation-mode list ----
inline constexpr uint8_t kProtocolModeBit = 0x02;  // bit 1 of "Prot. 1": 0 ASCII, 1 binary

// Which list entries are selected for the current values (one flag per entry).
std::vector<bool> OperationModeSelection(int family, const RegisterValues& values);

// Takes a new list selection over. Family 2: bits 5 and 6 of "Prot. 1" take the mask of the
// entry at `caret`. Families 3 to 7: every entry whose selection differs from what the register
// shows has its mask bits set or cleared; entries the user left alone change nothing, so two
// entries sharing a bit ("ICode UID", "ISO15693") can each be switched on and off.
// Returns true when a value changed.
bool ApplyOperationModeSelection(int family, RegisterValues& values, const std::vector<bool>& selected,
                                 int caret);

// What a reader changes at once: the value register behind an "og" number (0 when the family has
// none), and the protocol register bits behind an "of" number. For number 8 the state is the
// two-bit field of bits 4 and 5 (mask 30h, shift 4); for the others it is one bit.
uint8_t ImmediateRegisterAddress(int family, int number);
struct ImmediateFlag {
  uint8_t address = 0;
  uint8_t mask = 0;
  int shift = 0;
};
bool ImmediateFlagTarget(int family, int number, ImmediateFlag& target);

// The state sent with "of" for a flag: its bit, or the two-bit field for immediate number 8.
uint8_t FlagImmediateState(uint8_t registerValue, int bit, int immediate);

// ---- Edit-register window ----
inline constexpr int kModulationSteps = 60;
// The register edited through the modulation table instead of 0..255: 1Dh for families 6 and 7,
// -1 for the others.
int SpecialRegisterAddress(int family);
// The 60 modulation values in step order (index 0 is 3Fh).
std::span<const uint8_t, kModulationSteps> ModulationValues();
// The step of a value, or -1 when the value is not in the table.
int ModulationIndex(uint8_t value);

// A hex field's text completed to two characters with leading zeros when it loses the focus.
std::string PadHexField(std::string_view text);

// ---- "[Register]" section of the settings document ----
// The whole section: header, keys in order, empty line (CR LF line ends).
std::string RegisterSectionText(const RegisterValues& values);
// Reads the first "[Register]" section of a settings text into values (keys not present keep
// their value). False when there is no such section.
bool ReadRegisterSection(std::string_view settingsText, RegisterValues& values);

// ---- Listing for the command-line tool ----
// Every register of the family (group and slot, address, name, value), then the protocol and
// operation-mode registers with the names of their set bits / selected card types.
std::string RegisterListing(int family, const RegisterValues& values);
