/*
 * Maps each simulated reader family to its word, its version text, the table of command letters it
 * accepts and the register numbers it uses. `kFamilies` is scanned in order both to parse a word
 * and to look up a family, and its last entry serves as the fallback. Each family's table is built
 * once, on the first call, by chaining shared pieces through `With`, and is then returned by
 * reference, so the `CommandDef` pointers the parsers hand out stay valid. A table may hold
 * letters that are prefixes of other letters, because the framing code picks the longest letters
 * whose parameters fit.
 */
#include "sim/sim_commands.h"

#include <array>
#include <utility>

namespace sim {
namespace {

// `word` is the text `ParseFamily` accepts and `FamilyWord` returns; `version` is what
// `FamilyVersionText` returns, and it is empty for Sorrel014 and Unknown.
struct FamilyInfo {
  Family family;
  const char* word;
  const char* version;
};

// The count 12 must equal the number of entries, and Unknown must stay last because `Info` falls
// back to `back()`.
constexpr std::array<FamilyInfo, 12> kFamilies{{
    {Family::Sorrel014, "sorrel014", ""},
    {Family::Sorrel015, "sorrel015", "Sorrel 0.15e"},
    {Family::Sorrel1, "sorrel1", "Sorrel 1.0"},
    {Family::Corvid1, "corvid1", "Corvid 1.0"},
    {Family::Gimlet20, "gimlet20", "Gimlet 2.0"},
    {Family::Gimlet2, "gimlet2", "Gimlet 2.x"},
    {Family::Tamsin1, "tamsin1", "Tamsin 1.0"},
    {Family::Halyard0, "halyard0", "Halyard 0.9"},
    {Family::Halyard1, "halyard1", "Halyard 1.0"},
    {Family::Quern, "quern", "Quern 0.9v2"},
    {Family::Bootloader, "bootloader", "Bootloader 1.2"},
    {Family::Unknown, "unknown", ""},
}};

// A linear search by family; a value missing from the array gets the Unknown entry, so its word is
// "unknown" and its version text is empty.
const FamilyInfo& Info(Family family) {
  for (const auto& info : kFamilies) {
    if (info.family == family) return info;
  }
  return kFamilies.back();
}

using Table = std::vector<CommandDef>;

// Letters shared by all card readers of a column; each family adds its own block and register letters.
Table Common() {
  // Returns a fresh vector on each call so that `With` can append to it. Only "pw" takes a
  // parameter byte.
  return {{"x", Op::Reset, 0},        {"g", Op::StationId, 0},      {"s", Op::Select, 0},
          {"pon", Op::AntennaOn, 0},  {"poff", Op::AntennaOff, 0},  {"pr", Op::ReadUserPort, 0},
          {"pw", Op::WriteUserPort, 1}, {"c", Op::ContinuousRead, 0}};
}

// Takes `base` by value and appends to that copy, so chained calls never modify the shared tables
// such as `kLeds`.
Table With(Table base, const Table& more) {
  base.insert(base.end(), more.begin(), more.end());
  return base;
}

// Fixed counts are parameter bytes, for example 1 for "rv" and 2 for "=", which the ASCII host
// sends as twice as many hex digits.
const Table kLeds{{"dg", Op::LedGreen, 0}, {"dr", Op::LedRed, 0}, {"dn", Op::LedOff, 0}};
const Table kValueBlocks{{"rv", Op::ReadValue, 1},      {"wv", Op::WriteValue, 5},
                         {"+", Op::IncrementValue, 5},  {"-", Op::DecrementValue, 5},
                         {"=", Op::CopyValue, 2}};
// The negative counts are layouts that `ParamsFit` checks from the bytes themselves rather than by
// a fixed length.
const Table kTransfer{{"t", Op::TransferData, kTransferParams}};
const Table kMasterKey{{"wm", Op::WriteMasterKey, kMasterKeyParams}};
const Table kMulti{{"m", Op::Multi, kMultiParams}};

// The fourth field names the standard to switch to; every other entry keeps the default `All`.
CommandDef Use(const char* letters, Standard standard) { return {letters, Op::UseStandard, 0, standard}; }

// Blocks use "r"/"w" and registers "re"/"we". This family has no "v" entry, which matches its
// empty version text.
const Table& Sorrel014() {
  static const Table t = With(With(With(Common(), {{"re", Op::ReadRegister, 1}, {"we", Op::WriteRegister, 2},
                                                   {"l", Op::Login, kLoginParams}, {"r", Op::ReadBlock, 1},
                                                   {"w", Op::WriteBlock, 17}}),
                                   With(kValueBlocks, kMasterKey)),
                              With(kTransfer, kMulti));
  return t;
}
// Built on top of Sorrel014's table, so any letter added there appears here too. It adds "v" and
// three standard switches.
const Table& Sorrel015() {
  static const Table t = With(Sorrel014(), {{"v", Op::Version, 0}, Use("oa", Standard::Iso14443A),
                                            Use("ob", Standard::Iso14443B), Use("ot", Standard::All)});
  return t;
}
// Same set as Sorrel014 plus "v", but block access uses "rb"/"wb", so a plain "r" is unknown here.
const Table& Sorrel1() {
  static const Table t = With(With(With(Common(), {{"v", Op::Version, 0}, {"re", Op::ReadRegister, 1},
                                                   {"we", Op::WriteRegister, 2}, {"l", Op::Login, kLoginParams},
                                                   {"rb", Op::ReadBlock, 1}, {"wb", Op::WriteBlock, 17}}),
                                   With(kValueBlocks, kMasterKey)),
                              With(kTransfer, kMulti));
  return t;
}
// Shared by Tamsin1 and Halyard1, and also the base for Corvid and Gimlet through
// `CorvidGimletBase`. Registers use "rp"/"wp" and the LEDs are included, with no value blocks or
// transfer.
const Table& TamsinHalyard1() {
  static const Table t = With(With(Common(), {{"v", Op::Version, 0}, {"rp", Op::ReadRegister, 1},
                                               {"wp", Op::WriteRegister, 2}, {"l", Op::Login, kLoginParams},
                                               {"rb", Op::ReadBlock, 1}, {"wb", Op::WriteBlock, 17}}),
                              kLeds);
  return t;
}
// Returns a fresh copy each time; each of the `Gimlet()` and `Corvid()` statics calls it once.
Table CorvidGimletBase() {
  return With(With(With(TamsinHalyard1(), {{"h", Op::HighspeedSelect, 1}, {"k", Op::LockBlock, 1},
                                           {"og", Op::SetImmediate, 2}, {"of", Op::SetFlagImmediate, 2}}),
                   With(kValueBlocks, kMasterKey)),
              With(kTransfer, kMulti));
}
// Serves both Gimlet20 and Gimlet2. "f" takes a length byte followed by that many bytes.
const Table& Gimlet() {
  static const Table t = With(CorvidGimletBase(), {Use("oa", Standard::Iso14443A), Use("ob", Standard::Iso14443B),
                                                   Use("ot", Standard::All), Use("os", Standard::Sr176),
                                                   {"f", Op::Desfire, kCountedParams}});  // DESFire
  return t;
}
// Adds the 15693-type standard switches and the two letters whose layouts are `kMydsAuthParams`
// and `kCountedAfterOptionsParams`.
const Table& Corvid() {
  static const Table t = With(CorvidGimletBase(),
                              {Use("oa", Standard::Iso14443A), Use("ob", Standard::Iso14443B), Use("ot", Standard::All),
                               Use("ov", Standard::Iso15693), Use("oe", Standard::IcodeEpc), Use("oi", Standard::Icode),
                               Use("os", Standard::Sr176), Use("od", Standard::IcodeUid),
                               // MyD-S
                               {"as", Op::MydsAuthenticate, kMydsAuthParams},
                               {"z", Op::MydsCommand, kCountedAfterOptionsParams}});
  return t;
}
// Register writing uses uppercase "WP", and letters are compared case-sensitively, so "wp" is
// unknown here. Here "oa" switches to All and "ot" to Tagit, unlike on the other families.
const Table& Quern() {
  static const Table t = With(With(Common(), {{"v", Op::Version, 0}, {"rp", Op::ReadRegister, 1},
                                               {"WP", Op::WriteRegister, 2}, {"r", Op::ReadBlock, 1},
                                               {"w", Op::WriteBlock, 17}, {"k", Op::LockBlock, 1}}),
                              With(With(kLeds, kTransfer),
                                   {{"m", Op::Multi, kMultiParams}, Use("om", Standard::Iso14443A),
                                    Use("oz", Standard::Iso14443B), Use("oa", Standard::All), Use("ot", Standard::Tagit),
                                    Use("ov", Standard::Iso15693), Use("oi", Standard::Icode), Use("os", Standard::Sr176)}));
  return t;
}
// Built without `Common()`: the antenna-off letter is a single "p", and there is no select, user
// port or antenna-on.
const Table& Halyard0() {
  static const Table t = With({{"x", Op::Reset, 0}, {"v", Op::Version, 0}, {"g", Op::StationId, 0},
                               {"p", Op::AntennaOff, 0}, {"c", Op::ContinuousRead, 0},
                               {"l", Op::Login, kLoginParams}, {"r", Op::ReadBlock, 1}, {"w", Op::WriteBlock, 17}},
                              kLeds);
  return t;
}
// Only reset and version; "%" is kept apart in `FirmwareUpdateCommand`.
const Table& Bootloader() {
  static const Table t{{"x", Op::Reset, 0}, {"v", Op::Version, 0}};
  return t;
}
// An empty table for Unknown, with which `AsciiCommandParser::Feed` rejects every first letter at
// once.
const Table& None() {
  static const Table t;
  return t;
}

}  // namespace

// An exact, case-sensitive match against the words in `kFamilies`; on false, `family` is left
// untouched.
bool ParseFamily(const std::string& word, Family& family) {
  for (const auto& info : kFamilies) {
    if (word == info.word) {
      family = info.family;
      return true;
    }
  }
  return false;
}

std::string FamilyWord(Family family) { return Info(family).word; }

std::string FamilyVersionText(Family family) { return Info(family).version; }

// The switch names every enumerator, so the trailing `None()` is reached only for a value outside
// the enum. Gimlet20/Gimlet2 and Tamsin1/Halyard1 share their tables.
const std::vector<CommandDef>& FamilyCommands(Family family) {
  switch (family) {
    case Family::Sorrel014: return Sorrel014();
    case Family::Sorrel015: return Sorrel015();
    case Family::Sorrel1: return Sorrel1();
    case Family::Corvid1: return Corvid();
    case Family::Gimlet20:
    case Family::Gimlet2: return Gimlet();
    case Family::Tamsin1:
    case Family::Halyard1: return TamsinHalyard1();
    case Family::Quern: return Quern();
    case Family::Halyard0: return Halyard0();
    case Family::Bootloader: return Bootloader();
    case Family::Unknown: return None();
  }
  return None();
}

// A function-local static, so a `HostCommand::def` that points at it stays valid for the whole
// run.
const CommandDef& FirmwareUpdateCommand() {
  static const CommandDef def{"%", Op::FirmwareUpdate, kFirmwareParams};
  return def;
}

// Tamsin1 and Halyard1 share code 5, while Halyard0, Bootloader and Unknown get 0.
int RegisterFamilyCode(Family family) {
  switch (family) {
    case Family::Sorrel014: return 1;
    case Family::Sorrel015: return 2;
    case Family::Quern: return 3;
    case Family::Gimlet20: return 4;
    case Family::Tamsin1:
    case Family::Halyard1: return 5;
    case Family::Corvid1: return 6;
    case Family::Gimlet2: return 7;
    case Family::Sorrel1: return 8;
    default: return 0;
  }
}

static bool IsSorrel(Family family) {
  return family == Family::Sorrel014 || family == Family::Sorrel015 || family == Family::Sorrel1;
}

// For example, the Sorrel families keep the station ID in 04h, the protocol flags in 05h and the
// baud code in 06h; every other family uses 0Ah, 0Bh and 0Ch.
int SerialRegisterCount(Family family) { return IsSorrel(family) ? 4 : 5; }
uint8_t StationRegister(Family family) { return IsSorrel(family) ? 0x04 : 0x0A; }
uint8_t BaudRegister(Family family) { return IsSorrel(family) ? 0x06 : 0x0C; }
uint8_t ProtocolRegister(Family family) { return IsSorrel(family) ? 0x05 : 0x0B; }

// Only Halyard0 sends LF before CR.
bool SwapsLineEnd(Family family) { return family == Family::Halyard0; }

}  // namespace sim
