// The Wiegand administration card: the bytes of every written page in both modes, reading a
// card back, and each warning from a damaged page.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "pages/wiegand_page_model.h"

namespace {

using namespace wiegand_page;

using Page = std::array<uint8_t, 16>;
using Card = std::map<uint8_t, Page>;

// Builds a raw byte string from small ints, one char per int. In binary answers the first byte is
// the count, so {1, 'N'} is a one-byte "N" answer.
std::string Bin(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out.push_back(static_cast<char>(b));
  return out;
}

// Reads the first 32 hex digits as 16 bytes and ignores any text after them. Shorter or non-hex
// input makes stoul throw.
Page PageFromHex(const std::string& hex) {
  Page page{};
  for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<uint8_t>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
  return page;
}

// Gives two upper-case hex digits per byte, so a page always becomes 32 characters. The 3-byte
// buffer holds the two digits and snprintf's terminating NUL.
std::string Hex(const Page& page) {
  std::string out;
  char buffer[3];
  for (uint8_t b : page) {
    std::snprintf(buffer, sizeof buffer, "%02X", b);
    out += buffer;
  }
  return out;
}

// The reader's side of "read block" and "write block" on a card held as blocks.
struct FakeReader {
  // Maps block number to page. A block with no entry makes Read answer "N", as an empty card does.
  Card card;
  bool ascii = false;
  // Holds every requested block in request order, so tests can check which blocks a read touched,
  // e.g. {4, 5, 6}.
  std::vector<uint8_t> blocksRead;

