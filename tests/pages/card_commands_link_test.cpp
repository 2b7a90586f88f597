// The three card pages' commands, built from field texts, sent through the reader link over a
// pseudo-terminal to the simulated reader and its card, in both protocols. Expected answers
// are what the card standards make the card say.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/reader_session.h"
#include "common/hex_text.h"
#include "common/reader_buffer.h"
#include "link/reader_link.h"
#include "pages/iso_commands_page_model.h"
#include "pages/operations_page_model.h"
#include "pages/ticketing_page_model.h"
#include "sim/simulator.h"
#include "support/card_session_fixture.h"

namespace {

namespace op = operations_page;
namespace tk = ticketing_page;
namespace iso = iso_commands_page;

class CardCommands : public link_test::CardSessionTest {
 protected:
  void Open(sim::Family family, const std::string& card = "mifare") {
    CardSessionTest::Open(family, card);
    if (HasFatalFailure()) return;
    ASSERT_EQ(session_.AsciiMode(), !Binary());
  }

  // The answer as hex text: ASCII answers as they come, binary answers' data bytes.
  std::string Exchange(const cardpage::Parameters& parameters, std::string_view name) {
    EXPECT_TRUE(parameters.ok) << parameters.error;
    std::string answer;
    ExecuteCommand(parameters.data, name, session_.Device(), answer);
    if (!Binary()) return answer;
    const std::string_view data = CountedData(answer);
    // The reader's result letters stay letters, data becomes hex.
    if (data.size() == 1 && std::string_view("LXNF").find(data[0]) != std::string_view::npos) return std::string(data);
    return BytesToHex(AsBytes(data));
  }
  std::string Op(op::Command c, const cardpage::FieldTexts& t) {
    return Exchange(op::CommandParameters(c, t, !Binary()), op::kCommands[c].command);
  }
  std::string Tick(tk::Command c, const cardpage::FieldTexts& t) {
    return Exchange(tk::CommandParameters(c, t, !Binary()), tk::kCommands[c].command);
  }
  std::string Iso(iso::Command c, const cardpage::FieldTexts& t) {
    return Exchange(iso::CommandParameters(c, t, !Binary()), iso::kCommands[c].command);
  }
  std::string Select() { return Exchange(cardpage::ParameterBuilder(!Binary()).Finish(), "select"); }
};

TEST_P(CardCommands, LoginThenBlocksAndLock) {
  Open(sim::Family::Gimlet2);
  cardpage::FieldTexts t = cardpage::Defaults(op::kPage);
  t[op::Block] = "04";
  t[op::BlockData] = "00112233445566778899AABBCCDDEEFF";
  // The card still has its transport keys: the first preset key is wrong.
  t[op::Key] = "A0A1A2A3A4A5";
  EXPECT_EQ(Select(), "3A5C8101");
  EXPECT_EQ(Op(op::ReadBlock, t), "F");  // no sector open after a select
  t[op::Key] = "FFFFFFFFFFFF";
  EXPECT_EQ(Op(op::Login, t), "L");
  EXPECT_EQ(Op(op::ReadBlock, t), "00000000000000000000000000000000");
  t[op::Key] = "A0A1A2A3A4A5";
  EXPECT_EQ(Op(op::Login, t), "X");
  EXPECT_EQ(Op(op::ReadBlock, t), "F");  // the wrong key closed the sector again
  t[op::Key] = "FFFFFFFFFFFF";
  EXPECT_EQ(Op(op::Login, t), "L");
  t[op::Key] = "<CR>";  // the key stored in the reader
  t[op::KeyType] = "";
  EXPECT_EQ(Op(op::Login, t), "L");
  EXPECT_EQ(Op(op::WriteBlock, t), t[op::BlockData]);
  EXPECT_EQ(Op(op::ReadBlock, t), t[op::BlockData]);
  EXPECT_EQ(Op(op::LockBlock, t), "04");
  const std::string before = t[op::BlockData];
  t[op::BlockData] = "FFEEDDCCBBAA99887766554433221100";
  EXPECT_EQ(Op(op::WriteBlock, t), "F");  // a locked block refuses writes
  EXPECT_EQ(Op(op::ReadBlock, t), before);
}

TEST_P(CardCommands, AReaderWithoutLoginOpensSectorsItself) {
  Open(sim::Family::Quern);
  ASSERT_FALSE(IsCommandSupported("login", session_.Device()));
  cardpage::FieldTexts t = cardpage::Defaults(op::kPage);
  t[op::Block] = "09";
  t[op::BlockData] = "0102030405060708090A0B0C0D0E0F10";
  EXPECT_EQ(Select(), "3A5C8101");
  EXPECT_EQ(Op(op::WriteBlock, t), t[op::BlockData]);
  EXPECT_EQ(Op(op::ReadBlock, t), t[op::BlockData]);
}

TEST_P(CardCommands, RegistersAndUserPort) {
  Open(sim::Family::Corvid1);
  cardpage::FieldTexts t = cardpage::Defaults(op::kPage);
  t[op::Register] = "30";
  t[op::RegisterData] = "5A";
  EXPECT_EQ(Op(op::WriteRegister, t), "5A");
  EXPECT_EQ(Op(op::ReadRegister, t), "5A");
  EXPECT_EQ(simulator_->Register(0x01, 0x30), 0x5A);
  t[op::UserPort] = "0";
  EXPECT_EQ(Op(op::WriteUserPort, t), "00");
  EXPECT_EQ(Op(op::ReadUserPort, t), "00");
  t[op::UserPort] = "1";
  EXPECT_EQ(Op(op::WriteUserPort, t), "01");
  EXPECT_EQ(Op(op::ReadUserPort, t), "01");
}

TEST_P(CardCommands, ValueBlocks) {
  Open(Binary() ? sim::Family::Sorrel015 : sim::Family::Sorrel1);
  cardpage::FieldTexts t = cardpage::Defaults(tk::kPage);
  t[tk::Key] = "<CR>";
  EXPECT_EQ(Select(), "3A5C8101");
  EXPECT_EQ(Tick(tk::Login, t), "L");
  t[tk::Block] = "05";
  EXPECT_EQ(Tick(tk::Read, t), "F");  // not a value block yet
  t[tk::ValueBlockData] = "00000100";
  EXPECT_EQ(Tick(tk::Write, t), "00000100");
  EXPECT_EQ(Tick(tk::Increment, t), "00000101");
  t[tk::Value] = "00000011";
  EXPECT_EQ(Tick(tk::Decrement, t), "000000F0");
  EXPECT_EQ(Tick(tk::Read, t), "000000F0");
  t[tk::Destination] = "06";
  EXPECT_EQ(Tick(tk::Copy, t), "000000F0");
  t[tk::Block] = "06";
  EXPECT_EQ(Tick(tk::Read, t), "000000F0");
  // A block of plain data is refused by every value command.
  cardpage::FieldTexts data = cardpage::Defaults(op::kPage);
  data[op::Block] = "04";
  data[op::BlockData] = "0102030405060708090A0B0C0D0E0F10";
  EXPECT_EQ(Op(op::WriteBlock, data), data[op::BlockData]);
  t[tk::Block] = "04";
  EXPECT_EQ(Tick(tk::Read, t), "F");
  EXPECT_EQ(Tick(tk::Increment, t), "F");
  EXPECT_EQ(Tick(tk::Copy, t), "F");
}

TEST_P(CardCommands, IsoTypeAStatesAndApdus) {
  // Gimlet 2 halts with the long layout and sets 80h in RATS; Sorrel 0.15 uses the short ones.
  for (sim::Family family : {sim::Family::Gimlet2, sim::Family::Sorrel015}) {
    Open(family);
    const cardpage::FieldTexts t = cardpage::Defaults(iso::kPage);
    EXPECT_EQ(Iso(iso::ReqA, t), "0400");  // ATQA
    EXPECT_EQ(Iso(iso::HaltA, t), "N");    // a halted card says nothing...
    EXPECT_EQ(Iso(iso::ReqA, t), "N");     // ...and ignores REQA
    EXPECT_EQ(Iso(iso::WakeUpA, t), "0400");
    EXPECT_EQ(Iso(iso::Rats, t), "N");     // not selected yet
    EXPECT_EQ(Select(), "3A5C8101");
    EXPECT_EQ(Iso(iso::Rats, t), "067577810280");  // ATS
    // Only the newer families know PPS; the others send nothing and nothing comes back.
    EXPECT_EQ(Iso(iso::Pps, t), family == sim::Family::Gimlet2 ? "D0" : "");
    cardpage::FieldTexts apdu = t;
    apdu[iso::Ins] = "A4";
    apdu[iso::P1] = "00";
    apdu[iso::Lc] = "02";
    apdu[iso::Data] = "3F00";
    EXPECT_EQ(Iso(iso::Send, apdu), "029000");
    apdu[iso::Data] = "2F01";
    EXPECT_EQ(Iso(iso::Send, apdu), "026A82");
    apdu[iso::Flags] = "03";
    apdu[iso::Ins] = "E2";
    EXPECT_EQ(Iso(iso::Send, apdu), "036D00");
    EXPECT_EQ(Iso(iso::Deselect, t), "C2");
    EXPECT_EQ(Iso(iso::Send, apdu), "N");   // deselected
    EXPECT_EQ(Iso(iso::Inventory, t), "N");  // no vicinity card here
    if (family == sim::Family::Sorrel015) {
      EXPECT_EQ(Iso(iso::ReqB, t), "N");  // a type A card ignores type B requests
    }
    session_.Close(0);
  }
}

TEST_P(CardCommands, IsoTypeBAndVicinityCards) {
  Open(sim::Family::Gimlet2, "iso14443b");
  const cardpage::FieldTexts t = cardpage::Defaults(iso::kPage);
  EXPECT_EQ(Iso(iso::ReqA, t), "N");
  const std::string atqb = "503A5C8101" "00000000" "005181";
  EXPECT_EQ(Iso(iso::ReqB, t), atqb);
  cardpage::FieldTexts apdu = t;
  apdu[iso::Ins] = "84";
  apdu[iso::Le] = "08";
  EXPECT_EQ(Iso(iso::Send, apdu), "02" "3B910C57E4268D70" "9000");
  EXPECT_EQ(Iso(iso::Deselect, t), "C2");
  EXPECT_EQ(Iso(iso::ReqB, t), "N");  // deselected cards answer only a wake-up
  EXPECT_EQ(Iso(iso::WakeUpB, t), atqb);
  session_.Close(0);

  Open(sim::Family::Corvid1, "iso15693");
  EXPECT_EQ(Iso(iso::Inventory, t), "0000" "01815C3A000104E0");
  EXPECT_EQ(Iso(iso::ReqA, t), "N");
}

INSTANTIATE_TEST_SUITE_P(Protocols, CardCommands, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Binary" : "Ascii"; });

}  // namespace
