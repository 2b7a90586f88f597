// The DESFire, Jewel and MyD-S page descriptions: parameter bytes in both modes, the list and
// frame answers, tidying, enabling by family and the settings sections.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "pages/desfire_page_model.h"
#include "pages/jewel_page_model.h"
#include "pages/myds_page_model.h"

namespace {

using cardpage::FieldTexts;

// Builds a string from byte values, casting each int to char. This lets binary parameters be
// written byte by byte, zero bytes included.
std::string Bin(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out.push_back(static_cast<char>(b));
  return out;
}

template <class Page>
FieldTexts With(const Page& page, std::vector<std::pair<int, std::string>> changes) {
  // Starts from the page defaults and overwrites each named field by its index. A field named
  // twice keeps the later text.
  FieldTexts texts = cardpage::Defaults(page);
  for (auto& [field, text] : changes) texts[static_cast<size_t>(field)] = std::move(text);
  return texts;
}

cardpage::ReaderFacts Facts(int family, bool port = true) {
  cardpage::ReaderFacts facts;
  // port and device both come from the one flag, so Facts(f, false) is a reader with neither.
  facts.port = port;
  facts.device = port;
  facts.family = family;
  facts.supported = [](std::string_view) { return true; };  // these pages never ask
  return facts;
}

// One command's parameters from the factory texts with `changes`, in both protocol modes.
template <class Command>
struct ParameterCase {
  const char* name;
  Command command;
  std::vector<std::pair<int, std::string>> changes;
  std::string ascii;
  std::string binary;
};

template <class Command>
void ExpectParameters(const cardpage::PageDescription& page, const std::vector<ParameterCase<Command>>& cases,
                      cardpage::Parameters (*build)(Command, const FieldTexts&, bool)) {
  for (const ParameterCase<Command>& c : cases) {
    SCOPED_TRACE(c.name);
    const FieldTexts texts = With(page, c.changes);
    // Each case is built twice from the same texts: once with true for ASCII, once with false for
    // binary.
    EXPECT_EQ(build(c.command, texts, true).data, c.ascii);
    EXPECT_EQ(build(c.command, texts, false).data, c.binary);
  }
}

// The page's section text for `texts`, and reading it back gives the same texts.
void ExpectSectionRoundTrip(const cardpage::PageDescription& page, const FieldTexts& texts, const std::string& expected) {
  // Reading back into fresh defaults means a changed field can match only if the section text
  // carries it.
  const std::string text = cardpage::SectionText(page, texts);
  EXPECT_EQ(text, expected);
  FieldTexts read = cardpage::Defaults(page);
  ASSERT_TRUE(cardpage::ReadSection(page, text, read));
  EXPECT_EQ(read, texts);
}

// ---- DESFire ----

TEST(DesfirePage, ParametersInBothModes) {
  using namespace desfire_page;
  const std::string key = "00112233445566778899AABBCCDDEEFF";
  // In binary, the first byte counts the bytes after it, and the rest are the ASCII hex as bytes.
  // With the 16-byte key that is 3 + 16 = 19 = 13h; for select application it is 05h over 04 08 F0
  // 00 01.
  const std::vector<ParameterCase<Command>> cases = {
      {"authenticate with a 16-byte key", Authenticate, {{KeyPicc, key}}, "120000" + key,
       Bin({0x13, 0x12, 0x00, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC,
            0xDD, 0xEE, 0xFF})},
      {"authenticate with a key number", Authenticate, {{KeyTag, "02"}, {KeyPicc, "01"}}, "03000201",
       Bin({0x04, 0x03, 0x00, 0x02, 0x01})},
      {"get application IDs", GetAppIds, {}, "0107", Bin({0x02, 0x01, 0x07})},
      {"select application", SelectApp, {{AppId, "F00001"}}, "0408F00001", Bin({0x05, 0x04, 0x08, 0xF0, 0x00, 0x01})},
      {"get file IDs", GetFileIds, {}, "010B", Bin({0x02, 0x01, 0x0B})},
      {"select file", SelectFile, {{FileId, "05"}}, "020D05", Bin({0x03, 0x02, 0x0D, 0x05})},
      {"send get version without data", Send, {{CommandItem, "24"}}, "010A", Bin({0x02, 0x01, 0x0A})},
      {"send credit", Send, {{CommandItem, "13"}, {Data, "10000000"}}, "051810000000",
       Bin({0x06, 0x05, 0x18, 0x10, 0x00, 0x00, 0x00})},
      {"send abort transaction (item 0)", Send, {}, "011D", Bin({0x02, 0x01, 0x1D})},
  };
  // CommandParameters is passed as a plain function pointer, so it must take (Command, texts,
  // ascii) exactly.
  ExpectParameters(kPage, cases, &CommandParameters);
}

TEST(DesfirePage, ListAnswersNeverReadPastTheirEnd) {
  using namespace desfire_page;
  using Ids = std::vector<std::string>;
  // The ASCII answer starts with the two-digit status 00. Each following group of six hex digits
  // is one application ID, and empty or status-only answers give no IDs.
  EXPECT_EQ(ParseAppIds("00F00001A1B2C3", true), (Ids{"F00001", "A1B2C3"}));
  EXPECT_EQ(ParseAppIds("00", true), Ids{});
  EXPECT_EQ(ParseAppIds("", true), Ids{});
  // In binary, the count 07h covers the status byte and two three-byte IDs.
  EXPECT_EQ(ParseAppIds(Bin({0x07, 0x00, 0xF0, 0x00, 0x01, 0xA1, 0xB2, 0xC3}), false), (Ids{"F00001", "A1B2C3"}));
  EXPECT_EQ(ParseAppIds(Bin({0x01, 0x00}), false), Ids{});  // count 1: status only
  EXPECT_EQ(ParseAppIds("", false), Ids{});
  // The count promises more than came: only whole IDs that are there.
  EXPECT_EQ(ParseAppIds(Bin({0x0A, 0x00, 0xF0, 0x00, 0x01, 0xA1}), false), (Ids{"F00001"}));
  EXPECT_EQ(ParseFileIds("000105", true), (Ids{"01", "05"}));
  EXPECT_EQ(ParseFileIds(Bin({0x03, 0x00, 0x01, 0x05}), false), (Ids{"01", "05"}));
  // Count 8 promises seven file bytes, but only one came, so only one ID results.
  EXPECT_EQ(ParseFileIds(Bin({0x08, 0x00, 0x01}), false), (Ids{"01"}));
  EXPECT_EQ(ParseFileIds(Bin({0x01, 0x00}), false), Ids{});
}

TEST(DesfirePage, TidyingEnablingHintsAndSection) {
  using namespace desfire_page;
  const auto& keyField = kFields[KeyPicc];
  // A one-digit key is padded on the left to 32 digits, the length of a 16-byte key. The two-digit
  // key number 12 stays short, and an empty key tidies to 00.
  EXPECT_EQ(TidyText("1", keyField), std::string(31, '0') + "1");
  EXPECT_EQ(TidyText("", keyField), "00");
  EXPECT_EQ(TidyText("12", keyField), "12");
  // Odd-length data gets a 0 on the right, so earlier digits stay in place. AppID instead pads on
  // the left to six digits.
  EXPECT_EQ(TidyText("ABC", kFields[Data]), "ABC0");
  EXPECT_EQ(TidyText("1", kFields[AppId]), "000001");
  EXPECT_EQ(TidyText("", kFields[KeyTag]), "00");

  // Families 4 and 7 enable DESFire and family 6 does not. Without a port, nothing is enabled.
  EXPECT_TRUE(CommandsEnabled(Facts(4)));
  EXPECT_TRUE(CommandsEnabled(Facts(7)));
  EXPECT_FALSE(CommandsEnabled(Facts(6)));
  EXPECT_FALSE(CommandsEnabled(Facts(7, false)));

  EXPECT_EQ(Hint(0), "None");
  EXPECT_EQ(Hint(29), "Offset(3) + Data(0-232)");
  // An item index outside the list gives an empty hint.
  EXPECT_EQ(Hint(-1), "");

  const FieldTexts texts = With(kPage, {{KeyPicc, "00112233445566778899AABBCCDDEEFF"}, {AppId, "F00001"},
                                        {CommandItem, "26"}, {Data, "00000010"}});
  // Each field is written as key = value with a CRLF ending, using the section's own key names. A
  // blank line closes the section.
  ExpectSectionRoundTrip(kPage, texts,
                         "[DESFire]\r\nKeyTag = 00\r\nKeyPICC = 00112233445566778899AABBCCDDEEFF\r\nAppID = F00001\r\n"
                         "FileID = 00\r\nCommand = 26\r\nData = 00000010\r\n\r\n");
}

// ---- Jewel ----

TEST(JewelPage, CommandBytesWithCrc) {
  using namespace jewel_page;
  using Bytes = std::array<uint8_t, 9>;
  struct Case {
    const char* name;
    Command command;
    std::vector<std::pair<int, std::string>> changes;
    Bytes bytes;
  };
  // The last two bytes are the CRC, low byte first. The cases show byte 1 is Add (default 08),
  // byte 2 is Data and bytes 3 to 6 are the UID, with ReadAll zeroing Add and Data.
  const std::vector<Case> cases = {
      {"RID: CRC 43D0h sent D0h 43h", GetUid, {{Uid, "11223344"}}, {0x78, 0, 0, 0, 0, 0, 0, 0xD0, 0x43}},
      {"read address 08", Read, {{Uid, "11223344"}}, {0x01, 0x08, 0x00, 0x11, 0x22, 0x33, 0x44, 0x8E, 0xC3}},
      {"a short UID fills with 00h", Read, {{Uid, "1122"}}, {0x01, 0x08, 0x00, 0x11, 0x22, 0x00, 0x00, 0x64, 0x5B}},
      {"read all ignores Add and Data", ReadAll, {{Uid, "11223344"}, {Data, "55"}},
       {0x00, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44, 0x03, 0x7D}},
      {"write with erase", WriteErase, {{Uid, "11223344"}, {Data, "55"}},
       {0x53, 0x08, 0x55, 0x11, 0x22, 0x33, 0x44, 0xCC, 0xD5}},
      {"write without erase", WriteNoErase, {{Uid, "11223344"}, {Data, "AA"}},
       {0x1A, 0x08, 0xAA, 0x11, 0x22, 0x33, 0x44, 0xA9, 0xA6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // JewelCommand returns a fixed nine-byte array, so every command has the same length.
    EXPECT_EQ(JewelCommand(c.command, With(kPage, c.changes)), c.bytes);
  }
}

TEST(JewelPage, OneFramePerByte) {
  using namespace jewel_page;
  // The defaults give the RID command, whose bytes do not depend on the UID.
  const auto rid = JewelCommand(GetUid, cardpage::Defaults(kPage));
  const std::vector<std::string> ascii = CommandFrames(rid, true);
  ASSERT_EQ(ascii.size(), 9u);
  // Each ASCII frame is 8 bytes in hex, and its last byte is the next command byte: 78h first,
  // then six zero bytes, then the CRC bytes D0h and 43h.
  EXPECT_EQ(ascii[0], "0001070100000078");
  for (size_t i = 1; i < 7; ++i) EXPECT_EQ(ascii[i], "0001000100000000");
  EXPECT_EQ(ascii[7], "00010001000000D0");
  EXPECT_EQ(ascii[8], "000100012FFFFF43");
  const std::vector<std::string> binary = CommandFrames(rid, false);
  ASSERT_EQ(binary.size(), 9u);
  // Binary frames carry the same 8 bytes behind a count byte of 08h.
  EXPECT_EQ(binary[0], Bin({0x08, 0x00, 0x01, 0x07, 0x01, 0x00, 0x00, 0x00, 0x78}));
  EXPECT_EQ(binary[3], Bin({0x08, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(binary[8], Bin({0x08, 0x00, 0x01, 0x00, 0x01, 0x2F, 0xFF, 0xFF, 0x43}));
}

TEST(JewelPage, AnswerChecks) {
  using namespace jewel_page;
  // Binary answers are counted, and these cases pin which bytes count as an acknowledgement. An
  // empty answer never does.
  EXPECT_TRUE(FrameAcknowledged(Bin({0x01, 0x05}), false));
  EXPECT_TRUE(FrameAcknowledged(Bin({0x02, 0x00, 0x05}), false));
  EXPECT_FALSE(FrameAcknowledged(Bin({0x02, 0x05, 0x00}), false));
  EXPECT_FALSE(FrameAcknowledged("", false));
  EXPECT_TRUE(FrameAcknowledged("0A", true));
  EXPECT_TRUE(FrameAcknowledged("A0", true));
  EXPECT_FALSE(FrameAcknowledged("15", true));
  EXPECT_FALSE(FrameAcknowledged("", true));

  EXPECT_TRUE(RequestAAccepted(Bin({0x03, 0x00, 0x0C, 0x00}), false));
  EXPECT_FALSE(RequestAAccepted(Bin({0x01, 0x4E}), false));
  EXPECT_TRUE(RequestAAccepted("000C00", true));
  // N2 is accepted but N alone is not.
  EXPECT_TRUE(RequestAAccepted("N2", true));
  EXPECT_FALSE(RequestAAccepted("N", true));

  const std::string rid = Bin({0x07, 0x00, 0x11, 0x48, 0xDE, 0xAD, 0xBE, 0xEF});
  EXPECT_TRUE(RidAnswered(rid, false));
  // The UID is the last four of the seven counted bytes, after 00h, 11h and 48h.
  EXPECT_EQ(UidFromRid(rid, false), "DEADBEEF");
  EXPECT_FALSE(RidAnswered(Bin({0x06, 0x00, 0x11, 0x48, 0xDE, 0xAD, 0xBE}), false));
  EXPECT_FALSE(RidAnswered(Bin({0x07, 0x00, 0x11}), false));  // count 7, bytes missing
  EXPECT_EQ(UidFromRid(Bin({0x07, 0x00, 0x11}), false), "");
  EXPECT_TRUE(RidAnswered("001148DEADBEEF", true));
  EXPECT_EQ(UidFromRid("001148DEADBEEF", true), "DEADBEEF");
  // An ASCII RID answer too short to hold a UID gives an empty UID.
  EXPECT_EQ(UidFromRid("0011", true), "");

  // Jewel is enabled for families 6 and 7 but not 4, the reverse of DESFire for families 4 and 6.
  EXPECT_TRUE(CommandsEnabled(Facts(6)));
  EXPECT_TRUE(CommandsEnabled(Facts(7)));
  EXPECT_FALSE(CommandsEnabled(Facts(4)));
  EXPECT_FALSE(CommandsEnabled(Facts(6, false)));

  const FieldTexts texts = With(kPage, {{Uid, "DEADBEEF"}, {Data, "55"}});
  // Add keeps its default 08 and is still written to the section.
  ExpectSectionRoundTrip(kPage, texts,
                         "[JewelTag]\r\nUID = DEADBEEF\r\nAdd = 08\r\nData = 55\r\n\r\n");
}

// ---- MyD-S ----

TEST(MydsPage, ParametersInBothModes) {
  using namespace myds_page;
  const std::string uid = "E004010012345678";
  // For Send, the first parameter counts the bytes after the option byte: 03 for 10 20 00, and 0B
  // for eight UID bytes plus those three. Authenticate has no such length: options, the UID when
  // addressed, then 11 data bytes. Options 60h drops the UID even when one is set.
  const std::vector<ParameterCase<Command>> cases = {
      {"send read, no UID", Send, {}, "03A0102000", Bin({0x05, 0x03, 0xA0, 0x10, 0x20, 0x00})},
      {"send read addressed", Send, {{Options, "20"}, {Uid, uid}}, "0B20" + uid + "102000",
       Bin({0x0D, 0x0B, 0x20, 0xE0, 0x04, 0x01, 0x00, 0x12, 0x34, 0x56, 0x78, 0x10, 0x20, 0x00})},
      {"option 60h leaves the UID out", Send, {{Options, "60"}, {Uid, uid}}, "0360102000",
       Bin({0x05, 0x03, 0x60, 0x10, 0x20, 0x00})},
      {"write byte", Send, {{CommandItem, "5"}, {Page, "07"}, {Data, "0311"}}, "05A09007000311",
       Bin({0x07, 0x05, 0xA0, 0x90, 0x07, 0x00, 0x03, 0x11})},
      {"authenticate, default data", Authenticate, {}, "204374309845238951489178",
       Bin({0x0C, 0x20, 0x43, 0x74, 0x30, 0x98, 0x45, 0x23, 0x89, 0x51, 0x48, 0x91, 0x78})},
      {"authenticate addressed", Authenticate, {{Uid, uid}, {AuthData, "0400030000000000000000"}},
       "20" + uid + "0400030000000000000000",
       Bin({0x14, 0x20, 0xE0, 0x04, 0x01, 0x00, 0x12, 0x34, 0x56, 0x78, 0x04, 0x00, 0x03, 0, 0, 0, 0, 0, 0, 0, 0})},
      {"authenticate, option 60h", Authenticate, {{AuthOptions, "60"}, {Uid, uid}, {AuthData, "0400030000000000000000"}},
       "600400030000000000000000", Bin({0x0C, 0x60, 0x04, 0x00, 0x03, 0, 0, 0, 0, 0, 0, 0, 0})},
  };
  ExpectParameters(kPage, cases, &CommandParameters);
}

TEST(MydsPage, TidyingEnablingHintsAndSection) {
  using namespace myds_page;
  // Empty authentication data tidies to the default 22-digit value. A shorter value pads on the
  // left to 22 digits.
  EXPECT_EQ(TidyText("", kFields[AuthData]), "4374309845238951489178");
  EXPECT_EQ(TidyText("1", kFields[AuthData]), std::string(21, '0') + "1");
  // A UID pads on the left to 16 digits, but an empty UID stays empty, as in the default sends
  // that carry no UID.
  EXPECT_EQ(TidyText("1234", kFields[Uid]), "0000000000001234");
  EXPECT_EQ(TidyText("", kFields[Uid]), "");
  // Data pads on the right, as DESFire data does.
  EXPECT_EQ(TidyText("ABC", kFields[Data]), "ABC0");
  EXPECT_EQ(TidyText("", kFields[Options]), "00");

  EXPECT_TRUE(CommandsEnabled(Facts(6)));
  // Only family 6 enables MyD-S.
  EXPECT_FALSE(CommandsEnabled(Facts(7)));
  EXPECT_FALSE(CommandsEnabled(Facts(6, false)));
  EXPECT_EQ(Hint(0), "Data: None");
  EXPECT_EQ(Hint(5), "Data: address(1) + data(1)");

  const FieldTexts texts = With(kPage, {{Uid, "E004010012345678"}, {CommandItem, "3"}, {Data, "11223344"}});
  // The unchanged fields write their defaults: AuthOptions 20, Options A0 and Page 20.
  ExpectSectionRoundTrip(kPage, texts,
                         "[MyD-S]\r\nUID = E004010012345678\r\nAuthOptions = 20\r\nAuthData = 4374309845238951489178\r\n"
                         "Options = A0\r\nCommand = 3\r\nPage = 20\r\nData = 11223344\r\n\r\n");
}

}  // namespace
