/*
 * Holds the per-family register tables, plus the lookups, value maps, settings-section text and
 * listing built on them. BuildTables fills one FamilyRegisterTable per family, once. Slot,
 * ProtocolAt and OperationModeAt treat an entry whose address is 0 as absent, so the lookups built
 * on them fall back to 0, "Register", an empty help text or kNoImmediate for empty or out-of-range
 * places. RegisterLocations fixes the order used for reads, writes and defaults, and ValueAt maps
 * each location onto RegisterValues. The card type is held either in an operation-mode register or
 * in bits 5 and 6 of the first protocol register, as operationModeInProtocol chooses.
 */
#include "registers/register_model.h"

#include <cstdio>

#include "app/settings_format.h"
#include "common/hex_text.h"
#include "common/text.h"

namespace {

// Indexed by a slot's help-text number minus one. HelpText gives an empty text for numbers outside
// 1..kHelpTextCount.
constexpr const char* kHelpTexts[kHelpTextCount] = {
    /* 1 */ "The station ID is used in binary mode to address a device in party line set up. The station ID has the range of 01h to FEh and can be set freely. The value 00h is reserved for the bus master. All readers send their response to this device. The broadcast message (FFh) forces all readers to response to the command.",
    /* 2 */ "The baud rate register defines the communication speed of the reader device.",
    /* 3 */ "This two registers are interpreted as 16 bit value which defines the timeout used for reader card communication. The shortest timeout available is 164 ms. The longest timeout time is around 16,3 seconds (FFFFh). One timeout value tick has the duration of ca. 300 µs. Value 0000h is not allowed and internally set to 0001h. 00FFh is the 16 bit default value.",
    /* 4 */ "The binary watchdog timer defines the maximum delay time between two byte in binary protocol mode sent from the host to the reader. In binary protocol mode the binary watchdog timer should be enabled in order to detect incomplete or corrupted frames. The value FFh is revered and should not be used. The value 00h sets the timeout to a minimum.",
    /* 5 */ "The timeout value defines the delay time between two responses of the reader. It has only effect in continuous read mode. To enable the timeout the single shot flag has to be set. See above protocol configuration register. One timeout slice is 100msec. Exact timing depends on the used protocol. Value 00h indicates no delay time.",
    /* 6 */ "The EEPROM register defines the start block address in page read mode. To enable this function the page read flag has to be set. The reader will send the content of this block instead of the serial number. This mode is only supported for ISO15693, ICode® and Tagit® tags. The reader does not check the integrity of the block address. If an error occurs or a not valid block is read nothing is returned.",
    /* 7 */ "The number of blocks describes how many following blocks are read. The start address is specified at EEPROM register 10h. The reader returns all blocks and sends in the end a <CR> + <LF>. In binary protocol mode each block is send separately. No terminator is sent in the end. Value 00h is reserved and should not be used.",
    /* 8 */ "The timeout value defines the delay time between two responses of the reader. It has only effect in continuous read mode. To enable the timeout the single shot flag has to be set. See above protocol configuration register. One timeout slice is around 100msec. Exact timing depends on the used protocol. Value 00h indicates no delay time.",
    /* 9 */ "The RF time out is used as reader card communication timeout. One time slice is around 300us. The longest timeout value is 19,7 seconds (FFFFh). Value 0000h is not allowed and internally set to 0001h. 0300h is the 16bit default value (~230ms).",
    /* 10 */ "This register defines the communication settings of ISO 14443 B cards. The user can adjust this register to set up the framing of type B cards individually. The register is applied when the operating mode is set to type b ('ob') or toggle mode ('ot').",
    /* 11 */ "The Reset Off Time register represents the field off time in ms. This register is used for the select, continuous read and multi tag commands.",
    /* 12 */ "The Reset Recovery Time register represents the recovery time in ms after the field is turned on. This register is used for the select, continuous read and multi tag commands.",
    /* 13 */ "The AFI (Application Family Identifier) is only supported for ISO 14443 B tags. If the value is set different to 00h the AFI is implemented in the ReqB command of ISO14443B. Only transponders with identical AFI will answer to the reader any more.",
    /* 14 */ "The Selection Timeout represents the reader card communication timeout for the select, high speed select, continuous read, multilist, multiselect and Mifare® login command with ISO 14443A tags. For a better reaction time use low values. One time slice is around 300us.",
    /* 15 */ "The Selection Timeout represents the reader card communication timeout for the select, high speed select, continuous read, multilist and multiselect command with ISO 14443B tags. For a better reaction time use low values. One time slice is around 300us.",
    /* 16 */ "The Selection Timeout represents the reader card communication timeout for the select, continuous read, multilist and multiselect command with SR176 tags. For a better reaction time use low values. One time slice is around 300us.",
    /* 17 */ "The timeout value defines the delay time between two responses of the reader. It has only effect in continuous read mode. To enable the timeout the single shot flag has to be set. See above protocol configuration register. One timeout slice is around 100msec. Exact timing depends on the used protocol. Value 00h indicates no delay time. Value FFh indicates infinite delay..",
    /* 18 */ "The EEPROM register defines the start block address in page read mode. To enable this function the page read flag has to be set. See above protocol configuration register. The reader will send the content of this block instead of the serial number. The reader does not check the integrity of the block address. If an error occurs or a not valid block is read nothing is returned.",
    /* 19 */ "The number of blocks describes how many following blocks are read. The start address is specified at EEPROM register 10h. The reader returns all blocks and sends in the end a <CR> + <LF>. Value 00h is reserved and should not be used.",
    /* 20 */ "The EM4002 tag has its own Gain and Sampling Time set up. It can be adjusted to gain better reading results for each tag type. As default the values are set to operate best with the Trestle board. Wrong settings might cause unexpected behavior of the reader module.",
    /* 21 */ "The EM4005 tag has its own Gain and Sampling Time set up. It can be adjusted to gain better reading results for each tag type. As default the values are set to operate best with the Trestle board. Wrong settings might cause unexpected behavior of the reader module.",
    /* 22 */ "The EM4050 tag has its own Gain and Sampling Time set up. It can be adjusted to gain better reading results for each tag type. As default the values are set to operate best with the Trestle board. Wrong settings might cause unexpected behavior of the reader module.",
    /* 23 */ "The HITAG1 tag has its own Gain and Sampling Time set up. It can be adjusted to gain better reading results for each tag type. As default the values are set to operate best with the Trestle board. Wrong settings might cause unexpected behavior of the reader module.",
    /* 24 */ "The HITAG2 tag has its own Gain and Sampling Time set up. It can be adjusted to gain better reading results for each tag type. As default the values are set to operate best with the Trestle board. Wrong settings might cause unexpected behavior of the reader module.",
    /* 25 */ "The Q5 tag has its own Gain and Sampling Time set up. It can be adjusted to gain better reading results for each tag type. As default the values are set to operate best with the Trestle board. Wrong settings might cause unexpected behavior of the reader module.",
    /* 26 */ "The Selection Timeout represents the reader card communication timeout for the select, continuous read, multilist and multiselect command with ISO 15693 tags. For a better reaction time use low values. One time slice is around 300us.",
    /* 27 */ "The Modulation defines the conductance of the output driver for the time of modulation for ISO 14443 B and SR176 tags. This may be used to regulate the modulation index. Note that the conductance values are not linear! For further informations refer to Philips documentation.",
    /* 28 */ "The higher nibble of the Threshold register defines the minimum signal strength at the decoder input that shall be accepted. The lower nibble of the Threshold register defines the collision level. For further informations refer to Philips documentation.",
};

// A short alias for kNoImmediate, used in the tables below.
constexpr int N = kNoImmediate;

// Each entry pairs a card-type name with a mask. For family 2 the masks are whole values of bits 5
// and 6 of the protocol register, so exactly one entry matches at a time. The other lists are bit
// masks in an operation-mode register, and any number of them may be set.
constexpr OperationModeEntry kEntries2[] = {{"all", 0x40}, {"ISO14443A", 0x00}, {"ISO14443B", 0x20}};
constexpr OperationModeEntry kEntries3[] = {{"ICode", 0x04},    {"ISO14443A", 0x08}, {"ISO14443B", 0x10},
                                            {"ISO15693", 0x01}, {"SR176", 0x20},     {"Tagit", 0x02}};
constexpr OperationModeEntry kEntries47[] = {{"ISO14443A", 0x01}, {"ISO14443B", 0x02}, {"SR176", 0x04}};
constexpr OperationModeEntry kEntries5[] = {{"EM4002", 0x01}, {"EM4005", 0x02}, {"EM4050", 0x04},
                                            {"HITAG1", 0x08}, {"HITAG2", 0x10}, {"Q5", 0x20},
                                            {"TIRIS", 0x40}};
constexpr OperationModeEntry kEntries6[] = {{"ICode", 0x08},     {"ICode EPC", 0x10}, {"ICode UID", 0x20},
                                            {"ISO14443A", 0x01}, {"ISO14443B", 0x02}, {"ISO15693", 0x20},
                                            {"SR176", 0x04}};

// Names left out of the brace list become nullptr, which ProtocolBitName turns into "Bit n".
// Immediate numbers default to none for every bit.
ProtocolRegister Protocol(uint8_t address, uint8_t defaultValue, std::array<const char*, 8> names,
                          std::array<int, 8> immediate = {N, N, N, N, N, N, N, N}) {
  ProtocolRegister p;
  p.address = address;
  p.defaultValue = defaultValue;
  p.bitNames = names;
  p.immediate = immediate;
  return p;
}

// "Prot. 1" of the Sorrel readers (families 1 and 8).
ProtocolRegister SorrelProtocol1() {
  // Only five names are given, so bits 5 to 7 show as "Bit 6" to "Bit 8".
  return Protocol(0x05, 0x01, {"Auto Start", "Protocol", "Extend ID", "Binary Timeout", "Multitag"});
}

// "Prot. 1" of families 4, 6 and 7.
ProtocolRegister ExtendedProtocol1() {
  // Bits 2 to 7 carry flag immediate numbers 0 to 5; bits 0 and 1 have none.
  return Protocol(0x0B, 0x41,
                  {"Auto Start", "Protocol", "Multitag", "New SN Mode", "LED", "Single Shot", "Extend Protocol",
                   "Extend ID"},
                  {N, N, 0, 1, 2, 3, 4, 5});
}

// "Prot. 2" of families 4, 6 and 7; family 4 has no immediate numbers for bits 6 and 7 and no
// name for bit 7.
ProtocolRegister ExtendedProtocol2(bool withErrorHandling) {
  // Bits 4 and 5 share a name and immediate number 8. ImmediateFlagTarget and FlagImmediateState
  // treat them as one two-bit field.
  return Protocol(0x13, 0x00,
                  {"Dis. Multitag Reset", "Dis. Startup Message", "Binary Frame v2", "Noisy Environment",
                   "Rst. Recov. Time Mult.", "Rst. Recov. Time Mult.", "En. ISO14443B Anticoll.",
                   withErrorHandling ? "Dis. ISO Error Handling" : nullptr},
                  {6, N, N, 7, 8, 8, withErrorHandling ? 9 : N, withErrorHandling ? 10 : N});
}

// Value registers common to families 4, 6 and 7 in "Reg. 1".
void ExtendedGroup1(FamilyRegisterTable& t) {
  // Fills group 0 with eight registers. Each entry reads as address, name, default, help-text
  // number and register immediate number.
  t.groups[0] = {{{0x0A, "Station ID", 0x01, 1, N},
                 {0x0C, "Baud Rate", 0x00, 2, N},
                 {0x0F, "Timeout Value", 0x0A, 8, 0},
                 {0x10, "TMR low", 0x00, 9, 1},
                 {0x11, "TMR high", 0x03, 9, 2},
                 {0x12, "Type B Framing", 0x23, 10, N},
                 {0x14, "Reset Off Time", 0x0A, 11, 3},
                 {0x15, "Reset Recovery Time", 0x25, 12, 4}}};
}

std::array<FamilyRegisterTable, kFamilyCount> BuildTables() {
  // The array is value-initialised, so any slot, protocol or operation-mode register not set below
  // has address 0 and counts as absent. Entry 0 stays empty and serves any out-of-range family.
  std::array<FamilyRegisterTable, kFamilyCount> tables{};

  {  // 1: Sorrel 0.14
    auto& t = tables[1];
    // A highest baud code of 3 allows codes 0..3, which are 9600 to 57600 baud in kBaudRates.
    t.highestBaudCode = 3;
    t.groups[0][0] = {0x04, "Station ID", 0x01, 1, N};
    t.groups[0][1] = {0x06, "Baud Rate", 0x00, 2, N};
    t.protocol[0] = SorrelProtocol1();
  }
  {  // 2: Sorrel 0.15
    auto& t = tables[2];
    t.highestBaudCode = 3;
    t.groups[0][0] = {0x04, "Station ID", 0x01, 1, N};
    t.groups[0][1] = {0x06, "Baud Rate", 0x00, 2, N};
    // The two TMR registers share help text 3.
    t.groups[0][2] = {0x07, "TMR low", 0xFF, 3, N};
    t.groups[0][3] = {0x08, "TMR high", 0x00, 3, N};
    // Bits 5 and 6 are both named "Operation Mode". With operationModeInProtocol set, they hold
    // the kEntries2 selection.
    t.protocol[0] = Protocol(0x05, 0x01,
                             {"Auto Start", "Protocol", "Extend ID", "Binary Timeout", "Multitag", "Operation Mode",
                              "Operation Mode"});
    t.operationModeEntries = kEntries2;
    t.operationModeInProtocol = true;
  }
  {  // 3: Quern
    auto& t = tables[3];
    t.highestBaudCode = 3;
    t.groups[0][0] = {0x0A, "Station ID", 0x01, 1, N};
    t.groups[0][1] = {0x0C, "Baud Rate", 0x00, 2, N};
    t.groups[0][2] = {0x0D, "Binary Watchdog Timer", 0xFE, 4, N};
    t.groups[0][3] = {0x0F, "Timeout Value", 0x0A, 5, N};
    t.groups[0][4] = {0x11, "Start Block", 0x00, 6, N};
    t.groups[0][5] = {0x12, "Number of Blocks", 0x01, 7, N};
    t.protocol[0] = Protocol(0x0B, 0x01,
                             {"Auto Start", "Protocol", "Lock Mode", "Binary Timeout", "LED", "Single Shot",
                              "Page Read", "Extend ID"});
    // Operation-mode register at 0Eh with a default of 3Fh, the OR of every kEntries3 mask, so
    // every card type starts selected.
    t.operationMode[0] = {0x0E, 0x3F};
    t.operationModeEntries = kEntries3;
  }
  {  // 4: Gimlet 2.0
    auto& t = tables[4];
    // Baud codes 0..6 reach 460800 baud.
    t.highestBaudCode = 6;
    ExtendedGroup1(t);
    t.groups[1][0] = {0x16, "AFI", 0x00, 13, N};
    t.groups[1][1] = {0x17, "Sel. Time ISO14443A", 0x05, 14, 5};
    t.groups[1][2] = {0x18, "Sel. Time ISO14443B", 0x50, 15, 6};
    t.groups[1][3] = {0x19, "Sel. Time SR176", 0x10, 16, 7};
    t.protocol[0] = ExtendedProtocol1();
    t.protocol[1] = ExtendedProtocol2(false);
    t.operationMode[0] = {0x0E, 0xFF};
    t.operationModeEntries = kEntries47;
  }
  {  // 5: Tamsin / Halyard 1
    auto& t = tables[5];
    // Baud codes 0..4 reach 115200 baud.
    t.highestBaudCode = 4;
    t.groups[0] = {{{0x0A, "Station ID", 0x01, 1, N},
                   {0x0C, "Baud Rate", 0x00, 2, N},
                   {0x0F, "Timeout Value", 0x0A, 17, N},
                   {0x11, "Start Block", 0x00, 18, N},
                   {0x12, "Number of Blocks", 0x01, 19, N},
                   {0x14, "Reset Off Time", 0x0A, 11, N},
                   {0x15, "Reset Recovery Time", 0x0A, 12, N},
                   {}}};
    t.groups[1] = {{{0x16, "EM4002 Settings", 0xA9, 20, N},
                   {0x17, "EM4005 Settings", 0xA9, 21, N},
                   {0x18, "EM4050 Settings", 0x69, 22, N},
                   {0x19, "HITAG1 Settings", 0x5E, 23, N},
                   {0x1A, "HITAG2 Settings", 0x68, 24, N},
                   {0x1B, "Q5 Settings", 0xA9, 25, N},
                   {},
                   {}}};
    // Bits 2 and 7 have no name and are listed as "Bit 3" and "Bit 8".
    t.protocol[0] = Protocol(0x0B, 0x01,
                             {"Auto Start", "Protocol", nullptr, "Lock Mode", "LED", "Single Shot", "Page Read",
                              nullptr});
    t.protocol[1] =
        Protocol(0x10, 0x00, {"Compatibility Mode", "Dis. Startup Message", "Binary Frame v2", "Noisy Environment"});
    t.operationMode[0] = {0x0E, 0xFF};
    t.operationModeEntries = kEntries5;
  }
  {  // 6: Corvid 1
    auto& t = tables[6];
    t.highestBaudCode = 6;
    ExtendedGroup1(t);
    t.groups[1] = {{{0x16, "AFI", 0x00, 13, 8},
                   {0x17, "Sel. Time ISO14443A", 0x10, 14, 5},
                   {0x18, "Sel. Time ISO14443B", 0x50, 15, 6},
                   {0x19, "Sel. Time SR176", 0x10, 16, 7},
                   {0x1A, "Sel. Time ISO15693", 0x20, 26, 11},
                   {0x1D, "Modulation", 0x05, 27, 9},
                   {0x1E, "Threshold", 0xEB, 28, 10},
                   {}}};
    t.protocol[0] = ExtendedProtocol1();
    t.protocol[1] = ExtendedProtocol2(true);
    // Only bits 0 and 1 are named, and they carry immediate numbers 11 and 12.
    t.protocol[2] = Protocol(0x1B, 0x00, {"Dis. 14443-4 Timeouts", "10%ASK ISO15693"}, {11, 12, N, N, N, N, N, N});
    t.operationMode[0] = {0x0E, 0xFF};
    t.operationModeEntries = kEntries6;
  }
  {  // 7: Gimlet 2
    auto& t = tables[7];
    t.highestBaudCode = 6;
    ExtendedGroup1(t);
    t.groups[1] = {{{0x16, "AFI", 0x00, 13, 8},
                   {0x17, "Sel. Time ISO14443A", 0x10, 14, 5},
                   {0x18, "Sel. Time ISO14443B", 0x50, 15, 6},
                   {0x19, "Sel. Time SR176", 0x10, 16, 7},
                   {0x1D, "Modulation", 0x05, 27, 9},
                   {0x1E, "Threshold", 0xEB, 28, 10},
                   {},
                   {}}};
    t.protocol[0] = ExtendedProtocol1();
    t.protocol[1] = ExtendedProtocol2(true);
    t.operationMode[0] = {0x0E, 0xFF};
    t.operationModeEntries = kEntries47;
  }
  {  // 8: Sorrel 1
    auto& t = tables[8];
    t.highestBaudCode = 3;
    t.groups[0][0] = {0x04, "Station ID", 0x01, 1, N};
    t.groups[0][1] = {0x06, "Baud Rate", 0x00, 2, N};
    t.groups[0][2] = {0x07, "Reset Off Time", 0x10, 11, N};
    t.groups[0][3] = {0x08, "Reset Recovery Time", 0x10, 12, N};
    t.groups[0][4] = {0x09, "Threshold", 0xFF, 28, N};
    t.protocol[0] = SorrelProtocol1();
  }
  return tables;
}

const std::array<FamilyRegisterTable, kFamilyCount>& Tables() {
  // Built once, on first use; every later call gets the same array.
  static const auto tables = BuildTables();
  return tables;
}

const RegisterSlot* Slot(int family, int group, int slot) {
  // Out-of-range indices and empty slots (address 0) both give nullptr, which the callers below
  // turn into their fallback values.
  if (group < 0 || group >= kRegisterGroups || slot < 0 || slot >= kRegisterSlots) return nullptr;
  const RegisterSlot& s = RegisterTable(family).groups[group][slot];
  return s.address != 0 ? &s : nullptr;
}

const ProtocolRegister* ProtocolAt(int family, int index) {
  if (index < 0 || index >= kProtocolRegisters) return nullptr;
  const ProtocolRegister& p = RegisterTable(family).protocol[index];
  return p.address != 0 ? &p : nullptr;
}

const OperationModeRegister* OperationModeAt(int family, int index) {
  if (index < 0 || index >= kOperationModeRegisters) return nullptr;
  const OperationModeRegister& m = RegisterTable(family).operationMode[index];
  return m.address != 0 ? &m : nullptr;
}

constexpr std::array<const char*, kBaudCodeCount> kBaudTexts = {
    "9600 Baud", "19200 Baud", "38400 Baud", "57600 Baud", "115200 Baud", "230400 Baud", "460800 Baud"};
constexpr std::array<int32_t, kBaudCodeCount> kBaudRates = {9600, 19200, 38400, 57600, 115200, 230400, 460800};

std::string Hex2(unsigned value) { return HexByte(static_cast<uint8_t>(value & 0xFFu)); }

}  // namespace

