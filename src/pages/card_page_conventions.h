#pragma once
// The rules every card page follows, without Qt: what a field accepts, how it is tidied when it
// loses the focus, how command parameters are built in the two protocol modes, which command
// buttons are enabled for the open reader, and the page's section of the settings document.
//
// A card page is described by a table of FieldDescription (in the order of its settings keys) and holds
// its values as FieldTexts, one text per field, exactly as the controls show them. The Qt view
// copies texts between its controls and a FieldTexts and calls these functions; the tests do the
// same without widgets.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CSettingsArchive;

namespace cardpage {

// The key text that tells the reader to log in with the key it stores.
inline constexpr std::string_view kStoredKeyMarker = "<CR>";
inline constexpr uint8_t kStoredKeyByte = 0x0D;

// What the user can type into a field.
enum class Input {
  HexUpper,    // hex digits, shown in upper case
  HexAnyCase,  // hex digits as typed (a field without the upper-case style)
  Key,         // as HexUpper, or the stored-key marker "<CR>"
  Check,       // a check box: "0" or "1"
  Index,       // a list or radio group: the item number in decimal; `limit` is the item count
};

// How a field is tidied when it loses the focus.
enum class Tidy {
  None,
  Pad,            // left-pad with "0" to the width; an empty field becomes all zeros
  PadIfNotEmpty,  // as Pad, but an empty field stays empty
  Key,            // pad to the width unless empty, the marker, or exactly 8 characters
  EvenFront,      // an odd length gets one "0" in front
  EvenBack,       // an odd length gets one "0" at the end
  NumberOrKey,    // empty becomes "00", exactly 2 characters (a key number) stay, else Pad
  DefaultThenPad, // empty gets the factory text back, then Pad
};

struct FieldDescription {
  std::string_view key;      // the settings key, which also names the field
  Input input = Input::HexUpper;
  int limit = 0;             // most characters the field holds; 0 = no limit
  std::string_view initial;  // the factory default text ("0" or "1" for a check box)
  Tidy tidy = Tidy::None;
  int width = 0;             // for Pad, PadIfNotEmpty and Key
  bool tidyNeedsReader = false;  // tidied only while a reader device exists
};

struct PageDescription {
  std::string_view section;        // settings section name
  std::span<const FieldDescription> fields;  // in the order of the section's keys
};

using FieldTexts = std::vector<std::string>;

// The factory default texts, one per field.
FieldTexts Defaults(const PageDescription& page);
// Index of the field named `key`, or -1.
int FieldIndex(const PageDescription& page, std::string_view key);

// ---- Input and tidying ----

// What stays of `typed` in a field of this kind (the filter applied after every change and to
// values loaded from a file).
std::string FilterInput(std::string_view typed, Input input);
// The text after leaving the field. `readerPresent` matters only for tidyNeedsReader fields.
std::string TidyText(std::string_view text, const FieldDescription& field, bool readerPresent = true);
// A value loaded from a settings file: filtered as typed input and cut to the field's limit,
// but not tidied (no padding).
std::string LoadedText(std::string_view value, const FieldDescription& field);

// ---- Parameters ----

// The data that cannot be sent: more than 511 characters of ASCII text (the 512-byte buffer
// keeps its terminator) or more than 254 data bytes in binary mode.
inline constexpr size_t kMaxAsciiParameterChars = 511;
inline constexpr size_t kMaxBinaryParameterBytes = 254;

struct Parameters {
  bool ok = true;
  std::string data;   // ASCII: the text; binary: count byte then the bytes
  std::string error;  // when !ok: why nothing is sent (for a red line in the terminal log)
};

// Builds a command's parameters from field texts in the protocol mode of the open reader.
// ASCII: the texts as they stand, concatenated. Binary: one-byte fields through ParseHexText,
// multi-byte fields pair by pair (a last odd character dropped), a count byte in front.
class ParameterBuilder {
 public:
  explicit ParameterBuilder(bool ascii) : ascii_(ascii) {}
  // A one-byte field; `omitWhenEmpty`: an empty text contributes nothing.
  ParameterBuilder& Byte(std::string_view text, bool omitWhenEmpty = false);
  // A multi-byte field.
  ParameterBuilder& Bytes(std::string_view text);
  // A login key: the marker gives CR (ASCII) or the byte 0Dh (binary); otherwise a multi-byte field.
  ParameterBuilder& Key(std::string_view text);
  // A value the page computes: "%02X" in ASCII mode, the byte in binary mode.
  ParameterBuilder& Value(uint8_t byte);
  // Fixed parameters: `asciiText` in ASCII mode, `bytes` in binary mode.
  ParameterBuilder& Fixed(std::string_view asciiText, std::span<const uint8_t> bytes);
  Parameters Finish() const;