  // In ASCII mode the block is the first two hex digits. In binary mode byte 0 is a count and byte
  // 1 the block. A known block answers 32 hex digits in ASCII, or a count of 16 followed by the 16
  // bytes in binary.
  std::string Read(const std::string& parameters) {
    const uint8_t block = ascii ? static_cast<uint8_t>(std::stoul(parameters.substr(0, 2), nullptr, 16))
                                : static_cast<uint8_t>(parameters.at(1));
    blocksRead.push_back(block);
    const auto found = card.find(block);
    if (found == card.end()) return ascii ? "N" : Bin({1, 'N'});
    if (ascii) return Hex(found->second);
    return char(16) + std::string(found->second.begin(), found->second.end());
  }
  // Stores one written page; checks the parameters have exactly one block and 16 bytes.
  void Write(const std::string& parameters) {
    // ASCII parameters are 2 hex digits of block plus 32 of page, 34 characters in all.
    if (ascii) {
      ASSERT_EQ(parameters.size(), 34u) << parameters;
      card[static_cast<uint8_t>(std::stoul(parameters.substr(0, 2), nullptr, 16))] = PageFromHex(parameters.substr(2));
    } else {
      // The binary frame is count 11h (block plus 16 bytes, 17), then the block, then 16 bytes: 18
      // bytes.
      ASSERT_EQ(parameters.size(), 18u);
      ASSERT_EQ(parameters[0], 0x11);
      Page page{};
      for (size_t i = 0; i < 16; ++i) page[i] = static_cast<uint8_t>(parameters[2 + i]);
      card[static_cast<uint8_t>(parameters[1])] = page;
    }
  }
};

// Starts from the page defaults and overwrites each listed field by its index. If a field is
// listed twice, the later text wins.
FieldTexts With(std::vector<std::pair<Field, std::string>> changes) {
  FieldTexts texts = Defaults(kPage);
  for (auto& [field, text] : changes) texts[static_cast<size_t>(field)] = text;
  return texts;
}

// Keeps the text of log lines whose colour is 3. In these tests those are the warnings and errors.
std::vector<std::string> RedLines(const std::vector<LogLine>& log) {
  std::vector<std::string> out;
  for (const LogLine& line : log) {
    if (line.colour == 3) out.push_back(line.text);
  }
  return out;
}

// Keeps lines of colour 2. In these tests those are the "Page n:" headers and the success line.
std::vector<std::string> BlueLines(const std::vector<LogLine>& log) {
  std::vector<std::string> out;
  for (const LogLine& line : log) {
    if (line.colour == 2) out.push_back(line.text);
  }
  return out;
}

// CRC_B of FF FF FF FF FF FF is 0C66h, of A0..A5 D70Dh, of 11..66 605Ah (computed by hand
// from the X.25 definition).
constexpr char kDefaultUserPage[] = "FFFFFFFFFFFF660C010000280001" "0000";
// Default administration page: the same key and CRC as the user page, then key type byte 01,
// administration sector 01 and six zero bytes.
constexpr char kDefaultAdminPage[] = "FFFFFFFFFFFF660C0101" "000000000000";

// One write case. The ASCII list gives the parameters of each page in the order they are written;
// the binary form is derived from it.
struct WriteCase {
  const char* name;
  FieldTexts texts;
  std::vector<std::string> ascii;  // parameters of each page in ASCII mode
};

// The block comes from sector × 4 mod 256: 01 gives 04, 10h gives 40h, 40h gives 00h. Page 0 is
// A5A5A5 plus a command byte. The user page follows at B + 1, and the administration page at B +
// 2, or at B + 1 when the user page is off.
TEST(WiegandWrite, PagesInBothModes) {
  const std::vector<WriteCase> cases = {
      {"defaults: update, both pages, sector 01 = block 04",
       Defaults(kPage),
       {"04A5A5A515000000000000000000000000", std::string("05") + kDefaultUserPage,
        std::string("06") + kDefaultAdminPage}},
      {"sector 10h gives block 40h; reset, administration page only at B + 1",
       With({{LoginSector, "10"}, {Operation, "1"}, {UserActive, "0"}, {AdminKey, "A0A1A2A3A4A5"},
             {AdminKeyType, "1"}, {AdminSector, "3F"}}),
       {"40A5A5A544000000000000000000000000", "41A0A1A2A3A4A50DD7023F000000000000"}},
      {"sector 40h wraps to block 00h; get version still writes the checked user page",
       With({{LoginSector, "40"}, {Operation, "0"}, {AdminActive, "0"}, {UserKey, "112233445566"},
             {UserKeyType, "1"}, {UserSector, "02"}, {UserBlock, "09"}, {UserBits, "1A"}, {UserStart, "10"},
             {Beep, "2"}}),
       {"00A5A5A500000000000000000000000000", "011122334455665A600202091A10100000"}},
      {"beep off; fields shorter than their width are padded before writing",
       With({{AdminActive, "0"}, {Beep, "1"}, {UserBits, "8"}, {UserSector, "3"}, {UserKey, "1"}}),
       {"04A5A5A511000000000000000000000000", "05000000000001" "06E6" "0103000800000000"}},
      {"a key typed in lower case goes out in upper case",
       With({{UserActive, "0"}, {AdminKey, "aabbccddeeff"}}),
       {"04A5A5A514000000000000000000000000", "05AABBCCDDEEFF47E70101000000000000"}},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The same texts are built in both modes. The ASCII plan must succeed and have one entry per
    // expected page.
    const WritePlan ascii = BuildWrite(c.texts, true);
    ASSERT_TRUE(ascii.ok) << ascii.error;
    ASSERT_EQ(ascii.pages.size(), c.ascii.size());
    const WritePlan binary = BuildWrite(c.texts, false);
    ASSERT_EQ(binary.pages.size(), c.ascii.size());
    for (size_t i = 0; i < c.ascii.size(); ++i) {
      EXPECT_EQ(ascii.pages[i].parameters, c.ascii[i]);
      // Binary: count 11h, the block, the 16 page bytes: the same bytes as the ASCII text.
      std::string expected(1, char(0x11));
      // Each hex pair of the ASCII parameters, block included, becomes one byte after the count.
      // For example "04A5…" gives 11 04 A5 ….
      for (size_t k = 0; k < c.ascii[i].size(); k += 2) {
        expected.push_back(static_cast<char>(std::stoul(c.ascii[i].substr(k, 2), nullptr, 16)));
      }
      EXPECT_EQ(binary.pages[i].parameters, expected);
    }
  }
}

// An empty field on a checked page rejects the whole plan with no pages. Nothing is written, so a
// card is never left half-written.
TEST(WiegandWrite, EmptyFieldIsRefusedBeforeAnythingIsWritten) {
  for (Field field : {UserKey, UserBits, AdminSector}) {
    const WritePlan plan = BuildWrite(With({{field, ""}}), false);
    EXPECT_FALSE(plan.ok);
    EXPECT_TRUE(plan.pages.empty());
    EXPECT_NE(plan.error.find("is empty"), std::string::npos);
  }
  // An unchecked page's fields do not matter.
  EXPECT_TRUE(BuildWrite(With({{UserActive, "0"}, {UserKey, ""}}), false).ok);
}

// In ASCII mode only "N" fails, so an empty answer or any other text succeeds. In binary mode an
// empty answer or a count-1 'N' fails, and another answer such as count 2 with 00 04 succeeds.
TEST(WiegandWrite, FailureRules) {
  EXPECT_TRUE(WriteFailed("N", true));
  EXPECT_FALSE(WriteFailed("", true));  // no answer at all counts as written in ASCII mode
  EXPECT_FALSE(WriteFailed("0405", true));
  EXPECT_TRUE(WriteFailed("", false));
  EXPECT_TRUE(WriteFailed(Bin({1, 'N'}), false));
  EXPECT_FALSE(WriteFailed(Bin({2, 0, 4}), false));
}

TEST(WiegandCard, WrittenCardReadsBackInBothModes) {
  const std::vector<FieldTexts> cards = {
      With({{UserKey, "112233445566"}, {UserKeyType, "1"}, {UserSector, "0A"}, {UserBlock, "02"},
            {UserBits, "1A"}, {UserStart, "08"}, {Beep, "2"}, {AdminKey, "A0A1A2A3A4A5"}, {AdminKeyType, "1"},
            {AdminSector, "0F"}, {LoginSector, "05"}}),
      With({{Operation, "2"}, {UserActive, "0"}, {AdminSector, "3E"}, {Beep, "1"}}),
  };
  for (bool ascii : {true, false}) {
    for (const FieldTexts& written : cards) {
      // Each card and mode gets a fresh reader, so no block from an earlier write is left for the
      // read to find.
      FakeReader reader;
      reader.ascii = ascii;
      const WritePlan plan = BuildWrite(written, ascii);
      ASSERT_TRUE(plan.ok);
      for (const PageWrite& page : plan.pages) reader.Write(page.parameters);

      // The fields start with keys emptied and both boxes off. A match afterwards shows the values
      // came from the card, not from defaults. LoginSector is copied because the read uses it to
      // find block B.
      FieldTexts read = Defaults(kPage);
      read[LoginSector] = written[LoginSector];
      for (Field f : {UserKey, AdminKey}) read[f] = "";
      read[UserActive] = read[AdminActive] = "0";  // a box the command byte does not name keeps its state
      const std::vector<LogLine> log = ReadCard(read, ascii, [&](const std::string& p) { return reader.Read(p); });
      EXPECT_TRUE(RedLines(log).empty());
      ASSERT_FALSE(log.empty());
      EXPECT_EQ(log.back().text, "Wiegand Administration card successfully read!");
      for (Field f : {Operation, UserActive, AdminActive, AdminKey, AdminKeyType, AdminSector}) {
        EXPECT_EQ(read[f], written[f]) << kFields[f].key;
      }
      // User fields are compared only when a user page was written. The second card has UserActive
      // "0", so no user page exists to read.
      if (written[UserActive] == "1") {
        for (Field f : {UserKey, UserKeyType, UserSector, UserBlock, UserBits, UserStart, Beep}) {
          EXPECT_EQ(read[f], written[f]) << kFields[f].key;
        }
      }
    }
  }
}

// A good card in sector 01 (blocks 04-06) that each case damages.
Card GoodCard(uint8_t command = 0x15) {
  Card card;
  card[4] = PageFromHex("A5A5A5" + std::string(Hex(Page{0, 0, 0, command}).substr(6, 2)) + std::string(24, '0'));
  card[5] = PageFromHex(kDefaultUserPage);
  card[6] = PageFromHex(kDefaultAdminPage);
  return card;
}

// One damaged card: which byte of which block is overwritten, the red lines expected, and the
// field texts expected after the read.
struct DamageCase {
  const char* name;
  uint8_t command;
  uint8_t block;     // the block damaged
  size_t offset;     // the byte damaged
  uint8_t value;
  std::vector<std::string> red;
  std::vector<std::pair<Field, std::string>> fields;  // what the read leaves in the fields
};

// A default CRC stored as 66 0C with byte 7 set to 0D differs in the high byte only and still
// warns. Bits 28h (40) plus start 60h (96) gives 136, which warns; start 58h (88) gives exactly
// 128, which does not. Command 32h gives two warnings and is read as 15h.
TEST(WiegandCard, DamagedPagesGiveTheirWarnings) {
  const std::vector<DamageCase> cases = {
      {"CRC differing in the high byte only", 0x15, 5, 7, 0x0D, {"Warning: Wrong CRC detected!"},
       {{UserKey, "FFFFFFFFFFFF"}}},
      {"administration CRC low byte", 0x15, 6, 6, 0x00, {"Warning: Wrong CRC detected!"}, {}},
      {"user key type 03h", 0x15, 5, 8, 0x03, {"Warning: Wrong User Key type!"}, {{UserKeyType, "0"}}},
      {"administration key type 00h", 0x15, 6, 8, 0x00, {"Warning: Wrong Administration Key type!"},
       {{AdminKeyType, "0"}}},
      {"beep 05h", 0x15, 5, 13, 0x05, {"Warning: Wrong Beep value!"}, {{Beep, "0"}}},
      {"beep 00h is off", 0x15, 5, 13, 0x00, {}, {{Beep, "1"}}},
      {"bits 28h + start 60h = 136", 0x15, 5, 12, 0x60, {"Warning: Bits and Startpos are > 128!"},
       {{UserStart, "60"}}},
      {"bits 28h + start 58h = 128", 0x15, 5, 12, 0x58, {}, {{UserStart, "58"}}},
      {"command 32h: both nibbles illegal, read as 15h", 0x32, 4, 3, 0x32,
       {"Warning: Illegal command code found!", "Warning: Illegal command code found!"},
       {{Operation, "2"}, {UserActive, "1"}, {AdminActive, "1"}}},
  };
  for (bool ascii : {true, false}) {
    for (const DamageCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (ascii ? " (ASCII)" : " (binary)"));
      FakeReader reader;
      reader.ascii = ascii;
      reader.card = GoodCard(c.command);
      // Overwrites a single byte of a block that GoodCard already holds.
      reader.card[c.block][c.offset] = c.value;
      // Boxes and operation start off or 0, so each expected value must be set by the read itself.
      FieldTexts texts = With({{UserActive, "0"}, {AdminActive, "0"}, {Operation, "0"}});
      const std::vector<LogLine> log = ReadCard(texts, ascii, [&](const std::string& p) { return reader.Read(p); });
      EXPECT_EQ(RedLines(log), c.red);
      // Every case still reads all three blocks and ends in the success line, so none of these
      // warnings stops the read.
      EXPECT_EQ(BlueLines(log), (std::vector<std::string>{"Page 0:", "Page 1:", "Page 2:",
                                                          "Wiegand Administration card successfully read!"}));
      EXPECT_EQ(reader.blocksRead, (std::vector<uint8_t>{4, 5, 6}));
      for (auto& [field, text] : c.fields) EXPECT_EQ(texts[field], text) << kFields[field].key;
    }
  }
}