const FamilyRegisterTable& RegisterTable(int family) {
  const auto& tables = Tables();
  // An out-of-range family gets the empty table 0, so every lookup on it finds no register.
  if (family < 0 || family >= kFamilyCount) return tables[0];
  return tables[family];
}

uint8_t RegisterAddress(int family, int group, int slot) {
  const RegisterSlot* s = Slot(family, group, slot);
  return s ? s->address : 0;
}

std::string RegisterName(int family, int group, int slot) {
  const RegisterSlot* s = Slot(family, group, slot);
  return s ? s->name : "Register";
}

uint8_t RegisterDefault(int family, int group, int slot) {
  const RegisterSlot* s = Slot(family, group, slot);
  return s ? s->defaultValue : 0;
}

std::string_view RegisterHelpText(int family, int group, int slot) {
  const RegisterSlot* s = Slot(family, group, slot);
  return s ? HelpText(s->helpText) : std::string_view{};
}

std::string_view HelpText(int number) {
  if (number < 1 || number > kHelpTextCount) return {};
  return kHelpTexts[number - 1];
}

int RegisterImmediateNumber(int family, int group, int slot) {
  const RegisterSlot* s = Slot(family, group, slot);
  return s ? s->immediate : kNoImmediate;
}

uint8_t ProtocolAddress(int family, int index) {
  const ProtocolRegister* p = ProtocolAt(family, index);
  return p ? p->address : 0;
}

