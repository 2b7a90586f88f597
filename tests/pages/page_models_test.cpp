// The three page descriptions: the parameters of every command in both protocol modes, the
// tidying of their fields, the instruction list and their settings sections.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "pages/iso_commands_page_model.h"
#include "pages/operations_page_model.h"
#include "pages/ticketing_page_model.h"

namespace {

using cardpage::FieldTexts;
using cardpage::Parameters;

// Builds a string from byte values, casting each int to char, so binary expectations with a
// leading count and zero bytes can be written as numbers.
std::string Bin(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out.push_back(static_cast<char>(b));
  return out;
}

// One command of one page: field texts changed from the defaults, then what each mode sends.
struct ParameterCase {
  const char* name;
  // The builder is a closure over one page's command, so cases from all three pages fit in one
  // table.
  std::function<Parameters(const FieldTexts&, bool)> build;
  FieldTexts texts;
  std::string ascii;
  std::string binary;
};

template <class Model>
FieldTexts With(std::vector<std::pair<int, std::string>> changes) {
  // Model only has to supply kPage; the adapter structs below give each page namespace that shape.
  FieldTexts texts = cardpage::Defaults(Model::kPage);
  for (auto& [field, text] : changes) texts[static_cast<size_t>(field)] = std::move(text);
  return texts;
}

// Ops, Tick and Iso exist only so that With can take a page as a type argument.
struct Ops {
  static constexpr const cardpage::PageDescription& kPage = operations_page::kPage;
};
struct Tick {
  static constexpr const cardpage::PageDescription& kPage = ticketing_page::kPage;
};
struct Iso {
  static constexpr const cardpage::PageDescription& kPage = iso_commands_page::kPage;
};

// Each factory binds a command to its page's CommandParameters, giving the (texts, ascii) form the
// table stores.
auto OpsCommand(operations_page::Command c) {
  return [c](const FieldTexts& t, bool ascii) { return operations_page::CommandParameters(c, t, ascii); };
}
auto TickCommand(ticketing_page::Command c) {
  return [c](const FieldTexts& t, bool ascii) { return ticketing_page::CommandParameters(c, t, ascii); };
}
auto IsoCommand(iso_commands_page::Command c) {
  return [c](const FieldTexts& t, bool ascii) { return iso_commands_page::CommandParameters(c, t, ascii); };
}

TEST(PageParameters, EveryCommandInBothModes) {
  namespace op = operations_page;
  namespace tk = ticketing_page;
  namespace iso = iso_commands_page;
  // The three default field sets are built once and reused by the cases that change nothing.
  const FieldTexts ops = With<Ops>({});
  const FieldTexts tick = With<Tick>({});
  const FieldTexts isoDefaults = With<Iso>({});
  // Binary is a count of the bytes after it plus the ASCII hex as bytes; for login, 8 counts 01,
  // AA and six key bytes. <CR> sends a carriage return, 0Dh, and an empty KeyType drops out. An
  // odd digit count stays whole in ASCII but loses its last digit in binary (0412345 against 04 12
  // 34). A command with no parameters sends an empty string and a zero count.
  const std::vector<ParameterCase> cases{
      // Std. Operations
      {"login", OpsCommand(op::Login), ops, "01AAA0A1A2A3A4A5", Bin({8, 0x01, 0xAA, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5})},
      {"login stored key", OpsCommand(op::Login), With<Ops>({{op::Key, "<CR>"}}), "01AA\r", Bin({3, 0x01, 0xAA, 0x0D})},
      {"login without type", OpsCommand(op::Login), With<Ops>({{op::KeyType, ""}, {op::Key, "FFFFFFFFFFFF"}}),
       "01FFFFFFFFFFFF", Bin({7, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
      {"login without type, stored key", OpsCommand(op::Login), With<Ops>({{op::KeyType, ""}, {op::Key, "<CR>"}}),
       "01\r", Bin({2, 0x01, 0x0D})},
      {"login 8-digit key", OpsCommand(op::Login), With<Ops>({{op::Sector, "0F"}, {op::KeyType, "BB"}, {op::Key, "12345678"}}),
       "0FBB12345678", Bin({6, 0x0F, 0xBB, 0x12, 0x34, 0x56, 0x78})},
      {"read block", OpsCommand(op::ReadBlock), ops, "00", Bin({1, 0x00})},
      {"write block", OpsCommand(op::WriteBlock), With<Ops>({{op::Block, "04"}, {op::BlockData, "00112233445566778899AABBCCDDEEFF"}}),
       "0400112233445566778899AABBCCDDEEFF",
       Bin({17, 0x04, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF})},
      {"write block odd data", OpsCommand(op::WriteBlock), With<Ops>({{op::Block, "04"}, {op::BlockData, "12345"}}),
       "0412345", Bin({3, 0x04, 0x12, 0x34})},
      {"write block no data", OpsCommand(op::WriteBlock), With<Ops>({{op::Block, "04"}}), "04", Bin({1, 0x04})},
      {"lock block", OpsCommand(op::LockBlock), With<Ops>({{op::Block, "05"}}), "05", Bin({1, 0x05})},
      {"read register", OpsCommand(op::ReadRegister), With<Ops>({{op::Register, "0C"}}), "0C", Bin({1, 0x0C})},
      {"write register", OpsCommand(op::WriteRegister), With<Ops>({{op::Register, "0C"}, {op::RegisterData, "03"}}),
       "0C03", Bin({2, 0x0C, 0x03})},
      {"read user port", OpsCommand(op::ReadUserPort), ops, "", Bin({0})},
      {"write user port off", OpsCommand(op::WriteUserPort), ops, "00", Bin({1, 0x00})},
      {"write user port on", OpsCommand(op::WriteUserPort), With<Ops>({{op::UserPort, "1"}}), "01", Bin({1, 0x01})},
      // Ticketing
      {"ticketing login", TickCommand(tk::Login), With<Tick>({{tk::Key, "<CR>"}}), "01AA\r", Bin({3, 0x01, 0xAA, 0x0D})},
      {"read value", TickCommand(tk::Read), With<Tick>({{tk::Block, "05"}}), "05", Bin({1, 0x05})},
      {"write value", TickCommand(tk::Write), With<Tick>({{tk::Block, "05"}, {tk::ValueBlockData, "000000FF"}}),
       "05000000FF", Bin({5, 0x05, 0x00, 0x00, 0x00, 0xFF})},
      {"write value of 7 digits", TickCommand(tk::Write), With<Tick>({{tk::Block, "05"}, {tk::ValueBlockData, "1234567"}}),
       "051234567", Bin({4, 0x05, 0x12, 0x34, 0x56})},
      {"increment", TickCommand(tk::Increment), With<Tick>({{tk::Block, "05"}}), "0500000001", Bin({5, 0x05, 0, 0, 0, 1})},
      {"decrement", TickCommand(tk::Decrement), With<Tick>({{tk::Block, "05"}, {tk::Value, "00000100"}}), "0500000100",
       Bin({5, 0x05, 0, 0, 1, 0})},
      {"copy", TickCommand(tk::Copy), With<Tick>({{tk::Block, "05"}, {tk::Destination, "06"}}), "0506", Bin({2, 0x05, 0x06})},
      {"ticketing defaults", TickCommand(tk::Write), tick, "0000000000", Bin({5, 0, 0, 0, 0, 0})},
      // ISO Commands: the fixed commands
      {"req a", IsoCommand(iso::ReqA), isoDefaults, "", Bin({0})},
      {"wake up a", IsoCommand(iso::WakeUpA), isoDefaults, "", Bin({0})},
      {"halt a", IsoCommand(iso::HaltA), isoDefaults, "", Bin({0})},
      {"rats", IsoCommand(iso::Rats), isoDefaults, "00", Bin({1, 0x00})},
      {"pps", IsoCommand(iso::Pps), isoDefaults, "0000", Bin({2, 0x00, 0x00})},
      {"req b", IsoCommand(iso::ReqB), isoDefaults, "", Bin({0})},
      {"wake up b", IsoCommand(iso::WakeUpB), isoDefaults, "", Bin({0})},
      {"deselect", IsoCommand(iso::Deselect), isoDefaults, "010FC2", Bin({3, 0x01, 0x0F, 0xC2})},
      {"inventory", IsoCommand(iso::Inventory), isoDefaults, "030A260100", Bin({5, 0x03, 0x0A, 0x26, 0x01, 0x00})},
      // ISO Commands: the custom command
      {"apdu select file", IsoCommand(iso::Send),
       With<Iso>({{iso::Ins, "A4"}, {iso::P1, "04"}, {iso::Lc, "02"}, {iso::Data, "3F00"}}), "0200A40400023F00",
       Bin({8, 0x02, 0x00, 0xA4, 0x04, 0x00, 0x02, 0x3F, 0x00})},
      {"apdu defaults", IsoCommand(iso::Send), isoDefaults, "0200E20000", Bin({5, 0x02, 0x00, 0xE2, 0x00, 0x00})},
      {"apdu empty", IsoCommand(iso::Send),
       With<Iso>({{iso::Cla, ""}, {iso::Ins, ""}, {iso::P1, ""}, {iso::P2, ""}}), "02", Bin({1, 0x02})},
      {"apdu with cid, nad, le, lower case", IsoCommand(iso::Send),
       With<Iso>({{iso::Flags, "0a0b0c"}, {iso::Ins, "b0"}, {iso::Le, "10"}}), "0a0b0c00b0000010",
       Bin({8, 0x0A, 0x0B, 0x0C, 0x00, 0xB0, 0x00, 0x00, 0x10})},
  };
  // Each case must build without error in both modes before its data is compared, and a failure
  // names the case.
  for (const ParameterCase& c : cases) {
    const Parameters ascii = c.build(c.texts, true);
    const Parameters binary = c.build(c.texts, false);
    EXPECT_TRUE(ascii.ok && binary.ok) << c.name;
    EXPECT_EQ(ascii.data, c.ascii) << c.name;
    EXPECT_EQ(binary.data, c.binary) << c.name;
  }
}

TEST(PageParameters, BlockDataBeyondTheLimitsIsRefused) {
  namespace op = operations_page;
  // 1 block byte + 253 data bytes is the most a binary command carries.
  FieldTexts texts = With<Ops>({{op::BlockData, std::string(2 * 253, 'A')}});
  EXPECT_TRUE(op::CommandParameters(op::WriteBlock, texts, false).ok);
  // Two more hex digits add a 254th data byte, one past the limit, so the build must fail with an
  // error message.
  texts[op::BlockData] += "AA";
  const Parameters binary = op::CommandParameters(op::WriteBlock, texts, false);
  EXPECT_FALSE(binary.ok);
  EXPECT_FALSE(binary.error.empty());
  // ASCII: 2 + 509 characters fit, one more does not.
  texts[op::BlockData] = std::string(509, 'A');
  EXPECT_TRUE(op::CommandParameters(op::WriteBlock, texts, true).ok);
  // One more character makes 2 + 510 = 512, past the limit, so the build fails.
  texts[op::BlockData] += "A";
  EXPECT_FALSE(op::CommandParameters(op::WriteBlock, texts, true).ok);
  // The longest custom ISO command the field limits allow still fits both modes.
  namespace iso = iso_commands_page;
  // Flags take 3 bytes, CLA, INS, P1 and P2 take 4, Lc 1, the 486 data digits 243, and Le 1, for
  // 252 bytes in all.
  FieldTexts apdu = With<Iso>({{iso::Flags, "020304"}, {iso::Lc, "FF"}, {iso::Data, std::string(486, 'E')}, {iso::Le, "00"}});
  const Parameters longestAscii = iso::CommandParameters(iso::Send, apdu, true);
  ASSERT_TRUE(longestAscii.ok);
  // ASCII sends those 252 bytes as 504 hex characters.
  EXPECT_EQ(longestAscii.data.size(), 504u);
  const Parameters longestBinary = iso::CommandParameters(iso::Send, apdu, false);
  ASSERT_TRUE(longestBinary.ok);
  // The binary count byte covers all 252 bytes.
  EXPECT_EQ(static_cast<uint8_t>(longestBinary.data[0]), 252);
}

TEST(PageTidying, EachPagesFields) {
  namespace op = operations_page;
  namespace tk = ticketing_page;
  namespace iso = iso_commands_page;
  // reader is TidyText's third argument, and some fields pad only when it is true. For example,
  // ValueBlockData 5 stays 5 without it and becomes 00000005 with it.
  struct Case {
    const cardpage::FieldDescription& field;
    const char* text;
    bool reader;
    const char* tidied;
  } cases[] = {
      {op::kFields[op::Sector], "", true, ""},
      {op::kFields[op::Sector], "1", true, "01"},
      {op::kFields[op::KeyType], "", true, ""},
      {op::kFields[op::KeyType], "A", true, "0A"},
      {op::kFields[op::Key], "12345", true, "000000012345"},
      {op::kFields[op::Key], "12345678", true, "12345678"},
      {op::kFields[op::Key], "<CR>", true, "<CR>"},
      {op::kFields[op::Block], "", true, "00"},
      {op::kFields[op::BlockData], "123", true, "123"},
      {op::kFields[op::Register], "", true, "00"},
      {op::kFields[op::RegisterData], "7", true, "07"},
      {tk::kFields[tk::Sector], "", false, ""},
      {tk::kFields[tk::Key], "ABC", false, "000000000ABC"},
      {tk::kFields[tk::ValueBlockData], "5", false, "5"},
      {tk::kFields[tk::ValueBlockData], "5", true, "00000005"},
      {tk::kFields[tk::Value], "", true, "00000000"},
      {tk::kFields[tk::Block], "3", false, "3"},
      {tk::kFields[tk::Destination], "", true, "00"},
      {iso::kFields[iso::Cla], "", true, ""},
      {iso::kFields[iso::P1], "1", true, "01"},
      {iso::kFields[iso::P2], "", true, ""},
      {iso::kFields[iso::Ins], "5", true, "05"},
      {iso::kFields[iso::Ins], "", true, "00"},
      {iso::kFields[iso::Ins], "a4", true, "a4"},
      {iso::kFields[iso::Data], "123", true, "0123"},
      {iso::kFields[iso::Flags], "20304", true, "020304"},
      {iso::kFields[iso::Lc], "2", true, "02"},
      {iso::kFields[iso::Le], "", true, ""},
  };
  // Keys pad on the left to 12 digits unless they have 8 digits or read <CR>. ISO data gains a
  // leading 0. Sector, KeyType, CLA, P2 and Le may stay empty, while empty Ins, Block and Register
  // tidy to 00.
  for (const Case& c : cases) {
    EXPECT_EQ(cardpage::TidyText(c.text, c.field, c.reader), c.tidied) << c.field.key << " '" << c.text << "'";
  }
  // The ISO fields keep lower case; the others are upper-case fields.
  EXPECT_EQ(cardpage::FilterInput("a4", iso::kFields[iso::Ins].input), "a4");
  EXPECT_EQ(cardpage::FilterInput("a4", op::kFields[op::Block].input), "A4");
  // <CR> passes the filter unchanged, so the stored-key marker can be typed into a key field.
  EXPECT_EQ(cardpage::FilterInput("<CR>", tk::kFields[tk::Key].input), "<CR>");
}

TEST(IsoInstructionList, InsAndListSelectEachOther) {
  namespace iso = iso_commands_page;
  // The list has 19 items, and one of them is the unknown entry.
  EXPECT_EQ(iso::kInstructions.size(), 19u);
  EXPECT_EQ(iso::InstructionForIns("E2"), 0);
  // Lookup by INS ignores case, so a4 finds item 12.
  EXPECT_EQ(iso::InstructionForIns("a4"), 12);
  EXPECT_EQ(iso::kInstructions[12].text, "Select File");
  // An INS that is not in the list, such as 05 or 00, maps to the unknown item.
  EXPECT_EQ(iso::InstructionForIns("05"), iso::kUnknownInstruction);
  EXPECT_EQ(iso::InstructionForIns("00"), iso::kUnknownInstruction);
  EXPECT_EQ(iso::kInstructions[iso::kUnknownInstruction].text, "Unknown Command Code");
  EXPECT_EQ(iso::InstructionForIns("20"), 16);
  EXPECT_EQ(iso::InstructionForIns("D2"), 18);
  // InsForInstruction gives upper-case hex, and the unknown item gives an empty INS.
  EXPECT_EQ(iso::InsForInstruction(12), "A4");
  EXPECT_EQ(iso::InsForInstruction(2), "0E");
  EXPECT_EQ(iso::InsForInstruction(iso::kUnknownInstruction), "");
  // Every item but the unknown one selects itself back through its INS.
  for (int item = 0; item < 19; ++item) {
    if (item != iso::kUnknownInstruction) {
      EXPECT_EQ(iso::InstructionForIns(iso::InsForInstruction(item)), item);
    }
  }
}

TEST(PageSections, DefaultsAreWrittenExactly) {
  // With defaults, every field is written in the page's order, and an empty field is written as
  // key = with nothing after.
  EXPECT_EQ(cardpage::SectionText(operations_page::kPage, cardpage::Defaults(operations_page::kPage)),
            "[StandardOperations]\r\nSector = 01\r\nKeyType = AA\r\nKey = A0A1A2A3A4A5\r\nBlock = 00\r\n"
            "BlockData = \r\nRegister = 00\r\nRegisterData = 00\r\nUserPort = 0\r\n\r\n");
  EXPECT_EQ(cardpage::SectionText(ticketing_page::kPage, cardpage::Defaults(ticketing_page::kPage)),
            "[Ticketing]\r\nSector = 01\r\nKeyType = AA\r\nKey = A0A1A2A3A4A5\r\nBlock = 00\r\n"
            "ValueBlockData = 00000000\r\nValue = 00000001\r\nDestination = 00\r\n\r\n");
  EXPECT_EQ(cardpage::SectionText(iso_commands_page::kPage, cardpage::Defaults(iso_commands_page::kPage)),
            "[ISOCommands]\r\nFlags = 02\r\nCLA = 00\r\nINS = E2\r\nP1 = 00\r\nP2 = 00\r\nLc = \r\nData = \r\n"
            "Le = \r\n\r\n");
}

// Texts are given per field in page order: eight for operations, seven for ticketing, eight for
// ISO.
TEST(PageSections, ChangedValuesRoundTripByteForByte) {
  struct Case {
    const cardpage::PageDescription& page;
    FieldTexts texts;
  } cases[] = {
      {operations_page::kPage, {"", "", "<CR>", "3F", "0011", "0C", "", "1"}},
      {ticketing_page::kPage, {"0F", "BB", "12345678", "", "7FFFFFFF", "", "06"}},
      {iso_commands_page::kPage, {"020304", "", "a4", "04", "", "02", "3f00", ""}},
  };
  for (const Case& c : cases) {
    const std::string text = cardpage::SectionText(c.page, c.texts);
    // Loaded over a file that holds every other section too.
    const std::string file = "[Register]\r\nRegister_0_0 = 01\r\n\r\n" + text + "[Terminal]\r\nLoop = 0\r\n\r\n";
    FieldTexts loaded = cardpage::Defaults(c.page);
    // ReadSection must find its own section among the others in the file and read only that one.
    ASSERT_TRUE(cardpage::ReadSection(c.page, file, loaded)) << c.page.section;
    EXPECT_EQ(loaded, c.texts) << c.page.section;
    // Writing the loaded texts gives back the same text, so a load followed by a save changes
    // nothing.
    EXPECT_EQ(cardpage::SectionText(c.page, loaded), text);
  }
}

TEST(PageSections, ValuesBeyondTheFieldLimitsLoadCut) {
  namespace tk = ticketing_page;
  // Fields missing from the file keep what texts held before, here the defaults.
  FieldTexts texts = cardpage::Defaults(tk::kPage);
  const std::string file = "[Ticketing]\r\nSector = 1234\r\nKey = FFFFFFFFFFFFFFFF\r\nValueBlockData = 123456789A\r\n"
                           "Destination = zz\r\n\r\n";
  ASSERT_TRUE(cardpage::ReadSection(tk::kPage, file, texts));
  // Over-long values are cut to the field length from the start: 1234 becomes 12, a 16-digit key
  // becomes 12 digits, and 10 digits of value data become 8.
  EXPECT_EQ(texts[tk::Sector], "12");
  EXPECT_EQ(texts[tk::Key], "FFFFFFFFFFFF");
  EXPECT_EQ(texts[tk::ValueBlockData], "12345678");
  // zz is filtered out entirely, which leaves Destination empty rather than at its default.
  EXPECT_EQ(texts[tk::Destination], "");
  // Value is not in the file, so it keeps its default.
  EXPECT_EQ(texts[tk::Value], "00000001");
}

}  // namespace
