// Link logic that needs no line: command table, translation, ISO rewriting, framing and
// identification.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/reader_buffer.h"
#include "link/reader_link.h"

#include "link_test_support.h"

namespace {

using link_test::Bytes;

using link_test::DeviceOnPort;

// Returns factories, not devices, so each table cell gets a fresh device. The order must match the
// ten columns of TranslationRow::letters: the test pairs families[f] with letters[f], so a
// reordering here shifts every expected column.
std::vector<std::function<ReaderDevicePtr()>> AllFamilies() {
  return {[] { return std::make_unique<CDeviceSorrel014>(); }, [] { return std::make_unique<CDeviceSorrel015>(); },
          [] { return std::make_unique<CDeviceSorrel1>(); },   [] { return std::make_unique<CDeviceCorvid1>(); },
          [] { return std::make_unique<CDeviceGimlet2>(); },   [] { return std::make_unique<CDeviceTamsinHalyard1>(); },
          [] { return std::make_unique<CDeviceQuern>(); },     [] { return std::make_unique<CDeviceHalyard0>(); },
          [] { return std::make_unique<CDeviceBootloader>(); }, [] { return std::make_unique<CDeviceUnknown>(); }};
}

// One command name and its expected letters per family. An empty string means that family lacks
// the command.
struct TranslationRow {
  const char* name;
  // Sorrel 0.14, Sorrel 0.15, Sorrel 1, Corvid 1, Gimlet 2, Tamsin/Halyard 1, Quern, Halyard 0,
  // bootloader, unknown. "t*" = "t" with rewritten parameters.
  std::array<const char*, 10> letters;
};

// Row order is part of the contract. LookupCommand(name) must return the row index plus one. For
// example, "reset" at index 0 is 1, and "read block" at index 24 is 25, the value
// NamesMatchWholeAndWithoutCase checks directly.
const TranslationRow kTranslation[] = {
    {"reset", {"x", "x", "x", "x", "x", "x", "x", "x", "x", ""}},
    {"select", {"s", "s", "s", "s", "s", "s", "s", "", "", ""}},
    {"version", {"", "v", "v", "v", "v", "v", "v", "v", "v", ""}},
    {"antenna on", {"pon", "pon", "pon", "pon", "pon", "pon", "pon", "", "", ""}},
    {"antenna off", {"poff", "poff", "poff", "poff", "poff", "poff", "poff", "p", "", ""}},
    {"use iso14443a", {"", "oa", "", "oa", "oa", "", "om", "", "", ""}},
    {"use iso14443b", {"", "ob", "", "ob", "ob", "", "oz", "", "", ""}},
    {"use all", {"", "ot", "", "ot", "ot", "", "oa", "", "", ""}},
    {"use tagit", {"", "", "", "", "", "", "ot", "", "", ""}},
    {"use iso15693", {"", "", "", "ov", "", "", "ov", "", "", ""}},
    {"use icode epc", {"", "", "", "oe", "", "", "", "", "", ""}},
    {"use icode", {"", "", "", "oi", "", "", "oi", "", "", ""}},
    {"use sr176", {"", "", "", "os", "os", "", "os", "", "", ""}},
    {"lock block", {"", "", "", "k", "k", "", "k", "", "", ""}},
    {"read userport", {"pr", "pr", "pr", "pr", "pr", "pr", "pr", "", "", ""}},
    {"write userport", {"pw", "pw", "pw", "pw", "pw", "pw", "pw", "", "", ""}},
    {"read register", {"re", "re", "re", "rp", "rp", "rp", "rp", "", "", ""}},
    {"write register", {"we", "we", "we", "wp", "wp", "wp", "WP", "", "", ""}},
    {"write masterkey", {"wm", "wm", "wm", "wm", "wm", "", "", "", "", ""}},
    {"multiselect", {"m", "m", "m", "m", "m", "", "m", "", "", ""}},
    {"multilist", {"m\r", "m\r", "m\r", "m\r", "m\r", "", "m\r", "", "", ""}},
    {"continuous read", {"c", "c", "c", "c", "c", "c", "c", "c", "", ""}},
    {"transfer data", {"t", "t", "t", "t", "t", "", "t", "", "", ""}},
    {"login", {"l", "l", "l", "l", "l", "l", "", "l", "", ""}},
    {"read block", {"r", "r", "rb", "rb", "rb", "rb", "r", "r", "", ""}},
    {"write block", {"w", "w", "wb", "wb", "wb", "wb", "w", "w", "", ""}},
    {"read vblock", {"rv", "rv", "rv", "rv", "rv", "", "", "", "", ""}},
    {"write vblock", {"wv", "wv", "wv", "wv", "wv", "", "", "", "", ""}},
    {"inc vblock", {"+", "+", "+", "+", "+", "", "", "", "", ""}},
    {"dec vblock", {"-", "-", "-", "-", "-", "", "", "", "", ""}},
    {"copy vblock", {"=", "=", "=", "=", "=", "", "", "", "", ""}},
    {"led green", {"", "", "", "dg", "dg", "dg", "dg", "dg", "", ""}},
    {"led red", {"", "", "", "dr", "dr", "dr", "dr", "dr", "", ""}},
    {"led off", {"", "", "", "dn", "dn", "dn", "dn", "dn", "", ""}},
    {"highspeed select", {"", "", "", "h", "h", "", "", "", "", ""}},
    {"iso reqa", {"t*", "t*", "t*", "t*", "t*", "", "", "", "", ""}},
    {"iso reqb", {"", "t*", "", "t*", "t*", "", "", "", "", ""}},
    {"iso wupa", {"t*", "t*", "t*", "t*", "t*", "", "", "", "", ""}},
    {"iso wupb", {"", "t*", "", "t*", "t*", "", "", "", "", ""}},
    {"iso apdu", {"t*", "t*", "t*", "t*", "t*", "", "", "", "", ""}},
    {"iso attrib", {"", "t*", "", "t*", "t*", "", "", "", "", ""}},
    {"iso hlta", {"t*", "t*", "t*", "t*", "t*", "", "", "", "", ""}},
    {"iso hltb", {"", "t*", "", "t*", "t*", "", "", "", "", ""}},
    {"iso rats", {"t*", "t*", "t*", "t*", "t*", "", "", "", "", ""}},
    {"iso pps", {"", "", "", "t*", "t*", "", "", "", "", ""}},
    {"iso sel1", {"t*", "t*", "t*", "t*", "t*", "", "", "", "", ""}},
    {"iso sel2", {"t*", "t*", "t*", "t*", "t*", "", "", "", "", ""}},
    {"iso sel3", {"t*", "t*", "t*", "t*", "t*", "", "", "", "", ""}},
    {"iso slotmarker", {"", "t*", "", "t*", "t*", "", "", "", "", ""}},
    {"use icode uid", {"", "", "", "od", "", "", "", "", "", ""}},
};

TEST(CommandTable, EveryNameHasItsKindAndLettersPerFamily) {
  // Pins the row count, so a command added to the link without a row here fails at once instead of
  // going untested.
  ASSERT_EQ(std::size(kTranslation), 50u);
  const auto families = AllFamilies();
  for (size_t row = 0; row < std::size(kTranslation); ++row) {
    const TranslationRow& r = kTranslation[row];
    EXPECT_EQ(LookupCommand(r.name), static_cast<int>(row) + 1) << r.name;
    for (size_t f = 0; f < families.size(); ++f) {
      // Each name is translated on a new ASCII device with empty parameters. Parameter rewriting
      // for the "t*" rows is checked separately by IsoRewriting.
      DeviceOnPort d(families[f](), ProtocolAscii);
      std::string letters = r.name;
      std::string params;
      d.device->TranslateCommand(letters, params);
      // A "t*" cell only states that the letters become "t"; the rewritten parameters are not
      // compared here.
      const std::string expected = std::string(r.letters[f]) == "t*" ? "t" : r.letters[f];
      EXPECT_EQ(letters, expected) << r.name << " in " << d.device->ClassName();
      // Support must agree with translation: a command is supported exactly when it translates to
      // non-empty letters. For example, "version" on Sorrel 0.14 gives "" and so is unsupported.
      EXPECT_EQ(IsCommandSupported(r.name, d.device.get()), !expected.empty()) << r.name << " " << d.device->ClassName();
    }
  }
}

// Matching ignores case but is exact otherwise. A doubled or trailing space gives 0, which is no
// row's id because ids start at 1.
TEST(CommandTable, NamesMatchWholeAndWithoutCase) {
  EXPECT_EQ(LookupCommand("Read Block"), 25);
  EXPECT_EQ(LookupCommand("READ BLOCK"), 25);
  EXPECT_EQ(LookupCommand("read  block"), 0);
  EXPECT_EQ(LookupCommand("read block "), 0);
  EXPECT_EQ(LookupCommand("X"), 0);
  DeviceOnPort d(std::make_unique<CDeviceGimlet2>(), ProtocolAscii);
  std::string letters = "X", params = "01";
  d.device->TranslateCommand(letters, params);
  // An unknown name is treated as raw letters: both letters and parameters come back untouched.
  EXPECT_EQ(letters, "X");  // raw commands pass unchanged
  EXPECT_EQ(params, "01");
  EXPECT_FALSE(IsCommandSupported("X", d.device.get()));
  // A null device counts as supporting nothing rather than being dereferenced.
  EXPECT_FALSE(IsCommandSupported("read block", nullptr));
}

// asciiIn/asciiOut are hex text. binaryIn/binaryOut are raw bytes, since the binary protocol
// carries data unencoded.
struct IsoCase {
  const char* name;
  // Selects which device stands for the layout: true uses Corvid 1, false uses Sorrel 0.15.
  bool longColumn;  // Corvid 1 / Gimlet 2: long HLTA, RATS with 80h
  std::string asciiIn, asciiOut;
  std::string binaryIn, binaryOut;  // data bytes; counts are added by the test
};

// One command name can give different layouts by family. "iso hlta" becomes four bytes on Sorrel
// 0.15 but nine bytes on Corvid 1, and "iso rats" with 05 gives E025 short but E085 long.
TEST(IsoRewriting, TransferDataLayoutsInBothModes) {
  const IsoCase cases[] = {
      {"iso reqa", false, "", "01E326", "", Bytes({1, 0xE3, 0x26, 0})},
      {"iso wupa", false, "", "01E352", "", Bytes({1, 0xE3, 0x52})},
      {"iso reqb", true, "", "030F050000", "", Bytes({3, 0x0F, 5, 0, 0})},
      {"iso wupb", true, "", "030F050008", "", Bytes({3, 0x0F, 5, 0, 8})},
      {"iso hlta", false, "", "020F5000", "", Bytes({2, 0x0F, 0x50, 0})},
      {"iso hlta", true, "", "0002000F0063635000", "", Bytes({0, 2, 0, 0x0F, 0, 0x63, 0x63, 0x50, 0})},
      {"iso hltb", true, "11223344", "050F5011223344", Bytes({0x11, 0x22}), Bytes({5, 0x0F, 0x50, 0x11, 0x22})},
      {"iso apdu", false, "0A0102", "030F0A0102", Bytes({0x0A, 1, 2}), Bytes({3, 0x0F, 0x0A, 1, 2})},
      {"iso attrib", true, "0102", "030F1D0102", Bytes({1, 2}), Bytes({3, 0x0F, 0x1D, 1, 2})},
      {"iso rats", false, "05AA", "020FE025", Bytes({0x55, 0xAA}), Bytes({2, 0x0F, 0xE0, 0x25, 0xAA})},
      {"iso rats", true, "05", "020FE085", Bytes({0x05}), Bytes({2, 0x0F, 0xE0, 0x85})},
      {"iso pps", true, "0107", "030FD11107", Bytes({0x31, 0x27}), Bytes({3, 0x0F, 0xD1, 0x11, 0x07})},
      {"iso pps", true, "02", "020FD201", Bytes({0x02}), Bytes({2, 0x0F, 0xD2, 0x01})},
      {"iso sel1", false, "20", "02039320", Bytes({0x20}), Bytes({2, 3, 0x93, 0x20})},
      {"iso sel2", false, "70AABBCCDD11", "070F9570AABBCCDD11", Bytes({0x70, 1, 2, 3, 4, 5}),
       Bytes({7, 0x0F, 0x95, 0x70, 1, 2, 3, 4, 5})},
      {"iso sel3", false, "20", "02039720", Bytes({0x20}), Bytes({2, 3, 0x97, 0x20})},
      {"iso slotmarker", true, "03", "010F03", Bytes({3}), Bytes({1, 0x0F, 3})},
  };
  for (const IsoCase& c : cases) {
    auto make = [&]() -> ReaderDevicePtr {
      if (c.longColumn) return std::make_unique<CDeviceCorvid1>();
      return std::make_unique<CDeviceSorrel015>();
    };
    DeviceOnPort ascii(make(), ProtocolAscii);
    std::string letters = c.name, params = c.asciiIn;
    ascii.device->TranslateCommand(letters, params);
    EXPECT_EQ(letters, "t") << c.name;
    EXPECT_EQ(params, c.asciiOut) << c.name;

    // The same case is repeated on a binary-protocol device, whose parameters are counted buffers.
    DeviceOnPort binary(make(), ProtocolBinary);
    letters = c.name;
    // MakeCounted wraps the input, so the comparison below also checks that the rewrite updated
    // the count.
    params = MakeCounted(c.binaryIn);
    binary.device->TranslateCommand(letters, params);
    EXPECT_EQ(params, MakeCounted(c.binaryOut)) << c.name << " binary";
  }
}

// An ASCII frame is just the letters followed by the data; the station byte is ignored. Empty
// letters give an empty frame in either protocol.
TEST(Framing, AsciiAndBinaryFrames) {
  EXPECT_EQ(BuildFrame(ProtocolAscii, 0x07, "rp", "0C"), "rp0C");
  EXPECT_EQ(BuildFrame(ProtocolAscii, 0x00, "pr", std::string("\0", 1)), std::string("pr\0", 3));
  EXPECT_EQ(BuildFrame(ProtocolAscii, 0x00, "", ""), "");
  EXPECT_EQ(BuildFrame(ProtocolBinary, 0x01, "", ""), "");

  // A binary frame is STX 02, station, length, letters and data, check byte, ETX 03. The check is
  // the XOR of station, length, letters and data: 01^01^76 = 76, 07^01^76 = 70, FF^01^76 = 88.
  EXPECT_EQ(BuildFrame(ProtocolBinary, 0x01, "v", ""), Bytes({2, 1, 1, 'v', 0x76, 3}));
  EXPECT_EQ(BuildFrame(ProtocolBinary, 0x07, "v", ""), Bytes({2, 7, 1, 'v', 0x70, 3}));
  EXPECT_EQ(BuildFrame(ProtocolBinary, 0xFF, "v", ""), Bytes({2, 0xFF, 1, 'v', 0x88, 3}));
  // The probe's two broadcasts.
  EXPECT_EQ(BuildFrame(ProtocolBinary, 0xFF, "g", ""), Bytes({2, 0xFF, 1, 'g', 0x99, 3}));
  // For "pr" the check is FF^02^70^72 = FF, so a check byte can equal a data value.
  EXPECT_EQ(BuildFrame(ProtocolBinary, 0xFF, "pr", ""), Bytes({2, 0xFF, 2, 'p', 'r', 0xFF, 3}));
  EXPECT_EQ(BuildFrame(ProtocolBinary, 0x07, "rb", Bytes({0x0A})), Bytes({2, 7, 3, 'r', 'b', 0x0A, 7 ^ 3 ^ 'r' ^ 'b' ^ 0x0A, 3}));

  // The length byte counts letters and data: 255 in all still fits, 256 would wrap to 0.
  const std::string full = BuildFrame(ProtocolBinary, 0x01, "t", std::string(254, '\x11'));
  // 260 is STX, station, length, 1 letter, 254 data bytes, check and ETX.
  ASSERT_EQ(full.size(), 260u);
  EXPECT_EQ(static_cast<uint8_t>(full[2]), 255);
  // Two letters plus 254 data bytes is 256, which cannot fit the length byte, so no frame is built
  // at all.
  EXPECT_EQ(BuildFrame(ProtocolBinary, 0x01, "tt", std::string(254, '\x11')), "");
}

// Each entry point must tolerate a missing device or unsupported command without sending.
TEST(Framing, UnsupportedCommandSendsNothingWithoutDevice) {
  DeviceOnPort d(std::make_unique<CDeviceSorrel014>(), ProtocolAscii);
  // Sorrel 0.14 has no "version" letters, so the device method reports -1.
  EXPECT_EQ(d.device->SendCommand("version", ""), -1);  // unsupported: nothing to send
  EXPECT_EQ(SendCommand(nullptr, "", "version"), 0);
  std::string answer = "stale";
  // The answer is cleared even though nothing was sent, so a caller cannot mistake old text for a
  // reply.
  ExecuteCommand("", "version", nullptr, answer);
  EXPECT_TRUE(answer.empty());
  EXPECT_EQ(GetVersionText(nullptr), "");
  // With no device the station id reads 0xFF.
  EXPECT_EQ(TakeLastStationId(nullptr), 0xFF);
}

struct IdentCase {
  const char* version;
  // When className is null, DeviceForVersionText must return no device.
  const char* className;  // nullptr: no row matches
  // Expected ReaderFamilyFromVersion code. It is checked even when no class matches.
  int family;
};

// Recognition and family coding are independent. "Sorrel 0.15f" has no class yet is family
// Sorrel015; "Halyard 0.9" has a class yet is FamilyOther; "Gimlet 2.0" shares the Gimlet 2 class
// but has its own family code.
TEST(Identification, RecognitionTableAndFamilyCodes) {
  const IdentCase cases[] = {
      {"Gimlet 2.x", "CDeviceGimlet2", FamilyGimlet2},
      {"Gimlet 2.0", "CDeviceGimlet2", FamilyGimlet20},
      {"Sorrel 1.0", "CDeviceSorrel1", FamilySorrel1},
      {"Sorrel 0.15e", "CDeviceSorrel015", FamilySorrel015},
      {"Sorrel 0.15d", "CDeviceSorrel015", FamilySorrel015},
      {"Sorrel 0.15f", nullptr, FamilySorrel015},
      {"Sorrel 0.16", nullptr, FamilyOther},
      {"Sorrel 0.14e/f", nullptr, FamilySorrel014},
      {"Quern 0.9v2", "CDeviceQuern", FamilyQuern},
      {"Quern 0.9", nullptr, FamilyOther},
      {"Tamsin 1.3", "CDeviceTamsinHalyard1", FamilyTamsinHalyard1},
      {"Halyard 1.1", "CDeviceTamsinHalyard1", FamilyTamsinHalyard1},
      {"Halyard 0.9", "CDeviceHalyard0", FamilyOther},
      {"Corvid 1.2", "CDeviceCorvid1", FamilyCorvid1},
      {"Bootloader 1.2", "CDeviceBootloader", FamilyOther},
      {"Bootloader 0.1", "CDeviceBootloader", FamilyOther},
      {"Bootloader 2.0", nullptr, FamilyOther},
      {"Gimlet 3.0", nullptr, FamilyOther},
      {"Xylo 1.0", nullptr, FamilyOther},
      {"", nullptr, FamilyOther},
  };
  for (const IdentCase& c : cases) {
    ReaderDevicePtr d = DeviceForVersionText(c.version);
    if (c.className) {
      // ASSERT stops this test before ClassName is called on a null pointer.
      ASSERT_TRUE(d) << c.version;
      EXPECT_STREQ(d->ClassName(), c.className) << c.version;
    } else {
      EXPECT_FALSE(d) << c.version;
    }
    // The family code is checked in every case, including those where no class matched.
    EXPECT_EQ(ReaderFamilyFromVersion(c.version), c.family) << c.version;
  }
  // The link reports this fixed version text.
  EXPECT_EQ(GetLinkVersion(), "3.0.0");
}

}  // namespace