uint8_t ProtocolDefault(int family, int index) {
  const ProtocolRegister* p = ProtocolAt(family, index);
  return p ? p->defaultValue : 0;
}

std::string ProtocolBitName(int family, int index, int bit) {
  const ProtocolRegister* p = ProtocolAt(family, index);
  if (p && bit >= 0 && bit < 8 && p->bitNames[bit]) return p->bitNames[bit];
  // For example, family 5, first protocol register, bit 2 has no name and gives "Bit 3". A bit
  // outside 0..7 also takes this form.
  return "Bit " + std::to_string(bit + 1);
}

int FlagImmediateNumber(int family, int index, int bit) {
  const ProtocolRegister* p = ProtocolAt(family, index);
  if (!p || bit < 0 || bit >= 8) return kNoImmediate;
  return p->immediate[bit];
}

uint8_t OperationModeAddress(int family, int index) {
  const OperationModeRegister* m = OperationModeAt(family, index);
  return m ? m->address : 0;
}

uint8_t OperationModeDefault(int family, int index) {
  const OperationModeRegister* m = OperationModeAt(family, index);
  return m ? m->defaultValue : 0;
}

int HighestBaudCode(int family) { return RegisterTable(family).highestBaudCode; }

std::string_view BaudCodeText(int code) {
  // An out-of-range code falls back to code 0, which is "9600 Baud".
  if (code < 0 || code >= kBaudCodeCount) code = 0;
  return kBaudTexts[code];
}