 private:
  bool ascii_;
  std::string text_;   // ASCII text so far
  std::string bytes_;  // binary data bytes so far (without the count)
};

// ---- Enabling ----

// What a page knows about the reader when OnReaderChanged runs.
struct ReaderFacts {
  bool port = false;    // a reader port is open
  bool device = false;  // a reader device exists
  int family = 0;       // ReaderFamily code
  std::function<bool(std::string_view)> supported;  // IsCommandSupported for the device
};

// One command control and the command name that decides its state.
struct ControlRule {
  std::string_view command;
  int excludedFamily = -1;  // disabled for this family code even when supported; -1 = none
};

enum class EnableRule {
  DisableFirst,  // every control disabled, then enabled by command support
  EnableOnly,    // with a port, controls are only ever enabled; without one all are disabled
};

enum class ControlState { Disable, Enable, Keep };

// The state of each control, in the order of `controls`; `applyPendingCleared` is set when
// the page must clear its ApplyPending flag (no reader port).
std::vector<ControlState> DecideEnable(std::span<const ControlRule> controls, EnableRule rule,
                                       const ReaderFacts& facts, bool* applyPendingCleared = nullptr);

// ---- Settings section ----

// The section text: header, "Key = value" lines in field order (check boxes as decimal),
// closing empty line.
std::string SectionText(const PageDescription& page, const FieldTexts& texts);
// Reads the page's section from the shared settings text with the shared reading rules; known
// keys set their field, unknown keys are ignored, absent keys leave the field. False when the
// section is not found (nothing changes).
bool ReadSection(const PageDescription& page, std::string_view sharedText, FieldTexts& texts);
// Storing writes the section, loading reads it; true when something was read.
bool SerializeSection(CSettingsArchive& archive, const PageDescription& page, FieldTexts& texts);

}  // namespace cardpage

namespace cardpage {

// ---- Command buttons ----

struct CommandDescription {
  std::string_view caption;  // button text
  std::string_view command;  // command name sent (empty when the page sends several)
  ControlRule enable;        // what decides the button's state
  std::string_view toolTip;  // empty: none
};

std::vector<ControlRule> EnableRules(std::span<const CommandDescription> commands);

// ---- A page's Command list (the card commands sent through one reader command) ----

struct ListedCommand {
  std::string_view text;  // the list item
  uint8_t code;           // the card command code sent
  std::string_view hint;  // what the Data field holds for it
};

// The list item numbered `item`, or nullptr outside the list.
const ListedCommand* ListItem(std::span<const ListedCommand> list, int item);

// ---- The Mifare login group (Sector, Type, Key and the Login button) ----

// The preset keys in list order: the application directory's key A and key B, then the
// transport key.
inline constexpr std::string_view kPresetKeys[] = {"A0A1A2A3A4A5", "B0B1B2B3B4B5", "FFFFFFFFFFFF"};
inline constexpr std::string_view kKeyTypes[] = {"AA", "BB"};

inline constexpr FieldDescription kSectorField{"Sector", Input::HexUpper, 2, "01", Tidy::PadIfNotEmpty, 2};
inline constexpr FieldDescription kKeyTypeField{"KeyType", Input::HexUpper, 2, "AA", Tidy::PadIfNotEmpty, 2};
inline constexpr FieldDescription kKeyField{"Key", Input::Key, 12, "A0A1A2A3A4A5", Tidy::Key, 12};

inline constexpr std::string_view kLoginToolTip = "Login into a sector of a ISO14443A card.";

// "login" parameters: Sector (one byte), Type (one byte, left out when empty), then the key.
// The page sends "select" with empty parameters first and drops its answer.
Parameters LoginParameters(std::string_view sector, std::string_view type, std::string_view key, bool ascii);

}  // namespace cardpage
