// Decoders, input validation with the form's messages, line settings and Seriale.cfg.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "bench/vireo_logic.h"

using namespace vireo;
namespace fs = std::filesystem;

// Character 0 is skipped, and characters 1 and 2 give the count. Each following 16-character group
// is one identifier, restored by reversing its byte pairs, so 78563412000104E0 becomes
// E004010012345678.
TEST(VireoDecode, AnalizzaCodici) {
  // One leading character, the count "02", then two identifiers sent last byte first.
  const auto two = AnalizzaCodici("002" "78563412000104E0" "0102030405060708");
  ASSERT_TRUE(two.has_value());
  EXPECT_EQ(*two, (std::vector<std::string>{"E004010012345678", "0807060504030201"}));
  EXPECT_FALSE(AnalizzaCodici("0011234567890AB").has_value());  // 15 characters: ignored
  // A count of 00 still yields a value, just an empty list.
  const auto none = AnalizzaCodici("000" "0000000000000000");
  ASSERT_TRUE(none.has_value());  // the list is emptied, nothing added
  EXPECT_TRUE(none->empty());
  // A count larger than what came lists only the whole identifiers.
  const auto cut = AnalizzaCodici("005" "78563412000104E0" "01020304");
  ASSERT_TRUE(cut.has_value());
  EXPECT_EQ(*cut, (std::vector<std::string>{"E004010012345678"}));
  // A count of garbage characters announces no identifier.
  const auto junk = AnalizzaCodici("0zz" "78563412000104E0");
  ASSERT_TRUE(junk.has_value());
  // A count that cannot be read is taken as zero, even though a whole identifier follows.
  EXPECT_TRUE(junk->empty());
}

// Each 10-character group keeps its first 8 characters as the block; the trailing two are dropped.
TEST(VireoDecode, AnalizzaBlocchiAndSingleBlock) {
  // n = 3 in characters 4-5 lists four blocks of the 10-character groups from character 6.
  const auto four = AnalizzaBlocchi("00003" "1111111100" "2222222200" "3333333300" "4444444400");
  ASSERT_TRUE(four.has_value());
  EXPECT_EQ(*four, (std::vector<std::string>{"11111111", "22222222", "33333333", "44444444"}));
  EXPECT_FALSE(AnalizzaBlocchi("0000011").has_value());  // 7 characters: ignored
  // A trailing partial group is dropped, so only the first block is listed.
  const auto cut = AnalizzaBlocchi("00003" "1111111100" "22");
  ASSERT_TRUE(cut.has_value());
  EXPECT_EQ(*cut, (std::vector<std::string>{"11111111"}));

  // Characters 7 to 14 of a whole answer longer than 15 characters.
  EXPECT_EQ(SingleBlockText("\x02iA005A1B2C3D400\x03x"), "A1B2C3D4");
  // This whole answer is 14 characters, not longer than 15, so no block is taken.
  EXPECT_FALSE(SingleBlockText("\x02iA005A1B2C3\x03x").has_value());
  // The two state values are read as four characters after the address and before ETX.
  EXPECT_EQ(StatiText("\x02iA0305\x03x"), "0305");
  // A lone ACK carries no states.
  EXPECT_FALSE(StatiText("\x06").has_value());
  // Non-printing bytes and the '<' sign itself are written as two uppercase hex digits inside
  // angle brackets, so escaped bytes cannot be confused with literal text.
  EXPECT_EQ(EscapedAnswer("\x02iA<1\x03\xFF"), "<02>iA<3C>1<03><FF>");
}