int32_t BaudCodeRate(int code) {
  // An out-of-range code falls back to code 0, which is 9600.
  if (code < 0 || code >= kBaudCodeCount) code = 0;
  return kBaudRates[code];
}

// A value above the family's highest code is shown as code 0: family 1 (highest code 3) with a
// value of 05h shows 9600 Baud.
int BaudCodeForDisplay(int family, uint8_t value) { return value > HighestBaudCode(family) ? 0 : value; }

// Takes the first slot named "Baud Rate", searching group by group. On false, group and slot are
// left untouched, as happens for an out-of-range family.
bool FindBaudRateSlot(int family, int& group, int& slot) {
  for (int g = 0; g < kRegisterGroups; ++g) {
    for (int s = 0; s < kRegisterSlots; ++s) {
      const RegisterSlot* r = Slot(family, g, s);
      if (r && std::string_view(r->name) == "Baud Rate") {
        group = g;
        slot = s;
        return true;
      }
    }
  }
  return false;
}

RegisterValues FactoryDefaults(int family) {
  // Empty slots get 0, since RegisterDefault falls back to it.
  RegisterValues v;
  for (int g = 0; g < kRegisterGroups; ++g)
    for (int s = 0; s < kRegisterSlots; ++s) v.registers[g][s] = RegisterDefault(family, g, s);
  for (int i = 0; i < kProtocolRegisters; ++i) v.protocol[i] = ProtocolDefault(family, i);
  for (int i = 0; i < kOperationModeRegisters; ++i) v.operationMode[i] = OperationModeDefault(family, i);
  return v;
}