// Each command byte decides which further blocks are read, which blue lines appear and which boxes
// the read sets.
TEST(WiegandCard, CommandBytesChooseThePages) {
  struct Case {
    uint8_t command;
    std::vector<uint8_t> blocks;
    std::vector<std::string> blue;
    std::vector<std::pair<Field, std::string>> fields;
  };
  const std::vector<Case> cases = {
      // Administration only: page 2 comes from B + 1.
      {0x14, {4, 5}, {"Page 0:", "Page 2:", "Wiegand Administration card successfully read!"},
       {{Operation, "2"}, {AdminActive, "1"}, {UserActive, "0"}, {AdminKey, "FFFFFFFFFFFF"}}},
      // Reset to default: nothing more is read and no success line.
      {0x41, {4}, {"Page 0:"}, {{Operation, "1"}, {UserActive, "1"}, {AdminActive, "0"}}},
      {0x00, {4}, {"Page 0:"}, {{Operation, "0"}, {UserActive, "0"}, {AdminActive, "0"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.command));
    FakeReader reader;
    reader.card = GoodCard(c.command);
    // Under 14h only the administration page exists, and it sits at B + 1, so block 5 is given the
    // administration bytes.
    if (c.command == 0x14) reader.card[5] = PageFromHex(kDefaultAdminPage);
    FieldTexts texts = With({{UserActive, "0"}, {AdminActive, "0"}, {AdminKey, ""}});
    // Defaults have both boxes on. Command 00h must therefore turn both off rather than leave them
    // as found.
    if (c.command == 0) texts = Defaults(kPage);
    const std::vector<LogLine> log = ReadCard(texts, false, [&](const std::string& p) { return reader.Read(p); });
    EXPECT_TRUE(RedLines(log).empty());
    EXPECT_EQ(BlueLines(log), c.blue);
    EXPECT_EQ(reader.blocksRead, c.blocks);
    for (auto& [field, text] : c.fields) EXPECT_EQ(texts[field], text) << kFields[field].key;
  }
}

// The reader holds no blocks, so the very first request gets "N". No later block is asked for and
// no field changes.
TEST(WiegandCard, MissingOrShortPagesStopTheRead) {
  // Sector 10h reads block 40h; sector 40h wraps to block 00h.
  for (auto [sector, block] : {std::pair{"10", 0x40}, std::pair{"40", 0x00}}) {
    FakeReader reader;
    FieldTexts texts = With({{LoginSector, sector}});
    const std::vector<LogLine> log = ReadCard(texts, false, [&](const std::string& p) { return reader.Read(p); });
    EXPECT_EQ(RedLines(log), (std::vector<std::string>{"No Wiegand Administration card found!"}));
    EXPECT_EQ(reader.blocksRead, (std::vector<uint8_t>{static_cast<uint8_t>(block)}));
    EXPECT_EQ(texts, With({{LoginSector, sector}}));  // nothing decoded, nothing changed
  }
  // A user page whose count says 16 but whose bytes stop early is an error, never read past.
  {
    FieldTexts texts = Defaults(kPage);
    // In binary parameters byte 1 is the block. Block 4 answers a command-15h page; any other
    // block answers a count of 16 followed by only two bytes.
    const std::vector<LogLine> log = ReadCard(texts, false, [](const std::string& p) {
      return p[1] == 4 ? Bin({16, 0xA5, 0xA5, 0xA5, 0x15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}) : Bin({16, 0xFF, 0xFF});
    });
    EXPECT_EQ(RedLines(log), (std::vector<std::string>{"Error reading User settings!"}));
  }
  // ASCII: a page 0 of only the marker is not checked for length; a 31-character page 2 is bad.
  {
    FieldTexts texts = Defaults(kPage);
    // Page 0 is just the 8-character marker with command 14h, which means administration only.
    // Operation is set to "2" before the 31-character administration page fails.
    const std::vector<LogLine> log = ReadCard(texts, true, [](const std::string& p) -> std::string {
      if (p == "04") return "A5A5A514";
      return std::string(kDefaultAdminPage).substr(0, 31);
    });
    EXPECT_EQ(RedLines(log), (std::vector<std::string>{"Error reading Administration settings!"}));
    EXPECT_EQ(texts[Operation], "2");
  }
  // ASCII key type must be exactly "01" or "02".
  {
    FieldTexts texts = Defaults(kPage);
    // Characters 16–17 are byte 8, the key type. Replacing character 16 makes the pair "x1", which
    // is neither "01" nor "02".
    std::string admin = kDefaultAdminPage;
    admin[16] = 'x';
    const std::vector<LogLine> log = ReadCard(texts, true, [&](const std::string& p) -> std::string {
      return p == "04" ? "A5A5A514000000000000000000000000" : admin;
    });
    EXPECT_EQ(RedLines(log), (std::vector<std::string>{"Warning: Wrong Administration Key type!"}));
  }
}

TEST(WiegandSection, WrittenAndReadBackExactly) {
  const FieldTexts texts = With({{Operation, "1"}, {UserActive, "0"}, {UserKey, "112233445566"}, {Beep, "2"},
                                 {LoginKey, "<CR>"}, {LoginKeyType, "BB"}, {AdminKeyType, "1"}});
  // The section is CRLF lines ending in a blank line. LoginKey and LoginKeyType pass through as
  // plain text, e.g. "<CR>" and "BB".
  const std::string text = SectionText(kPage, texts);
  EXPECT_EQ(text,
            "[Wiegand]\r\nOperation = 1\r\nUserActive = 0\r\nAdminActive = 1\r\nUserKey = 112233445566\r\n"
            "UserKeyType = 0\r\nUserSector = 00\r\nUserPage = 00\r\nUserBits = 28\r\nUserStart = 00\r\nBeep = 2\r\n"
            "AdminKey = FFFFFFFFFFFF\r\nAdminKeyType = 1\r\nAdminSector = 01\r\nLoginSector = 01\r\n"
            "LoginKeyType = BB\r\nLoginKey = <CR>\r\n\r\n");
  FieldTexts read = Defaults(kPage);
  // Reading the text back must reproduce every field, and writing the result again must give the
  // same text.
  ASSERT_TRUE(ReadSection(kPage, text, read));
  EXPECT_EQ(read, texts);
  EXPECT_EQ(SectionText(kPage, read), text);
  // A beep value other than 1 and 2 selects On.
  FieldTexts beep = With({{Beep, "2"}});
  // Beep 7 replaces the "2" set before and reads as "0", which is On.
  ASSERT_TRUE(ReadSection(kPage, "[Wiegand]\r\nBeep = 7\r\n\r\n", beep));
  EXPECT_EQ(beep[Beep], "0");
}

}  // namespace