// In each case an empty message means accepted. The loop below also requires a request to be
// present exactly when the message is empty.
TEST(VireoValidate, MessagesOfTheBlockGroups) {
  const std::string code16 = "E004010012345678";
  const std::string code15 = "E00401001234567";
  const std::vector<std::string> three = {"11111111", "22222222", "33333333"};
  const std::vector<std::string> two = {"11111111", "22222222"};
  struct Case {
    const char* name;
    Checked got;
    std::string_view message;  // empty: accepted
  } cases[] = {
      {"read first 28", CheckReadMultiple("28", "1", Addressing::NoAddress, ""), kMsgFirstBlock},
      {"read first 27", CheckReadMultiple("27", "15", Addressing::NoAddress, ""), ""},
      {"read first empty", CheckReadMultiple("", "1", Addressing::NoAddress, ""), kMsgFirstBlock},
      {"read first not a number", CheckReadMultiple("1a", "1", Addressing::NoAddress, ""), kMsgFirstBlock},
      {"read num 16", CheckReadMultiple("0", "16", Addressing::NoAddress, ""), kMsgNBlock},
      {"read code 15 addressed", CheckReadMultiple("0", "1", Addressing::Addressed, code15), kMsgCode},
      {"read code 15 selected", CheckReadMultiple("0", "1", Addressing::Selected, code15), ""},
      {"read code 15 no address", CheckReadMultiple("0", "1", Addressing::NoAddress, code15), ""},
      {"single block 64", CheckReadSingle("64", Addressing::NoAddress, ""), kMsgBlock},
      {"single block 63", CheckReadSingle("63", Addressing::NoAddress, ""), ""},
      {"single code", CheckReadSingle("1", Addressing::Addressed, code15), kMsgCode},
      {"write list count", CheckWriteMultiple("0", "2", two, "12345678", Addressing::NoAddress, ""), kMsgListCount},
      {"write three", CheckWriteMultiple("0", "2", three, "12345678", Addressing::NoAddress, ""), ""},
      {"write first", CheckWriteMultiple("28", "0", three, "12345678", Addressing::NoAddress, ""), kMsgFirstBlock},
      {"write num", CheckWriteMultiple("0", "x", three, "12345678", Addressing::NoAddress, ""), kMsgNBlock},
      {"write field", CheckWriteMultiple("0", "0", three, "1234567", Addressing::NoAddress, ""), kMsgBlockString},
      {"write code", CheckWriteMultiple("0", "0", three, "12345678", Addressing::Addressed, code15), kMsgCodeWrite},
      {"write entry not hex", CheckWriteMultiple("0", "0", {"1234\x03" "678"}, "12345678", Addressing::NoAddress, ""),
       kMsgBlockString},
      {"write single block", CheckWriteSingle("64", "12345678", Addressing::NoAddress, ""), kMsgFirstBlock},
      {"write single string", CheckWriteSingle("1", "123456789", Addressing::NoAddress, ""), kMsgBlockString},
      {"write single code", CheckWriteSingle("1", "12345678", Addressing::Addressed, code15), kMsgCodeWrite},
      {"write single ok", CheckWriteSingle("63", "12345678", Addressing::Addressed, code16), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got.message, c.message);
    EXPECT_EQ(c.got.request.has_value(), c.message.empty());
  }
  // A lower-case code is accepted and stored upper-cased, as code16 shows.
  const auto write = CheckWriteMultiple("3", "2", three, "12345678", Addressing::Addressed, "e004010012345678");
  ASSERT_TRUE(write.request);
  EXPECT_EQ(write.request->data, "111111112222222233333333");  // list order, Num Block + 1 entries
  EXPECT_EQ(write.request->code, code16);
  EXPECT_EQ(write.request->first, 3u);
  EXPECT_EQ(write.request->num, 2u);

  // The first state value is accepted up to 3 and the second up to 15; an empty field is refused.
  EXPECT_TRUE(CheckStati("3", "15"));
  EXPECT_FALSE(CheckStati("4", "0"));
  EXPECT_FALSE(CheckStati("0", "16"));
  EXPECT_FALSE(CheckStati("", "1"));
  // The messages are compared character for character, so any change of wording fails here.
  EXPECT_EQ(kMsgFirstBlock, "Il valore di First Block non è valido");
  EXPECT_EQ(kMsgPortInUse, "Seriale già utilizzata");
}

TEST(VireoSettings, CommSettingsText) {
  // Settings need four comma-separated fields, a numeric rate and a known parity letter.
  const auto s = ParseCommSettings("38400,N,8,1");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->baud, 38400);
  EXPECT_EQ(s->parity, 'N');
  EXPECT_FALSE(ParseCommSettings("9600,N,8"));
  EXPECT_FALSE(ParseCommSettings("fast,N,8,1"));
  EXPECT_FALSE(ParseCommSettings("9600,X,8,1"));
}

class VireoSerialeCfg : public ::testing::Test {
 protected:
  // Each process gets its own temporary tree with a program folder. XDG_CONFIG_HOME points into
  // it, so the saved file lands there, and TearDown removes the whole tree.
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vireo-cfg-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "program");
    ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
  }
  void TearDown() override { fs::remove_all(dir_); }
  void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    // Binary mode keeps the \r\n line ends exactly as written.
    std::ofstream(path, std::ios::binary) << text;
  }
  fs::path dir_;
};

// Only the first two lines count, with CRLF or LF endings, and no final newline is needed. A bad
// port gives 1 while a good rate line is kept, as 2400 shows after an overflowing port. A rate off
// the list, such as 57600, gives 9600.
TEST_F(VireoSerialeCfg, ParsesFirstTwoLinesAndKeepsDefaultsForGarbage) {
  struct Case {
    std::string content;
    int port;
    std::string rate;
  } cases[] = {
      {"5\r\n38400\r\n7\r\n", 5, "38400"},
      {"12\n1200\n", 12, "1200"},
      {"", 1, "9600"},
      {"garbage\n\x01\x02\n", 1, "9600"},
      {"0\n9600\n", 1, "9600"},
      {"101\n57600\n", 1, "9600"},
      {"99999999999999\n2400", 1, "2400"},
  };
  for (const auto& c : cases) {
    const SerialeCfg cfg = ParseSerialeCfg(c.content);
    EXPECT_EQ(cfg.port, c.port) << c.content;
    EXPECT_EQ(cfg.velocita, c.rate) << c.content;
    EXPECT_EQ(cfg.terminale, 0);  // the address line is written, never read
  }
}

TEST_F(VireoSerialeCfg, ConfigurationFolderFirstThenProgramFolder) {
  const std::string program = (dir_ / "program").string();
  // With neither file present, no path is chosen and the defaults apply.
  EXPECT_EQ(SerialeCfgToRead(program), "");
  EXPECT_EQ(LoadSerialeCfg(program).port, 1);
  Write(dir_ / "program" / "Seriale.cfg", "3\n4800\n0\n");
  // Without a configuration-folder file, the program folder's copy is read.
  EXPECT_EQ(LoadSerialeCfg(program).port, 3);
  SerialeCfg mine;
  mine.port = 7;
  mine.velocita = "19200";
  mine.terminale = 32;
  // Saving writes port, rate and address as three LF-ended lines into config/vireo/Seriale.cfg.
  // That file then wins over the program folder's copy, as the next lines check.
  ASSERT_TRUE(SaveSerialeCfg(mine));
  std::ifstream in(dir_ / "config" / "vireo" / "Seriale.cfg");
  std::string all((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(all, "7\n19200\n32\n");
  const SerialeCfg back = LoadSerialeCfg(program);
  EXPECT_EQ(back.port, 7);
  EXPECT_EQ(back.velocita, "19200");
}