// For each group: its present slots, then the protocol register and the operation-mode register
// that have the group's number. Family 4 gives 0Ah, 0Ch, 0Fh, 10h, 11h, 12h, 14h, 15h, 0Bh and
// 0Eh, then 16h to 19h and 13h.
std::vector<RegisterLocation> RegisterLocations(int family) {
  std::vector<RegisterLocation> order;
  for (int g = 0; g < kRegisterGroups; ++g) {
    for (int s = 0; s < kRegisterSlots; ++s)
      if (uint8_t a = RegisterAddress(family, g, s)) order.push_back({RegisterLocation::Value, g, s, a});
    if (uint8_t a = ProtocolAddress(family, g)) order.push_back({RegisterLocation::Protocol, g, 0, a});
    if (uint8_t a = OperationModeAddress(family, g)) order.push_back({RegisterLocation::OperationMode, g, 0, a});
  }
  return order;
}

uint8_t& ValueAt(RegisterValues& values, const RegisterLocation& where) {
  switch (where.kind) {
    // at() throws std::out_of_range for a group or slot outside the arrays.
    case RegisterLocation::Protocol: return values.protocol.at(where.group);
    case RegisterLocation::OperationMode: return values.operationMode.at(where.group);
    case RegisterLocation::Value: break;
  }
  return values.registers.at(where.group).at(where.slot);
}

