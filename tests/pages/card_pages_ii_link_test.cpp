// The DESFire, Wiegand, Jewel and MyD-S pages' exchanges, built by the page descriptions, sent
// through the reader link over a pseudo-terminal to the simulated reader and its card, in both
// protocols.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/reader_session.h"
#include "common/hex_text.h"
#include "common/reader_buffer.h"
#include "link/reader_link.h"
#include "pages/desfire_page_model.h"
#include "pages/jewel_page_model.h"
#include "pages/myds_page_model.h"
#include "pages/wiegand_page_model.h"
#include "sim/simulator.h"
#include "support/card_session_fixture.h"

namespace {

class CardPagesLink : public link_test::CardSessionTest {
 protected:
  // The fixture's parameter says whether the binary protocol is used; ASCII is the other case.
  bool Ascii() const { return !Binary(); }

  // Runs one named command on the session's device and returns the answer as it came, including a
  // binary answer's leading count.
  std::string Raw(std::string_view parameters, std::string_view name) {
    std::string answer;
    ExecuteCommand(parameters, name, session_.Device(), answer);
    return answer;
  }
  // The answer as hex text (ASCII as it comes, binary data bytes as hex).
  std::string Hex(std::string_view parameters, std::string_view name) {
    const std::string answer = Raw(parameters, name);
    // Dropping the count and hexing the binary data lets one expected string serve both protocol
    // instances.
    return Ascii() ? answer : BytesToHex(AsBytes(CountedData(answer)));
  }
  std::string Sent(const cardpage::Parameters& parameters, std::string_view name) {
    // A failed build is reported, but its data is still sent, so the test goes on to check the
    // answer.
    EXPECT_TRUE(parameters.ok) << parameters.error;
    return Hex(parameters.data, name);
  }
  void Login(const std::string& sector) {
    // An empty parameter list makes the select command. The login uses key type AA and key
    // FFFFFFFFFFFF, and success answers L, which the binary protocol wraps in its count.
    Raw(cardpage::ParameterBuilder(Ascii()).Finish().data, "select");
    const std::string answer = Raw(cardpage::LoginParameters(sector, "AA", "FFFFFFFFFFFF", Ascii()).data, "login");
    ASSERT_EQ(Ascii() ? answer : std::string(CountedData(answer)), "L");
  }
  std::vector<wiegand_page::LogLine> ReadWiegand(cardpage::FieldTexts& texts) {
    // ReadCard issues each block read through the lambda and fills texts in place. It returns the
    // log lines the page would show.
    return wiegand_page::ReadCard(texts, Ascii(), [&](const std::string& p) { return Raw(p, "read block"); });
  }
};

// Keeps only the log lines of one colour, in their order. The tests treat 3 as the warnings and 2
// as the success lines.
std::vector<std::string> Coloured(const std::vector<wiegand_page::LogLine>& log, int colour) {
  std::vector<std::string> out;
  for (const auto& line : log) {
    if (line.colour == colour) out.push_back(line.text);
  }
  return out;
}

TEST_P(CardPagesLink, WiegandCardWrittenAndReadBack) {
  using namespace wiegand_page;
  Open(sim::Family::Gimlet2, "mifare");
  // Starts from the defaults and changes five fields, giving the texts that the later read must
  // reproduce exactly.
  FieldTexts written = Defaults(kPage);
  written[LoginSector] = "02";
  written[UserKey] = "112233445566";
  written[UserBits] = "1A";
  written[Beep] = "2";
  written[AdminKeyType] = "1";
  Login("02");
  // The plan holds one write per block, three here: the header at 08h and pages at 09h and 0Ah.
  // Each write is checked for failure in turn.
  const WritePlan plan = BuildWrite(written, Ascii());
  ASSERT_TRUE(plan.ok);
  ASSERT_EQ(plan.pages.size(), 3u);
  for (const PageWrite& page : plan.pages) EXPECT_FALSE(WriteFailed(Raw(page.parameters, "write block"), Ascii()));
  // The card holds the bytes of the layout: header at block 08h, pages at 09h and 0Ah.
  EXPECT_EQ(BytesToHex(simulator_->CardBlock(1, 8)), "A5A5A515000000000000000000000000");
  EXPECT_EQ(BytesToHex(simulator_->CardBlock(1, 9)), "1122334455665A600100001A00100000");

  FieldTexts read = Defaults(kPage);
  read[LoginSector] = "02";
  // The keys are blanked, so read can equal written only if the card brings the keys back.
  read[UserKey] = read[AdminKey] = "";
  const auto log = ReadWiegand(read);
  // No colour-3 lines means the read raised no warnings.
  EXPECT_TRUE(Coloured(log, 3).empty());
  EXPECT_EQ(Coloured(log, 2).back(), "Wiegand Administration card successfully read!");
  EXPECT_EQ(read, written);

  // Without a login the reader refuses the write: the first page fails and nothing follows.
  Raw(cardpage::ParameterBuilder(Ascii()).Finish().data, "select");
  EXPECT_TRUE(WriteFailed(Raw(plan.pages[0].parameters, "write block"), Ascii()));
}

TEST_P(CardPagesLink, DamagedWiegandCardGivesEveryWarning) {
  using namespace wiegand_page;
  Open(sim::Family::Gimlet2, "wiegand-damaged");
  Login("01");
  FieldTexts read = Defaults(kPage);
  const auto log = ReadWiegand(read);
  EXPECT_EQ(Coloured(log, 3),
            (std::vector<std::string>{"Warning: Illegal command code found!", "Warning: Illegal command code found!",
                                      "Warning: Wrong CRC detected!", "Warning: Wrong User Key type!",
                                      "Warning: Bits and Startpos are > 128!", "Warning: Wrong Beep value!",
                                      "Warning: Wrong Administration Key type!"}));
  EXPECT_EQ(Coloured(log, 2).back(), "Wiegand Administration card successfully read!");
  // The damaged data still fills the fields: UserStart reads 70 and Beep reads 0.
  EXPECT_EQ(read[UserStart], "70");
  EXPECT_EQ(read[Beep], "0");
}

TEST_P(CardPagesLink, DesfireListsAndSelections) {
  using namespace desfire_page;
  Open(sim::Family::Gimlet2, "desfire");
  FieldTexts t = Defaults(kPage);
  const bool ascii = Ascii();
  // Each call builds its parameters from the current t, so any change to t before a call changes
  // what is sent.
  const auto call = [&](Command c) { return Raw(CommandParameters(c, t, ascii).data, kCommandName); };
  // At the card level, the answer lists both application IDs with F00001 first.
  EXPECT_EQ(ParseAppIds(call(GetAppIds), ascii), (std::vector<std::string>{"F00001", "A1B2C3"}));
  t[AppId] = "F00001";
  EXPECT_EQ(Sent(CommandParameters(SelectApp, t, ascii), kCommandName), "00");
  EXPECT_EQ(ParseFileIds(call(GetFileIds), ascii), (std::vector<std::string>{"01", "02", "05"}));
  EXPECT_EQ(ParseAppIds(call(GetAppIds), ascii), std::vector<std::string>{});  // only on the card level
  t[KeyPicc] = "00112233445566778899AABBCCDDEEFF";
  EXPECT_EQ(Sent(CommandParameters(Authenticate, t, ascii), kCommandName), "00");
  t[KeyPicc] = "00";  // the reader's stored key 0 is not this application's key
  EXPECT_EQ(Sent(CommandParameters(Authenticate, t, ascii), kCommandName), "AE");
  t[FileId] = "05";
  EXPECT_EQ(Sent(CommandParameters(SelectFile, t, ascii), kCommandName), "00");
  t[FileId] = "07";
  // Selecting file 07, which is not among this application's files 01, 02 and 05, returns status
  // F0.
  EXPECT_EQ(Sent(CommandParameters(SelectFile, t, ascii), kCommandName), "F0");
  t[CommandItem] = "24";  // Get Version
  EXPECT_EQ(Sent(CommandParameters(Send, t, ascii), kCommandName), "00");
}

TEST_P(CardPagesLink, JewelUidReadAndWrite) {
  using namespace jewel_page;
  Open(sim::Family::Corvid1, "jewel");
  const bool ascii = Ascii();
  // Request A must be accepted before any Jewel frame is sent.
  ASSERT_TRUE(RequestAAccepted(Raw(cardpage::ParameterBuilder(ascii).Finish().data, "ISO ReqA"), ascii));
  FieldTexts t = Defaults(kPage);
  const auto frames = CommandFrames(JewelCommand(GetUid, t), ascii);
  // The RID command has nine bytes, and each frame carries one byte, so nine frames go out.
  ASSERT_EQ(frames.size(), 9u);
  // Each of the first eight frames needs its own acknowledgement. Only the last frame's answer
  // carries the RID reply.
  for (size_t i = 0; i + 1 < frames.size(); ++i) EXPECT_TRUE(FrameAcknowledged(Raw(frames[i], "transfer data"), ascii)) << i;
  const std::string rid = Raw(frames.back(), "transfer data");
  ASSERT_TRUE(RidAnswered(rid, ascii));
  // The UID taken from the RID answer goes into t, so the later commands address this tag.
  t[Uid] = UidFromRid(rid, ascii);
  EXPECT_EQ(t[Uid], "3A5C8101");

  // Write-E then Read: the page sends the last frame with SendCommand and the answer comes in.
  const auto run = [&](Command c) {
    const auto command = CommandFrames(JewelCommand(c, t), ascii);
    for (size_t i = 0; i + 1 < command.size(); ++i) EXPECT_TRUE(FrameAcknowledged(Raw(command[i], "transfer data"), ascii));
    SendCommand(session_.Device(), command.back(), "transfer data");
    std::string answer;
    ReceiveAnswer(session_.Device(), answer);
    // Answers are reduced to hex the same way as in Hex, so both protocols compare against one
    // string.
    return ascii ? answer : BytesToHex(AsBytes(CountedData(answer)));
  };
  t[Add] = "10";
  t[Data] = "55";
  // The answer is status 00, address 10h and the byte now stored there.
  EXPECT_EQ(run(WriteErase), "001055");
  t[Data] = "AA";
  // The card held 55h. Writing AAh without erase leaves FFh, which equals 55h OR AAh.
  EXPECT_EQ(run(WriteNoErase), "0010FF");
  t[Data] = "";
  // Read returns the same FFh at address 10h, so the write without erase stuck.
  EXPECT_EQ(run(Read), "0010FF");
  // A command for another tag goes unanswered.
  t[Uid] = "11223344";
  // Only the status is compared, because an unanswered command has no fixed answer text.
  EXPECT_NE(run(Read).substr(0, 2), "00");
}

TEST_P(CardPagesLink, MydsAuthenticateAndSend) {
  using namespace myds_page;
  Open(sim::Family::Corvid1, "myds");
  FieldTexts t = Defaults(kPage);
  const bool ascii = Ascii();
  t[Uid] = "E00401003A5C8101";
  t[CommandItem] = "0";  // Read before authenticating
  // Before authentication, the read is refused with status 0F.
  EXPECT_EQ(Sent(CommandParameters(Send, t, ascii), "z"), "0F");
  EXPECT_EQ(Sent(CommandParameters(Authenticate, t, ascii), "as"), "00");
  t[CommandItem] = "3";  // Write
  t[Data] = "0102030405060708";
  // After authentication, the eight-byte write is accepted with status 00.
  EXPECT_EQ(Sent(CommandParameters(Send, t, ascii), "z"), "00");
  t[CommandItem] = "0";
  t[Data] = "";
  t[Options] = "60";  // not addressed: the UID stays out
  // The answer is status 00 followed by the eight bytes written above.
  EXPECT_EQ(Sent(CommandParameters(Send, t, ascii), "z"), "000102030405060708");
  t[Options] = "20";
  t[Uid] = "E004010000000000";  // another card keeps quiet
  // The N answer is the letter itself in ASCII and its hex code 4E once the binary answer is
  // hexed.
  EXPECT_EQ(Sent(CommandParameters(Send, t, ascii), "z"), ascii ? "N" : "4E");
}

// Every test runs twice: the parameter false names the ASCII instance and true names the binary
// one.
INSTANTIATE_TEST_SUITE_P(Protocols, CardPagesLink, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Binary" : "Ascii"; });

}  // namespace
