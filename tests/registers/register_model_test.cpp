/*
 * Checks the register model against fixed expectations: per-family tables of register addresses,
 * names, defaults, help texts and immediate numbers, the bit names of the protocol registers, and
 * the baud-code and operation-mode helpers. It also covers the text forms built from a
 * RegisterValues set. RegisterSectionText and ReadRegisterSection must round-trip through the
 * "[Register]" section, and RegisterListing builds the readable listing. Family numbers run from 0
 * to 8. Family 0, and an out-of-range family such as 9, behave as an empty family: address 0, the
 * placeholder name "Register" and no immediate number. Address 0 in any table means the slot is
 * absent.
 */
#include <gtest/gtest.h>

#include <set>

#include "registers/register_model.h"

namespace {

// One expected row for a (family, group, slot) triple. helpText is an index passed to HelpText,
// and immediate is kNoImmediate where the slot cannot be changed at once.
struct SlotCase {
  int family, group, slot;
  uint8_t address;
  const char* name;
  uint8_t defaultValue;
  int helpText;
  int immediate;
};

// Spot checks: each family's first and last slots, the registers families disagree about, and
// every register that carries an immediate number in one family but not in another.
const SlotCase kSlots[] = {
    {1, 0, 0, 0x04, "Station ID", 0x01, 1, kNoImmediate},
    {1, 0, 1, 0x06, "Baud Rate", 0x00, 2, kNoImmediate},
    {1, 0, 2, 0x00, "Register", 0x00, 0, kNoImmediate},
    {2, 0, 2, 0x07, "TMR low", 0xFF, 3, kNoImmediate},
    {2, 0, 3, 0x08, "TMR high", 0x00, 3, kNoImmediate},
    {3, 0, 2, 0x0D, "Binary Watchdog Timer", 0xFE, 4, kNoImmediate},
    {3, 0, 3, 0x0F, "Timeout Value", 0x0A, 5, kNoImmediate},
    {3, 0, 5, 0x12, "Number of Blocks", 0x01, 7, kNoImmediate},
    {4, 0, 0, 0x0A, "Station ID", 0x01, 1, kNoImmediate},
    {4, 0, 2, 0x0F, "Timeout Value", 0x0A, 8, 0},
    {4, 0, 4, 0x11, "TMR high", 0x03, 9, 2},
    {4, 0, 5, 0x12, "Type B Framing", 0x23, 10, kNoImmediate},
    {4, 0, 7, 0x15, "Reset Recovery Time", 0x25, 12, 4},
    {4, 1, 0, 0x16, "AFI", 0x00, 13, kNoImmediate},
    {4, 1, 1, 0x17, "Sel. Time ISO14443A", 0x05, 14, 5},
    {4, 1, 3, 0x19, "Sel. Time SR176", 0x10, 16, 7},
    {4, 1, 4, 0x00, "Register", 0x00, 0, kNoImmediate},
    {5, 0, 2, 0x0F, "Timeout Value", 0x0A, 17, kNoImmediate},
    {5, 0, 6, 0x15, "Reset Recovery Time", 0x0A, 12, kNoImmediate},
    {5, 0, 7, 0x00, "Register", 0x00, 0, kNoImmediate},
    {5, 1, 0, 0x16, "EM4002 Settings", 0xA9, 20, kNoImmediate},
    {5, 1, 2, 0x18, "EM4050 Settings", 0x69, 22, kNoImmediate},
    {5, 1, 3, 0x19, "HITAG1 Settings", 0x5E, 23, kNoImmediate},
    {5, 1, 5, 0x1B, "Q5 Settings", 0xA9, 25, kNoImmediate},
    {6, 0, 7, 0x15, "Reset Recovery Time", 0x25, 12, 4},
    {6, 1, 0, 0x16, "AFI", 0x00, 13, 8},
    {6, 1, 1, 0x17, "Sel. Time ISO14443A", 0x10, 14, 5},
    {6, 1, 4, 0x1A, "Sel. Time ISO15693", 0x20, 26, 11},
    {6, 1, 5, 0x1D, "Modulation", 0x05, 27, 9},
    {6, 1, 6, 0x1E, "Threshold", 0xEB, 28, 10},
    {6, 1, 7, 0x00, "Register", 0x00, 0, kNoImmediate},
    {7, 1, 4, 0x1D, "Modulation", 0x05, 27, 9},
    {7, 1, 5, 0x1E, "Threshold", 0xEB, 28, 10},
    {7, 1, 6, 0x00, "Register", 0x00, 0, kNoImmediate},
    {8, 0, 2, 0x07, "Reset Off Time", 0x10, 11, kNoImmediate},
    {8, 0, 4, 0x09, "Threshold", 0xFF, 28, kNoImmediate},
    {0, 0, 0, 0x00, "Register", 0x00, 0, kNoImmediate},
    {9, 0, 0, 0x00, "Register", 0x00, 0, kNoImmediate},   // out of range: as family 0
    {4, 3, 0, 0x00, "Register", 0x00, 0, kNoImmediate},   // no fourth group
};

// Each row is checked through all five lookups. A single wrong table entry therefore shows up
// under the SCOPED_TRACE of its family, group and slot.
TEST(RegisterModel, SlotsAsTabled) {
  for (const SlotCase& c : kSlots) {
    SCOPED_TRACE(testing::Message() << "family " << c.family << " group " << c.group << " slot " << c.slot);
    EXPECT_EQ(RegisterAddress(c.family, c.group, c.slot), c.address);
    EXPECT_EQ(RegisterName(c.family, c.group, c.slot), c.name);
    EXPECT_EQ(RegisterDefault(c.family, c.group, c.slot), c.defaultValue);
    // Compares against HelpText(index) rather than literal text, so only the mapping from slot to
    // text is tested here; the texts themselves are checked below.
    EXPECT_EQ(RegisterHelpText(c.family, c.group, c.slot), HelpText(c.helpText));
    EXPECT_EQ(RegisterImmediateNumber(c.family, c.group, c.slot), c.immediate);
  }
}

TEST(RegisterModel, HelpTextsWordForWord) {
  // First and last words of a few texts, and the non-ASCII characters some of them carry.
  EXPECT_EQ(HelpText(2), "The baud rate register defines the communication speed of the reader device.");
  // The prefix is taken with substr(0, 24), so the expected string has exactly 24 characters and
  // stops mid-word.
  EXPECT_EQ(HelpText(1).substr(0, 24), "The station ID is used i");
  // The texts are UTF-8: C2h B5h is the micro sign and C2h AEh the registered sign, spelled as
  // escapes so the test does not depend on the source file's encoding.
  EXPECT_TRUE(HelpText(3).find("ca. 300 \xC2\xB5s.") != std::string_view::npos);
  EXPECT_TRUE(HelpText(6).find("ICode\xC2\xAE and Tagit\xC2\xAE tags.") != std::string_view::npos);
  EXPECT_TRUE(HelpText(17).ends_with("Value FFh indicates infinite delay.."));
  EXPECT_TRUE(HelpText(25).starts_with("The Q5 tag has its own Gain"));
  EXPECT_TRUE(HelpText(28).ends_with("For further informations refer to Philips documentation."));
  EXPECT_EQ(HelpText(11),
            "The Reset Off Time register represents the field off time in ms. This register is used for the "
            "select, continuous read and multi tag commands.");
  // Index 0 and index 29 both give an empty text, so a slot with help index 0 (every placeholder
  // "Register" row) shows no help.
  EXPECT_TRUE(HelpText(0).empty());
  EXPECT_TRUE(HelpText(29).empty());
  // Inserting every valid index into a set and expecting kHelpTextCount entries proves that no two
  // indices share the same text.
  std::set<std::string_view> distinct;
  for (int i = 1; i <= kHelpTextCount; ++i) distinct.insert(HelpText(i));
  EXPECT_EQ(distinct.size(), static_cast<size_t>(kHelpTextCount));
}

// Expected contents of one protocol register ("Prot. index+1"), with the name and immediate number
// of each of its eight bits, bit 0 first.
struct ProtocolCase {
  int family, index;
  uint8_t address, defaultValue;
  std::array<const char*, 8> names;
  std::array<int, 8> immediate;
};

// Short alias so the immediate arrays below stay readable.
constexpr int N = kNoImmediate;
// Where one function is spread over two bits, both bits carry the same name and number. An example
// is "Rst. Recov. Time Mult.", which is number 8 on bits 4 and 5 of family 4's Prot. 2. Family 7's
// Prot. 3 has address 0, so it is absent and keeps the generic "Bit n" names.
const ProtocolCase kProtocols[] = {
    {1, 0, 0x05, 0x01, {"Auto Start", "Protocol", "Extend ID", "Binary Timeout", "Multitag", "Bit 6", "Bit 7", "Bit 8"},
     {N, N, N, N, N, N, N, N}},
    {2, 0, 0x05, 0x01,
     {"Auto Start", "Protocol", "Extend ID", "Binary Timeout", "Multitag", "Operation Mode", "Operation Mode", "Bit 8"},
     {N, N, N, N, N, N, N, N}},
    {3, 0, 0x0B, 0x01,
     {"Auto Start", "Protocol", "Lock Mode", "Binary Timeout", "LED", "Single Shot", "Page Read", "Extend ID"},
     {N, N, N, N, N, N, N, N}},
    {4, 0, 0x0B, 0x41,
     {"Auto Start", "Protocol", "Multitag", "New SN Mode", "LED", "Single Shot", "Extend Protocol", "Extend ID"},
     {N, N, 0, 1, 2, 3, 4, 5}},
    {4, 1, 0x13, 0x00,
     {"Dis. Multitag Reset", "Dis. Startup Message", "Binary Frame v2", "Noisy Environment", "Rst. Recov. Time Mult.",
      "Rst. Recov. Time Mult.", "En. ISO14443B Anticoll.", "Bit 8"},
     {6, N, N, 7, 8, 8, N, N}},
    {5, 0, 0x0B, 0x01, {"Auto Start", "Protocol", "Bit 3", "Lock Mode", "LED", "Single Shot", "Page Read", "Bit 8"},
     {N, N, N, N, N, N, N, N}},
    {5, 1, 0x10, 0x00,
     {"Compatibility Mode", "Dis. Startup Message", "Binary Frame v2", "Noisy Environment", "Bit 5", "Bit 6", "Bit 7",
      "Bit 8"},
     {N, N, N, N, N, N, N, N}},
    {6, 1, 0x13, 0x00,
     {"Dis. Multitag Reset", "Dis. Startup Message", "Binary Frame v2", "Noisy Environment", "Rst. Recov. Time Mult.",
      "Rst. Recov. Time Mult.", "En. ISO14443B Anticoll.", "Dis. ISO Error Handling"},
     {6, N, N, 7, 8, 8, 9, 10}},
    {6, 2, 0x1B, 0x00,
     {"Dis. 14443-4 Timeouts", "10%ASK ISO15693", "Bit 3", "Bit 4", "Bit 5", "Bit 6", "Bit 7", "Bit 8"},
     {11, 12, N, N, N, N, N, N}},
    {7, 1, 0x13, 0x00,
     {"Dis. Multitag Reset", "Dis. Startup Message", "Binary Frame v2", "Noisy Environment", "Rst. Recov. Time Mult.",
      "Rst. Recov. Time Mult.", "En. ISO14443B Anticoll.", "Dis. ISO Error Handling"},
     {6, N, N, 7, 8, 8, 9, 10}},
    {7, 2, 0x00, 0x00, {"Bit 1", "Bit 2", "Bit 3", "Bit 4", "Bit 5", "Bit 6", "Bit 7", "Bit 8"},
     {N, N, N, N, N, N, N, N}},
    {8, 0, 0x05, 0x01, {"Auto Start", "Protocol", "Extend ID", "Binary Timeout", "Multitag", "Bit 6", "Bit 7", "Bit 8"},
     {N, N, N, N, N, N, N, N}},
    {0, 0, 0x00, 0x00, {"Bit 1", "Bit 2", "Bit 3", "Bit 4", "Bit 5", "Bit 6", "Bit 7", "Bit 8"},
     {N, N, N, N, N, N, N, N}},
};

TEST(RegisterModel, ProtocolRegistersAsTabled) {
  for (const ProtocolCase& c : kProtocols) {
    // The trace prints index + 1, matching the one-based "Prot." naming used in listings.
    SCOPED_TRACE(testing::Message() << "family " << c.family << " Prot. " << c.index + 1);
    EXPECT_EQ(ProtocolAddress(c.family, c.index), c.address);
    EXPECT_EQ(ProtocolDefault(c.family, c.index), c.defaultValue);
    for (int bit = 0; bit < 8; ++bit) {
      EXPECT_EQ(ProtocolBitName(c.family, c.index, bit), c.names[bit]) << "bit " << bit;
      EXPECT_EQ(FlagImmediateNumber(c.family, c.index, bit), c.immediate[bit]) << "bit " << bit;
    }
  }
}

TEST(RegisterModel, FamilyLevelFacts) {
  struct Case {
    int family, highestBaud;
    uint8_t opModeAddress, opModeDefault;
    // Count of slots in the value groups whose address is non-zero, over all groups and slots.
    size_t registers;  // present value registers
  };
  // Families 1, 2 and 8 have no operation-mode register (address 0). The highest baud code ranges
  // from 3 to 6, and the present-register counts range from 2 to 15.
  const Case cases[] = {{0, 0, 0, 0, 0},       {1, 3, 0, 0, 2},       {2, 3, 0, 0, 4},
                        {3, 3, 0x0E, 0x3F, 6}, {4, 6, 0x0E, 0xFF, 12}, {5, 4, 0x0E, 0xFF, 13},
                        {6, 6, 0x0E, 0xFF, 15}, {7, 6, 0x0E, 0xFF, 14}, {8, 3, 0, 0, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    EXPECT_EQ(HighestBaudCode(c.family), c.highestBaud);
    EXPECT_EQ(OperationModeAddress(c.family, 0), c.opModeAddress);
    EXPECT_EQ(OperationModeDefault(c.family, 0), c.opModeDefault);
    // The second operation-mode register has address 0 in every family listed, including family 0.
    EXPECT_EQ(OperationModeAddress(c.family, 1), 0);
    size_t present = 0;
    for (int g = 0; g < kRegisterGroups; ++g)
      for (int s = 0; s < kRegisterSlots; ++s) present += RegisterAddress(c.family, g, s) != 0;
    EXPECT_EQ(present, c.registers);
    // Group 2 stays empty in every family although RegisterValues and the section text still carry
    // it.
    for (int s = 0; s < kRegisterSlots; ++s) EXPECT_EQ(RegisterAddress(c.family, 2, s), 0) << "no third group";
    int group = -1, slot = -1;
    // FindBaudRateSlot reports its position through the two out parameters. It fails only for
    // family 0, and the slot it finds must be named "Baud Rate".
    EXPECT_EQ(FindBaudRateSlot(c.family, group, slot), c.family != 0);
    if (c.family != 0) {
      EXPECT_EQ(RegisterName(c.family, group, slot), "Baud Rate");
    }
  }
}

TEST(RegisterModel, BaudCodes) {
  EXPECT_EQ(BaudCodeText(0), "9600 Baud");
  EXPECT_EQ(BaudCodeText(4), "115200 Baud");
  EXPECT_EQ(BaudCodeText(6), "460800 Baud");
  // Code 7 is beyond the table and yields the same text as code 0; likewise code -1 yields 9600.
  EXPECT_EQ(BaudCodeText(7), "9600 Baud");
  EXPECT_EQ(BaudCodeRate(3), 57600);
  EXPECT_EQ(BaudCodeRate(5), 230400);
  EXPECT_EQ(BaudCodeRate(-1), 9600);
  // A stored code above the family's highest shows as code 0.
  EXPECT_EQ(BaudCodeForDisplay(5, 4), 4);
  EXPECT_EQ(BaudCodeForDisplay(5, 5), 0);
  EXPECT_EQ(BaudCodeForDisplay(1, 3), 3);
  EXPECT_EQ(BaudCodeForDisplay(1, 4), 0);
  EXPECT_EQ(BaudCodeForDisplay(6, 6), 6);
  // 0x46 is a stored byte with high bits set, far above family 6's highest code 6, so it is shown
  // as code 0 rather than masked.
  EXPECT_EQ(BaudCodeForDisplay(6, 0x46), 0);
}

// FactoryDefaultRegisters yields (address, value) pairs in the order they are written to the
// reader, value registers before the protocol and operation-mode registers of the same group.
TEST(RegisterModel, FactoryDefaultsInWriteOrder) {
  using Writes = std::vector<std::pair<uint8_t, uint8_t>>;
  EXPECT_TRUE(FactoryDefaultRegisters(0).empty());
  // Family 1 writes Station ID (04h), Baud Rate (06h), then Prot. 1 (05h), matching the slot and
  // protocol tables above.
  EXPECT_EQ(FactoryDefaultRegisters(1), (Writes{{0x04, 0x01}, {0x06, 0x00}, {0x05, 0x01}}));
  EXPECT_EQ(FactoryDefaultRegisters(3), (Writes{{0x0A, 0x01}, {0x0C, 0x00}, {0x0D, 0xFE}, {0x0F, 0x0A}, {0x11, 0x00},
                                                {0x12, 0x01}, {0x0B, 0x01}, {0x0E, 0x3F}}));
  // Group 1, Prot. 1, operation mode, then group 2 and Prot. 2, then Prot. 3.
  const Writes six = FactoryDefaultRegisters(6);
  // Fifteen present value registers, three protocol registers and one operation-mode register.
  // Indices 0 to 7 are group 0, 8 is Prot. 1, 9 the operation mode, 10 to 16 group 1, 17 Prot. 2
  // and 18 Prot. 3.
  ASSERT_EQ(six.size(), 15u + 3u + 1u);
  EXPECT_EQ(six[7], (std::pair<uint8_t, uint8_t>{0x15, 0x25}));
  EXPECT_EQ(six[8], (std::pair<uint8_t, uint8_t>{0x0B, 0x41}));
  EXPECT_EQ(six[9], (std::pair<uint8_t, uint8_t>{0x0E, 0xFF}));
  EXPECT_EQ(six[10], (std::pair<uint8_t, uint8_t>{0x16, 0x00}));
  EXPECT_EQ(six[16], (std::pair<uint8_t, uint8_t>{0x1E, 0xEB}));
  EXPECT_EQ(six[17], (std::pair<uint8_t, uint8_t>{0x13, 0x00}));
  EXPECT_EQ(six[18], (std::pair<uint8_t, uint8_t>{0x1B, 0x00}));

  // FactoryDefaults gives the same defaults as a RegisterValues set indexed by group and slot.
  // Absent slots are 0 there rather than missing.
  const RegisterValues four = FactoryDefaults(4);
  EXPECT_EQ(four.registers[0][4], 0x03);  // "TMR high"
  EXPECT_EQ(four.protocol[0], 0x41);
  EXPECT_EQ(four.registers[1][4], 0x00);  // empty slot
  EXPECT_EQ(FactoryDefaults(0), RegisterValues{});
  // Each family's addresses are distinct: a simulated EEPROM filled from the pairs loses nothing.
  for (int family = 0; family < kFamilyCount; ++family) {
    std::set<uint8_t> addresses;
    for (auto [address, value] : FactoryDefaultRegisters(family)) addresses.insert(address);
    // A duplicate address would make the set smaller than the pair list.
    EXPECT_EQ(addresses.size(), FactoryDefaultRegisters(family).size()) << family;
  }
}

// One operation-mode case: the two source bytes and the expected checked state of each entry.
struct SelectionCase {
  int family;
  uint8_t prot1, opMode;
  std::vector<bool> selected;
};

// Families 3 to 7 read entries from operationMode[0]. Family 2 reads them from bits 5 and 6 of
// protocol[0], e.g. 40h selects entry 0, 00h entry 1 and 21h entry 2, while 60h matches none.
// Families 0, 1 and 8 have no entries.
TEST(RegisterModel, OperationModeSelectionFromValues) {
  const SelectionCase cases[] = {
      {0, 0x00, 0xFF, {}},
      {1, 0x60, 0xFF, {}},
      {8, 0x60, 0xFF, {}},
      {2, 0x40, 0x00, {true, false, false}},
      {2, 0x00, 0x00, {false, true, false}},
      {2, 0x21, 0xFF, {false, false, true}},
      {2, 0x60, 0xFF, {false, false, false}},  // no entry has both bits
      {3, 0x00, 0x3F, {true, true, true, true, true, true}},
      {3, 0x00, 0x05, {true, false, false, true, false, false}},
      {4, 0x00, 0x02, {false, true, false}},
      {5, 0x00, 0x41, {true, false, false, false, false, false, true}},
      {6, 0x00, 0x20, {false, false, true, false, false, true, false}},
      {7, 0x00, 0xF8, {false, false, false}},
  };
  for (const SelectionCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "family " << c.family << " prot " << int(c.prot1) << " mode " << int(c.opMode));
    RegisterValues v;
    v.protocol[0] = c.prot1;
    v.operationMode[0] = c.opMode;
    EXPECT_EQ(OperationModeSelection(c.family, v), c.selected);
    // The selection vector always has one element per table entry, even when nothing is selected.
    EXPECT_EQ(RegisterTable(c.family).operationModeEntries.size(), c.selected.size());
  }
}

// ApplyOperationModeSelection takes the desired selection plus the index of the entry just changed
// (the caret). It returns whether any value changed.
TEST(RegisterModel, OperationModeSelectionToValues) {
  RegisterValues v;
  // Families 3 to 7: selected masks set, unselected cleared; other bits are kept.
  v.operationMode[0] = 0xFF;
  // From FFh, entry 1 is unselected, so its mask 02h is cleared, giving FDh. Entries 0 and 2 were
  // already set.
  EXPECT_TRUE(ApplyOperationModeSelection(4, v, {true, false, true}, 1));
  EXPECT_EQ(v.operationMode[0], 0xFD);
  v.operationMode[0] = 0x00;
  // From 00h, entries 1 and 6 are selected: 02h | 40h = 42h.
  EXPECT_TRUE(ApplyOperationModeSelection(5, v, {false, true, false, false, false, false, true}, 6));
  EXPECT_EQ(v.operationMode[0], 0x42);
  // Applying the selection read from the same values changes nothing, so the result is false.
  EXPECT_FALSE(ApplyOperationModeSelection(5, v, OperationModeSelection(5, v), 0));

  // Family 6: "ICode UID" and "ISO15693" share bit 5; switching either one on sets it, and
  // switching either one off (while the other shows selected too) clears it.
  v.operationMode[0] = 0x00;
  // Turning on entry 2 sets bit 5 (20h). Entry 5 then reads as selected too, because it shares
  // that bit.
  EXPECT_TRUE(ApplyOperationModeSelection(6, v, {false, false, true, false, false, false, false}, 2));
  EXPECT_EQ(v.operationMode[0], 0x20);
  EXPECT_EQ(OperationModeSelection(6, v), (std::vector<bool>{false, false, true, false, false, true, false}));
  // Both entries now show selected; passing entry 5 as unselected with caret 5 clears the shared
  // bit, dropping entry 2 as well.
  EXPECT_TRUE(ApplyOperationModeSelection(6, v, {false, false, true, false, false, false, false}, 5));
  EXPECT_EQ(v.operationMode[0], 0x00);
  v.operationMode[0] = 0x20;
  EXPECT_TRUE(ApplyOperationModeSelection(6, v, {false, false, false, false, false, true, false}, 2));
  EXPECT_EQ(v.operationMode[0], 0x00);
  v.operationMode[0] = 0x00;
  EXPECT_TRUE(ApplyOperationModeSelection(6, v, {false, false, false, false, false, true, false}, 5));
  EXPECT_EQ(v.operationMode[0], 0x20);

  // Family 2: bits 5 and 6 of "Prot. 1" take the mask of the entry at the caret.
  v = {};
  // 7Fh with caret 2 stores entry 2's pattern in bits 5 and 6: bit 5 set, bit 6 cleared, giving
  // 3Fh. Caret 1 then clears both, giving 1Fh. The operation-mode byte is untouched.
  v.protocol[0] = 0x7F;
  EXPECT_TRUE(ApplyOperationModeSelection(2, v, {false, false, true}, 2));
  EXPECT_EQ(v.protocol[0], 0x3F);
  EXPECT_TRUE(ApplyOperationModeSelection(2, v, {false, true, false}, 1));
  EXPECT_EQ(v.protocol[0], 0x1F);
  EXPECT_EQ(v.operationMode[0], 0x00);

  // Families 1 and 8 and an empty family: nothing.
  for (int family : {0, 1, 8}) {
    // Starting from the defaults, these families report no change and leave every value as it was.
    RegisterValues w = FactoryDefaults(family);
    EXPECT_FALSE(ApplyOperationModeSelection(family, w, {true, true}, 0));
    EXPECT_EQ(w, FactoryDefaults(family));
  }
}

// ImmediateRegisterAddress gives the register that an immediate number sets. It gives 0 where the
// family has no such register, the number is not immediate there, or the number is negative.
TEST(RegisterModel, ImmediateTargets) {
  EXPECT_EQ(ImmediateRegisterAddress(6, 0), 0x0F);
  EXPECT_EQ(ImmediateRegisterAddress(6, 11), 0x1A);  // "Sel. Time ISO15693"
  EXPECT_EQ(ImmediateRegisterAddress(7, 11), 0x00);  // family 7 has no such register
  EXPECT_EQ(ImmediateRegisterAddress(4, 8), 0x00);   // family 4's "AFI" cannot be set at once
  EXPECT_EQ(ImmediateRegisterAddress(5, 0), 0x00);
  EXPECT_EQ(ImmediateRegisterAddress(6, -1), 0x00);
  struct Case {
    int family, number;
    bool found;
    uint8_t address, mask;
    int shift;
  };
  // ImmediateFlagTarget fills address, mask and shift, e.g. family 4 number 8 is the two-bit field
  // 30h of 13h, shifted by 4. It returns false for unknown numbers, leaving the target unused.
  const Case cases[] = {{4, 0, true, 0x0B, 0x04, 2},  {4, 5, true, 0x0B, 0x80, 7}, {4, 8, true, 0x13, 0x30, 4},
                        {4, 9, false, 0, 0, 0},       {6, 10, true, 0x13, 0x80, 7}, {6, 12, true, 0x1B, 0x02, 1},
                        {7, 12, false, 0, 0, 0},      {5, 0, false, 0, 0, 0},      {1, 0, false, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "family " << c.family << " number " << c.number);
    ImmediateFlag target;
    ASSERT_EQ(ImmediateFlagTarget(c.family, c.number, target), c.found);
    if (!c.found) continue;
    EXPECT_EQ(target.address, c.address);
    EXPECT_EQ(target.mask, c.mask);
    EXPECT_EQ(target.shift, c.shift);
  }
}

TEST(RegisterModel, FlagImmediateState) {
  // The arguments are the register value, the bit of the box used and the immediate number. A
  // one-bit flag gives that bit, e.g. 04h at bit 2 gives 1.
  EXPECT_EQ(FlagImmediateState(0x04, 2, 0), 1);
  EXPECT_EQ(FlagImmediateState(0xFB, 2, 0), 0);
  EXPECT_EQ(FlagImmediateState(0x80, 7, 5), 1);
  // Number 8 sends the two-bit field of bits 4 and 5, whichever of the two boxes was used.
  EXPECT_EQ(FlagImmediateState(0x20, 4, 8), 2);
  EXPECT_EQ(FlagImmediateState(0x30, 5, 8), 3);
  EXPECT_EQ(FlagImmediateState(0xCF, 5, 8), 0);
}

// Keys appear group by group: the eight Register_g_s lines, then Protocol_g, then OperationMode_g
// for groups 0 and 1 only. Values are two uppercase hex digits, lines end in CRLF and the section
// ends with a blank line.
TEST(RegisterSection, WrittenInKeyOrder) {
  RegisterValues v = FactoryDefaults(6);
  v.registers[2][7] = 0xAB;
  const std::string text = RegisterSectionText(v);
  EXPECT_TRUE(text.starts_with("[Register]\r\nRegister_0_0 = 01\r\nRegister_0_1 = 00\r\n"));
  EXPECT_NE(text.find("Register_0_7 = 25\r\nProtocol_0 = 41\r\nOperationMode_0 = FF\r\nRegister_1_0 = 00\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("Register_1_7 = 00\r\nProtocol_1 = 00\r\nOperationMode_1 = 00\r\nRegister_2_0 = 00\r\n"),
            std::string::npos);
  EXPECT_TRUE(text.ends_with("Register_2_7 = AB\r\nProtocol_2 = 00\r\n\r\n"));
  EXPECT_EQ(text.find("OperationMode_2"), std::string::npos);
}

// The saved text has other sections before and after "[Register]"; reading must pick out just that
// section and restore every field, including group 2 and the second operation mode.
TEST(RegisterSection, RoundTripAndReadingRules) {
  RegisterValues v = FactoryDefaults(5);
  v.registers[2][0] = 0x12;  // third group: kept as read although no family shows it
  v.operationMode[1] = 0x7E;
  const std::string saved = "[Terminal]\r\nLoop = 1\r\n\r\n" + RegisterSectionText(v) + "[KSW]\r\nX = 1\r\n\r\n";
  RegisterValues read;
  ASSERT_TRUE(ReadRegisterSection(saved, read));
  EXPECT_EQ(read, v);
  EXPECT_EQ(RegisterSectionText(read), RegisterSectionText(v));

  // Blanks and case do not matter; unknown keys are skipped; missing keys keep their value;
  // only the low byte of a value counts.
  RegisterValues w = FactoryDefaults(4);
  // Section and key names match regardless of blanks and case, and "1 F" reads as 1Fh once the
  // blank is dropped. "1234" keeps only its low byte, 34h, and the unknown key Foo is ignored.
  ASSERT_TRUE(ReadRegisterSection("[ register ]\r\nregister_2_0 = 12\r\nFoo = 3\r\nPROTOCOL_1 = 1 F\r\n"
                                  "OperationMode_0=1234\r\n\r\n",
                                  w));
  EXPECT_EQ(w.registers[2][0], 0x12);
  EXPECT_EQ(w.protocol[1], 0x1F);
  EXPECT_EQ(w.operationMode[0], 0x34);
  EXPECT_EQ(w.registers[0][4], 0x03);

  // Only the first matching section counts; other sections and a missing one change nothing.
  RegisterValues x;
  // A second "[Register]" section is ignored, so the first value 02h wins over 03h.
  ASSERT_TRUE(ReadRegisterSection("[Register]\r\nProtocol_0 = 02\r\n\r\n[Register]\r\nProtocol_0 = 03\r\n", x));
  EXPECT_EQ(x.protocol[0], 0x02);
  RegisterValues y = FactoryDefaults(7);
  // A wrong section name, malformed brackets, a header with no lines after it, or empty text all
  // return false, and y keeps its defaults.
  EXPECT_FALSE(ReadRegisterSection("[Terminal]\r\nRegister_0_0 = 33\r\n", y));
  EXPECT_FALSE(ReadRegisterSection("[Std Register]\r\nRegister_0_0 = 33\r\n", y));
  EXPECT_FALSE(ReadRegisterSection("]]][[[", y));
  EXPECT_FALSE(ReadRegisterSection("[Register]", y));
  EXPECT_FALSE(ReadRegisterSection("", y));
  EXPECT_EQ(y, FactoryDefaults(7));
}

// The listing uses one-based group and slot numbers, then the address with an "h" suffix and the
// padded name. The value in hex follows, and then the names of set bits or selected operation-mode
// entries. For 21h in family 6, that is the entries for bits 0 and 5.
TEST(RegisterListing, ShowsRegistersAndSetBits) {
  RegisterValues v = FactoryDefaults(6);
  v.operationMode[0] = 0x21;
  const std::string text = RegisterListing(6, v);
  EXPECT_NE(text.find("Reg. 1 slot 1   0Ah  Station ID              01\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Reg. 2 slot 6   1Dh  Modulation              05\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Prot. 1         0Bh  Protocol                41  Auto Start, Extend Protocol\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Prot. 3         1Bh  Protocol                00\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Op. mode 1      0Eh  Operation Mode          21  ICode UID, ISO14443A, ISO15693\n"),
            std::string::npos)
      << text;
  // Family 2 lists its operation mode as a "Card type" line derived from Prot. 1, since it has no
  // operation-mode register.
  EXPECT_EQ(RegisterListing(2, FactoryDefaults(2)).find("Card type       ISO14443A\n") != std::string::npos, true);
  EXPECT_TRUE(RegisterListing(0, v).empty());
}

}  // namespace

namespace {

// Only families 6 and 7 have the special register, at 1Dh ("Modulation"); the others give -1.
TEST(EditRegisterModel, ModulationTableAndPadding) {
  EXPECT_EQ(SpecialRegisterAddress(6), 0x1D);
  EXPECT_EQ(SpecialRegisterAddress(7), 0x1D);
  for (int family : {0, 1, 4, 5, 8}) EXPECT_EQ(SpecialRegisterAddress(family), -1) << family;
  // The modulation table has 60 distinct values, starting at 3Fh and descending. ModulationIndex
  // gives a value's position or -1 when the value is not in the table.
  const auto table = ModulationValues();
  EXPECT_EQ(table[0], 0x3F);
  EXPECT_EQ(table[1], 0x3E);
  EXPECT_EQ(table[32], 0x0F);
  EXPECT_EQ(table[59], 0x01);
  std::set<uint8_t> distinct(table.begin(), table.end());
  EXPECT_EQ(distinct.size(), 60u);
  EXPECT_EQ(ModulationIndex(0x3F), 0);
  EXPECT_EQ(ModulationIndex(0x05), 52);  // the factory default is a table value
  EXPECT_EQ(ModulationIndex(0x40), -1);
  EXPECT_EQ(ModulationIndex(0x00), -1);
  EXPECT_EQ(ModulationIndex(0x10), -1);
  // PadHexField left-pads to two digits, and empty input becomes "00".
  EXPECT_EQ(PadHexField("5"), "05");
  EXPECT_EQ(PadHexField(""), "00");
  EXPECT_EQ(PadHexField("A5"), "A5");
}

}  // namespace