uint8_t ValueAt(const RegisterValues& values, const RegisterLocation& where) {
  // The cast only lets the two overloads share one lookup; the value is read and never written.
  return ValueAt(const_cast<RegisterValues&>(values), where);
}

std::vector<std::pair<uint8_t, uint8_t>> RegisterWrites(int family, const RegisterValues& values) {
  std::vector<std::pair<uint8_t, uint8_t>> writes;
  // Pairs of address and value in RegisterLocations order, so Apply Settings writes in the order
  // the registers were read.
  for (const RegisterLocation& where : RegisterLocations(family)) writes.emplace_back(where.address, ValueAt(values, where));
  return writes;
}

std::vector<std::pair<uint8_t, uint8_t>> FactoryDefaultRegisters(int family) {
  // The family's defaults, in the same write order as Apply Settings.
  return RegisterWrites(family, FactoryDefaults(family));
}

std::vector<uint8_t> RegisterReadOrder(int family) {
  std::vector<uint8_t> order;
  for (const RegisterLocation& where : RegisterLocations(family)) order.push_back(where.address);
  return order;
}

std::vector<bool> OperationModeSelection(int family, const RegisterValues& values) {
  const FamilyRegisterTable& t = RegisterTable(family);
  std::vector<bool> selected;
  for (const OperationModeEntry& e : t.operationModeEntries) {
    // In protocol mode an entry needs an exact match on bits 5 and 6: a protocol value of 21h
    // masks to 20h and selects only "ISO14443B". Otherwise any overlap with the mask selects the
    // entry.
    if (t.operationModeInProtocol)
      selected.push_back(e.mask == (values.protocol[0] & 0x60));
    else
      selected.push_back((e.mask & values.operationMode[0]) != 0);
  }
  return selected;
}

