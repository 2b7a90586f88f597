// The card page rules on a small page of their own: input filters, tidying, parameter building
// and its limits, the enable decision and the settings section.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

#include "app/settings_format.h"
#include "pages/card_page_conventions.h"

namespace {

using namespace cardpage;

std::string Bin(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out.push_back(static_cast<char>(b));
  return out;
}

// A page with one field of each kind, as a later card page would describe itself.
constexpr std::array<FieldDescription, 5> kFields{{
    {"Sector", Input::HexUpper, 2, "01", Tidy::PadIfNotEmpty, 2},
    {"Key", Input::Key, 12, "A0A1A2A3A4A5", Tidy::Key, 12},
    {"Data", Input::HexAnyCase, 6, "", Tidy::EvenFront, 0},
    {"Beep", Input::Check, 0, "1", Tidy::None, 0},
    {"Block", Input::HexUpper, 2, "00", Tidy::Pad, 2, true},
}};
constexpr PageDescription kPage{"Sample", kFields};

TEST(CardPageInput, FiltersKeepWhatTheFieldAccepts) {
  struct Case {
    const char* typed;
    Input input;
    const char* kept;
  } cases[] = {
      {"1a-g2F", Input::HexUpper, "1A2F"},
      {"a4", Input::HexAnyCase, "a4"},
      {"x3Fz", Input::HexAnyCase, "3F"},
      {"<", Input::Key, "<"},
      {"<c", Input::Key, "<C"},
      {"<CR>", Input::Key, "<CR>"},
      {"<cr>", Input::Key, "<CR>"},
      {"<CR>1", Input::Key, "C1"},  // not the marker any more: only hex digits stay
      {"ffee", Input::Key, "FFEE"},
      {"2", Input::Check, "1"},
      {"0", Input::Check, "0"},
      {"", Input::Check, "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(FilterInput(c.typed, c.input), c.kept) << c.typed;
}

TEST(CardPageInput, TidyingTable) {
  const FieldDescription pad{"P", Input::HexUpper, 2, "", Tidy::Pad, 2};
  const FieldDescription padIfNotEmpty{"Q", Input::HexUpper, 2, "", Tidy::PadIfNotEmpty, 2};
  const FieldDescription key{"K", Input::Key, 12, "", Tidy::Key, 12};
  const FieldDescription front{"F", Input::HexUpper, 0, "", Tidy::EvenFront, 0};
  const FieldDescription back{"B", Input::HexUpper, 0, "", Tidy::EvenBack, 0};
  const FieldDescription none{"N", Input::HexUpper, 0, "", Tidy::None, 0};
  struct Case {
    const FieldDescription* field;
    const char* text;
    const char* tidied;
  } cases[] = {
      {&pad, "", "00"},           {&pad, "5", "05"},          {&pad, "123", "123"},
      {&padIfNotEmpty, "", ""},   {&padIfNotEmpty, "7", "07"}, {&key, "", ""},
      {&key, "<CR>", "<CR>"},     {&key, "12345678", "12345678"}, {&key, "12345", "000000012345"},
      {&key, "123456789", "000123456789"}, {&key, "A0A1A2A3A4A5", "A0A1A2A3A4A5"},
      {&front, "123", "0123"},    {&front, "1234", "1234"},   {&front, "", ""},
      {&back, "123", "1230"},     {&none, "1", "1"},
  };
  for (const Case& c : cases) EXPECT_EQ(TidyText(c.text, *c.field), c.tidied) << c.field->key << " '" << c.text << "'";
}

TEST(CardPageInput, FieldsThatNeedAReaderAreTidiedOnlyWithOne) {
  EXPECT_EQ(TidyText("5", kFields[4], false), "5");
  EXPECT_EQ(TidyText("5", kFields[4], true), "05");
  EXPECT_EQ(TidyText("", kFields[4], true), "00");
  // Other fields do not care.
  EXPECT_EQ(TidyText("5", kFields[0], false), "05");
}

TEST(CardPageInput, LoadedValuesAreFilteredAndCutButNotPadded) {
  EXPECT_EQ(LoadedText("5", kFields[0]), "5");
  EXPECT_EQ(LoadedText("123", kFields[0]), "12");
  EXPECT_EQ(LoadedText("zz1", kFields[0]), "1");
  EXPECT_EQ(LoadedText("<CR>", kFields[1]), "<CR>");
  EXPECT_EQ(LoadedText("<C", kFields[1]), "");
  EXPECT_EQ(LoadedText("a0a1a2a3a4a5b6", kFields[1]), "A0A1A2A3A4A5");
  EXPECT_EQ(LoadedText("abcdef01", kFields[2]), "abcdef");
  EXPECT_EQ(LoadedText("7", kFields[3]), "1");
}

TEST(CardPageParameters, AsciiTextsAsTheyStandBinaryCountedBytes) {
  // A one-byte field, an empty field left out, a multi-byte field with an odd digit, the
  // stored-key marker, and a computed value.
  struct Case {
    bool ascii;
    std::string expected;
  } cases[] = {{true, "5ABC\r3C"}, {false, Bin({0x04, 0x05, 0xAB, 0x0D, 0x3C})}};
  for (const Case& c : cases) {
    const Parameters p =
        ParameterBuilder(c.ascii).Byte("5").Byte("", true).Bytes("ABC").Key("<CR>").Value(0x3C).Finish();
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.data, c.expected);
  }
  // A one-byte field keeps the low 8 bits of its value; an empty one that is not left out is 00h.
  EXPECT_EQ(ParameterBuilder(false).Byte("1FF").Byte("").Finish().data, Bin({0x02, 0xFF, 0x00}));
  EXPECT_EQ(ParameterBuilder(false).Finish().data, Bin({0x00}));
  EXPECT_EQ(ParameterBuilder(true).Finish().data, "");
}

TEST(CardPageParameters, DataThatDoesNotFitIsRefusedWithAReason) {
  const std::string fits(511, 'A');
  EXPECT_TRUE(ParameterBuilder(true).Bytes(fits).Finish().ok);
  const Parameters tooLong = ParameterBuilder(true).Bytes(fits + "B").Finish();
  EXPECT_FALSE(tooLong.ok);
  EXPECT_TRUE(tooLong.data.empty());
  EXPECT_NE(tooLong.error.find("512"), std::string::npos);

  const Parameters most = ParameterBuilder(false).Byte("01").Bytes(std::string(2 * 253, 'F')).Finish();
  ASSERT_TRUE(most.ok);
  EXPECT_EQ(most.data.size(), 255u);
  EXPECT_EQ(static_cast<uint8_t>(most.data[0]), 254);
  const Parameters over = ParameterBuilder(false).Byte("01").Bytes(std::string(2 * 254, 'F')).Finish();
  EXPECT_FALSE(over.ok);
  EXPECT_NE(over.error.find("255 bytes"), std::string::npos);
}

TEST(CardPageEnable, DecisionForBothRules) {
  const std::array<ControlRule, 3> controls{{{"login"}, {"read block"}, {"use iso14443b", 3}}};
  const std::set<std::string, std::less<>> offered{"login", "use iso14443b"};
  ReaderFacts open{true, true, 7, [&](std::string_view name) { return offered.count(name) > 0; }};
  bool cleared = true;
  using S = ControlState;
  EXPECT_EQ(DecideEnable(controls, EnableRule::DisableFirst, open, &cleared),
            (std::vector<S>{S::Enable, S::Disable, S::Enable}));
  EXPECT_FALSE(cleared);
  EXPECT_EQ(DecideEnable(controls, EnableRule::EnableOnly, open), (std::vector<S>{S::Enable, S::Keep, S::Enable}));
  // The excluded family leaves the control as it is even though the command is offered.
  ReaderFacts quern = open;
  quern.family = 3;
  EXPECT_EQ(DecideEnable(controls, EnableRule::EnableOnly, quern), (std::vector<S>{S::Enable, S::Keep, S::Keep}));
  EXPECT_EQ(DecideEnable(controls, EnableRule::DisableFirst, quern),
            (std::vector<S>{S::Enable, S::Disable, S::Disable}));
  // No reader: everything disabled and ApplyPending cleared, under both rules.
  const ReaderFacts closed{};
  for (EnableRule rule : {EnableRule::DisableFirst, EnableRule::EnableOnly}) {
    cleared = false;
    EXPECT_EQ(DecideEnable(controls, rule, closed, &cleared), std::vector<S>(3, S::Disable));
    EXPECT_TRUE(cleared);
  }
}

TEST(CardPageSection, WrittenInKeyOrderWithEmptyValuesAndCheckBoxesAsNumbers) {
  FieldTexts texts = Defaults(kPage);
  EXPECT_EQ(SectionText(kPage, texts),
            "[Sample]\r\nSector = 01\r\nKey = A0A1A2A3A4A5\r\nData = \r\nBeep = 1\r\nBlock = 00\r\n\r\n");
}

TEST(CardPageSection, ReadWithTheSharedRules) {
  FieldTexts texts = Defaults(kPage);
  // Another section first, blanks and case in names, an empty first value, an unknown key,
  // an absent key (Block keeps its text).
  const std::string file =
      "[Terminal]\r\nLoop = 1\r\n\r\n[ sample ]\r\nsector = \r\nUnknown = 9\r\nK ey = <CR>\r\n"
      "DATA = 0a1\r\nBeep = 0\r\n\r\n";
  texts[4] = "3F";
  ASSERT_TRUE(ReadSection(kPage, file, texts));
  EXPECT_EQ(texts, (FieldTexts{"", "<CR>", "0a1", "0", "3F"}));
  // No section: nothing changes.
  FieldTexts untouched = Defaults(kPage);
  EXPECT_FALSE(ReadSection(kPage, "[Other]\r\nSector = 05\r\n\r\n", untouched));
  EXPECT_EQ(untouched, Defaults(kPage));
  // A text that ends in a run of brackets is searched to its end and no further.
  EXPECT_FALSE(ReadSection(kPage, "[Sample", untouched));
  EXPECT_FALSE(ReadSection(kPage, "]]]][[[[", untouched));
}

TEST(CardPageSection, RoundTripThroughTheArchive) {
  FieldTexts texts{"", "12345678", "abc", "1", "7F"};
  std::string file;
  CSettingsArchive store = CSettingsArchive::ForStoring(file);
  EXPECT_FALSE(SerializeSection(store, kPage, texts));
  FieldTexts loaded = Defaults(kPage);
  const std::string shared = file;
  CSettingsArchive load = CSettingsArchive::ForLoading(shared);
  EXPECT_TRUE(SerializeSection(load, kPage, loaded));
  EXPECT_EQ(loaded, texts);
  std::string again;
  CSettingsArchive store2 = CSettingsArchive::ForStoring(again);
  SerializeSection(store2, kPage, loaded);
  EXPECT_EQ(again, file);
}

}  // namespace