bool ApplyOperationModeSelection(int family, RegisterValues& values, const std::vector<bool>& selected, int caret) {
  const FamilyRegisterTable& t = RegisterTable(family);
  const auto& entries = t.operationModeEntries;
  // Families without card-type entries change nothing and return false.
  if (entries.empty()) return false;
  if (t.operationModeInProtocol) {
    // In protocol mode only the entry at caret counts, and selected is not used.
    if (caret < 0 || caret >= static_cast<int>(entries.size())) return false;
    const uint8_t before = values.protocol[0];
    // Replaces only bits 5 and 6. A value of 41h with caret 2 (mask 20h) becomes 21h, and true is
    // returned.
    values.protocol[0] = static_cast<uint8_t>((before & ~0x60) | entries[caret].mask);
    return values.protocol[0] != before;
  }
  const uint8_t before = values.operationMode[0];
  uint8_t value = before;
  // Only entries whose wanted state differs from what before shows change their bits, and bits
  // outside every mask are kept. Extra elements of either list are ignored. For example, family 3
  // at 3Fh with "Tagit" cleared becomes 3Dh.
  for (size_t i = 0; i < entries.size() && i < selected.size(); ++i) {
    const bool shown = (entries[i].mask & before) != 0;
    if (selected[i] == shown) continue;
    if (selected[i])
      value |= entries[i].mask;
    else
      value &= static_cast<uint8_t>(~entries[i].mask);
  }
  values.operationMode[0] = value;
  return value != before;
}

uint8_t ImmediateRegisterAddress(int family, int number) {
  if (number < 0) return 0;
  // Negative numbers return 0 at once. Otherwise the first slot carrying the number wins,
  // searching group by group.
  for (int g = 0; g < kRegisterGroups; ++g)
    for (int s = 0; s < kRegisterSlots; ++s)
      if (RegisterImmediateNumber(family, g, s) == number) return RegisterAddress(family, g, s);
  return 0;
}

bool ImmediateFlagTarget(int family, int number, ImmediateFlag& target) {
  if (number < 0) return false;
  for (int i = 0; i < kProtocolRegisters; ++i) {
    for (int bit = 0; bit < 8; ++bit) {
      // Protocol registers are searched in index order, then bit by bit, and the first bit
      // carrying the number wins.
      if (FlagImmediateNumber(family, i, bit) != number) continue;
      target.address = ProtocolAddress(family, i);
      // Number 8 names the two-bit field of bits 4 and 5, which is found at bit 4: mask 30h, shift
      // 4. Any other number is a single bit; for example, number 7 on register 13h gives mask 08h,
      // shift 3.
      target.mask = number == 8 ? 0x30 : static_cast<uint8_t>(1u << bit);
      target.shift = number == 8 ? 4 : bit;
      return true;
    }
  }
  return false;
}

uint8_t FlagImmediateState(uint8_t registerValue, int bit, int immediate) {
  // Returns the two-bit field for immediate 8: a register value of 20h gives 2.
  if (immediate == 8) return (registerValue >> 4) & 0x03;
  if (bit < 0 || bit >= 8) return 0;
  return (registerValue >> bit) & 0x01;
}

// ---- Edit-register window ----

namespace {
// Position i of the special register's slider and arrows stands for entry i. ModulationIndex maps
// a value back to its position.
constexpr std::array<uint8_t, kModulationSteps> kModulation = {
    0x3F, 0x3E, 0x3D, 0x3C, 0x3B, 0x3A, 0x39, 0x38, 0x2F, 0x2E, 0x37, 0x2D, 0x2C, 0x36, 0x2B,
    0x2A, 0x35, 0x29, 0x28, 0x1F, 0x34, 0x1E, 0x27, 0x1D, 0x1C, 0x26, 0x33, 0x1B, 0x1A, 0x25,
    0x19, 0x18, 0x0F, 0x24, 0x32, 0x0E, 0x17, 0x0D, 0x0C, 0x16, 0x23, 0x0B, 0x0A, 0x15, 0x09,
    0x08, 0x14, 0x22, 0x31, 0x07, 0x06, 0x13, 0x05, 0x04, 0x12, 0x21, 0x03, 0x02, 0x11, 0x01};
}  // namespace

// 1Dh is the "Modulation" slot in the tables of families 6 and 7; every other family gets -1.
int SpecialRegisterAddress(int family) { return (family == 6 || family == 7) ? 0x1D : -1; }

std::span<const uint8_t, kModulationSteps> ModulationValues() { return kModulation; }

int ModulationIndex(uint8_t value) {
  // A linear search in which the first match wins; a value not in the table gives -1.
  for (int i = 0; i < kModulationSteps; ++i)
    if (kModulation[i] == value) return i;
  return -1;
}

std::string PadHexField(std::string_view text) {
  std::string padded(text);
  // Pads on the left with '0' to two characters: "A" becomes "0A" and "" becomes "00". Longer text
  // is kept as it is.
  if (padded.size() < 2) padded.insert(0, 2 - padded.size(), '0');
  return padded;
}

// ---- Settings section ----

std::string RegisterSectionText(const RegisterValues& values) {
  // Writes every slot of every group, empty ones included, with CRLF line ends and a closing blank
  // line. The keys follow the same pattern that KeyTarget looks for.
  std::string text = "[Register]\r\n";
  for (int g = 0; g < kRegisterGroups; ++g) {
    for (int s = 0; s < kRegisterSlots; ++s)
      text += "Register_" + std::to_string(g) + "_" + std::to_string(s) + " = " + Hex2(values.registers[g][s]) + "\r\n";
    text += "Protocol_" + std::to_string(g) + " = " + Hex2(values.protocol[g]) + "\r\n";
    // OperationMode keys exist only for group numbers below kOperationModeRegisters.
    if (g < kOperationModeRegisters)
      text += "OperationMode_" + std::to_string(g) + " = " + Hex2(values.operationMode[g]) + "\r\n";
  }
  text += "\r\n";
  return text;
}

namespace {

uint8_t* KeyTarget(RegisterValues& values, std::string_view key) {
  for (int g = 0; g < kRegisterGroups; ++g) {
    // Compares without regard to case against each key name RegisterSectionText writes. An unknown
    // key gives nullptr and is ignored.
    for (int s = 0; s < kRegisterSlots; ++s)
      if (EqualsIgnoringCase(key, "Register_" + std::to_string(g) + "_" + std::to_string(s))) return &values.registers[g][s];
    if (EqualsIgnoringCase(key, "Protocol_" + std::to_string(g))) return &values.protocol[g];
    if (g < kOperationModeRegisters && EqualsIgnoringCase(key, "OperationMode_" + std::to_string(g)))
      return &values.operationMode[g];
  }
  return nullptr;
}

}  // namespace

bool ReadRegisterSection(std::string_view settingsText, RegisterValues& values) {
  const std::optional<std::string> body = settings::FindSection(settingsText, "Register");
  // Without the section, values stay unchanged and false is returned.
  if (!body) return false;
  // Keys absent from the section keep the values already held. Each value is parsed as hex and cut
  // to its low byte.
  settings::ParseBody(*body, [&](const std::string& key, const std::string& value) {
    if (uint8_t* target = KeyTarget(values, key)) *target = static_cast<uint8_t>(ParseHexText(value) & 0xFF);
  });
  return true;
}

// ---- Listing ----

std::string RegisterListing(int family, const RegisterValues& values) {
  std::string out;
  // Pads with spaces up to the width. Longer text is kept whole, so a long name shifts the columns
  // that follow it.
  auto pad = [](std::string text, size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
  };
  for (int g = 0; g < kRegisterGroups; ++g) {
    for (int s = 0; s < kRegisterSlots; ++s) {
      // Empty slots are skipped, so each family lists only its own registers.
      if (!RegisterAddress(family, g, s)) continue;
      out += pad("Reg. " + std::to_string(g + 1) + " slot " + std::to_string(s + 1), 16) +
             Hex2(RegisterAddress(family, g, s)) + "h  " + pad(RegisterName(family, g, s), 24) +
             Hex2(values.registers[g][s]) + "\n";
    }
  }
  for (int i = 0; i < kProtocolRegisters; ++i) {
    if (!ProtocolAddress(family, i)) continue;
    std::string set;
    for (int bit = 0; bit < 8; ++bit) {
      // Builds a list of the names of the set bits: 41h on the first protocol register of family 4
      // gives "Auto Start, Extend Protocol".
      if (!(values.protocol[i] >> bit & 1)) continue;
      if (!set.empty()) set += ", ";
      set += ProtocolBitName(family, i, bit);
    }
    out += pad("Prot. " + std::to_string(i + 1), 16) + Hex2(ProtocolAddress(family, i)) + "h  " +
           pad("Protocol", 24) + Hex2(values.protocol[i]) + (set.empty() ? "" : "  " + set) + "\n";
  }
  const FamilyRegisterTable& t = RegisterTable(family);
  for (int i = 0; i < kOperationModeRegisters; ++i) {
    if (!OperationModeAddress(family, i)) continue;
    std::string set;
    // Only the first operation-mode register has card-type names to list.
    if (i == 0) {
      const std::vector<bool> selected = OperationModeSelection(family, values);
      for (size_t e = 0; e < selected.size(); ++e) {
        if (!selected[e]) continue;
        if (!set.empty()) set += ", ";
        set += t.operationModeEntries[e].name;
      }
    }
    out += pad("Op. mode " + std::to_string(i + 1), 16) + Hex2(OperationModeAddress(family, i)) + "h  " +
           pad("Operation Mode", 24) + Hex2(values.operationMode[i]) + (set.empty() ? "" : "  " + set) + "\n";
  }
  // Families that keep the card type in the protocol register list it on separate "Card type"
  // lines, one per matching entry.
  if (t.operationModeInProtocol) {
    const std::vector<bool> selected = OperationModeSelection(family, values);
    for (size_t e = 0; e < selected.size(); ++e)
      if (selected[e]) out += pad("Card type", 16) + t.operationModeEntries[e].name + "\n";
  }
  return out;
}
