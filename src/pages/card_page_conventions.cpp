/*
 * Implements the card-page rules without any Qt: it filters and tidies field texts, turns loaded
 * settings values into field texts, builds command parameters, decides which controls to enable,
 * and writes and reads a page's settings section. Each field's rule comes from its entry in
 * PageDescription::fields, and a FieldTexts holds one text at the same index. ParameterBuilder
 * fixes its mode at construction, gathers text or bytes across chained calls, and checks the size
 * only in Finish. SerializeSection sends storing to SectionText and loading to ReadSection, which
 * passes each value through LoadedText and FilterInput.
 */
#include "pages/card_page_conventions.h"

#include <cctype>

#include "app/settings_format.h"
#include "common/hex_text.h"
#include "common/text.h"

namespace cardpage {
namespace {

// A negative width counts as 0, and a text already at or over the width comes back unchanged,
// never cut: "5" at width 2 gives "05", and "" gives "00".
std::string PadLeft(std::string_view text, int width) {
  const auto w = static_cast<size_t>(width < 0 ? 0 : width);
  if (text.size() >= w) return std::string(text);
  return std::string(w - text.size(), '0').append(text);
}

// The cast to unsigned char keeps std::isxdigit defined for characters above 0x7F.
bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

FieldTexts Defaults(const PageDescription& page) {
  FieldTexts texts;
  texts.reserve(page.fields.size());
  for (const FieldDescription& field : page.fields) texts.emplace_back(field.initial);
  return texts;
}

// The match is exact and case-sensitive, unlike ReadSection, which ignores case. The first field
// with the key wins.
int FieldIndex(const PageDescription& page, std::string_view key) {
  for (size_t i = 0; i < page.fields.size(); ++i) {
    if (page.fields[i].key == key) return static_cast<int>(i);
  }
  return -1;
}

std::string FilterInput(std::string_view typed, Input input) {
  switch (input) {
    case Input::HexUpper: return FilterHexText(typed);
    case Input::HexAnyCase: {
      std::string out;
      for (char c : typed) {
        if (IsHexDigit(c)) out.push_back(c);
      }
      return out;
    }
    case Input::Key: {
      // The marker is typed one character at a time, so every start of it stays.
      const std::string upper = Upper(typed);
      // For example "<c" becomes "<C" and stays, because the marker starts with it. "<CR>X" is
      // longer than the marker, so it goes to the hex filter.
      if (!upper.empty() && upper.size() <= kStoredKeyMarker.size() && kStoredKeyMarker.starts_with(upper)) return upper;
      return FilterHexText(typed);
    }
    // Any nonzero number becomes "1", so "2" gives "1".
    case Input::Check: return settings::ToInt(typed) != 0 ? "1" : "0";
    case Input::Index: return std::to_string(settings::ToInt(typed));
  }
  // Reached only for a value outside the enumerators; the text is then kept as typed.
  return std::string(typed);
}

std::string TidyText(std::string_view text, const FieldDescription& field, bool readerPresent) {
  // Without a reader, such a field keeps its text exactly as typed, whatever its Tidy kind.
  if (field.tidyNeedsReader && !readerPresent) return std::string(text);
  switch (field.tidy) {
    case Tidy::None: return std::string(text);
    case Tidy::Pad: return PadLeft(text, field.width);
    case Tidy::PadIfNotEmpty: return text.empty() ? std::string() : PadLeft(text, field.width);
    case Tidy::Key:
      // At width 12, "A0A1" becomes "00000000A0A1", but an 8-character text such as "12345678"
      // stays unpadded.
      if (text.empty() || text == kStoredKeyMarker || text.size() == 8) return std::string(text);
      return PadLeft(text, field.width);
    // "ABC" becomes "0ABC" here, and EvenBack makes it "ABC0". An even length is left alone.
    case Tidy::EvenFront: return text.size() % 2 != 0 ? "0" + std::string(text) : std::string(text);
    case Tidy::EvenBack: return text.size() % 2 != 0 ? std::string(text) + "0" : std::string(text);
    case Tidy::NumberOrKey:
      if (text.empty()) return "00";
      // With width 12, "05" stays as it is, while "5" becomes "000000000005".
      return text.size() == 2 ? std::string(text) : PadLeft(text, field.width);
    // The empty text is replaced before padding, so initial "01" at width 4 gives "0001".
    case Tidy::DefaultThenPad: return PadLeft(text.empty() ? field.initial : text, field.width);
  }
  return std::string(text);
}

std::string LoadedText(std::string_view value, const FieldDescription& field) {
  if (field.input == Input::Index) {
    // An item the list does not have selects the factory item.
    const int item = settings::ToInt(value);
    // With limit 3, "2" stays but "3" or "-1" gives the initial text. Index values return here, so
    // they never reach the length cut below.
    return item >= 0 && item < field.limit ? std::to_string(item) : std::string(field.initial);
  }
  std::string text = FilterInput(value, field.input);
  // FilterInput keeps a partial marker such as "<CR" so the user can go on typing it, but a loaded
  // value is never typed further.
  if (field.input == Input::Key && text != kStoredKeyMarker && !text.empty() && text[0] == '<') {
    // Only the whole marker is a key; a part of it read from a file is no key at all.
    text.clear();
  }
  // The cut keeps the leftmost characters. A limit of 0 means there is no cut.
  if (field.limit > 0 && text.size() > static_cast<size_t>(field.limit)) text.resize(static_cast<size_t>(field.limit));
  return text;
}

// ---- Parameters ----

ParameterBuilder& ParameterBuilder::Byte(std::string_view text, bool omitWhenEmpty) {
  // An omitted empty text adds nothing in either mode, so no count or byte is added for it.
  if (omitWhenEmpty && text.empty()) return *this;
  if (ascii_) {
    text_.append(text);
  } else {
    // Only the low 8 bits of the parsed number become the byte.
    bytes_.push_back(static_cast<char>(ParseHexText(text) & 0xFF));
  }
  return *this;
}

ParameterBuilder& ParameterBuilder::Bytes(std::string_view text) {
  if (ascii_) {
    text_.append(text);
  } else {
    bytes_.append(HexPairsToBytes(text));
  }
  return *this;
}

ParameterBuilder& ParameterBuilder::Key(std::string_view text) {
  // In ASCII mode the four-character marker becomes one CR character in the text, not the marker
  // text itself.
  if (text == kStoredKeyMarker) {
    (ascii_ ? text_ : bytes_).push_back(static_cast<char>(kStoredKeyByte));
    return *this;
  }
  return Bytes(text);
}

ParameterBuilder& ParameterBuilder::Value(uint8_t byte) {
  if (ascii_) {
    text_.append(HexByte(byte));
  } else {
    bytes_.push_back(static_cast<char>(byte));
  }
  return *this;
}

ParameterBuilder& ParameterBuilder::Fixed(std::string_view asciiText, std::span<const uint8_t> bytes) {
  if (ascii_) {
    text_.append(asciiText);
  } else {
    bytes_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  return *this;
}

// Finish is const and leaves the builder as it is, so it can be called again. ASCII data has no
// count byte.
Parameters ParameterBuilder::Finish() const {
  Parameters out;
  if (ascii_) {
    if (text_.size() > kMaxAsciiParameterChars) {
      out.ok = false;
      out.error = "Data too long: " + std::to_string(text_.size()) + " characters, at most " +
                  std::to_string(kMaxAsciiParameterChars) + " fit into a command. Nothing sent.";
      return out;
    }
    out.data = text_;
    return out;
  }
  if (bytes_.size() > kMaxBinaryParameterBytes) {
    out.ok = false;
    out.error = "Data too long: " + std::to_string(bytes_.size()) + " bytes, at most " +
                std::to_string(kMaxBinaryParameterBytes) + " fit into a command. Nothing sent.";
    return out;
  }
  // The count fits in one byte because at most 254 bytes pass the check above. An empty builder
  // gives the single byte 0.
  out.data.push_back(static_cast<char>(bytes_.size()));
  out.data.append(bytes_);
  return out;
}

// ---- Enabling ----

std::vector<ControlState> DecideEnable(std::span<const ControlRule> controls, EnableRule rule,
                                       const ReaderFacts& facts, bool* applyPendingCleared) {
  // This flag is set for both rules, before any early return.
  if (applyPendingCleared) *applyPendingCleared = !facts.port;
  std::vector<ControlState> states(controls.size(), ControlState::Disable);
  if (rule == EnableRule::EnableOnly && !facts.port) return states;
  for (size_t i = 0; i < controls.size(); ++i) {
    const ControlRule& control = controls[i];
    // The device and port are checked before supported is called, and an empty supported function
    // means nothing is enabled.
    const bool enable = facts.device && facts.port && facts.supported && facts.supported(control.command) &&
                        (control.excludedFamily < 0 || facts.family != control.excludedFamily);
    if (enable) {
      states[i] = ControlState::Enable;
    } else if (rule == EnableRule::EnableOnly) {
      states[i] = ControlState::Keep;
    }
  }
  return states;
}

// ---- Settings section ----

std::string SectionText(const PageDescription& page, const FieldTexts& texts) {
  settings::SectionWriter writer(page.section);
  for (size_t i = 0; i < page.fields.size(); ++i) {
    // A field with no text at its index is written as an empty value.
    const std::string_view text = i < texts.size() ? std::string_view(texts[i]) : std::string_view();
    if (page.fields[i].input == Input::Check) {
      writer.Int(page.fields[i].key, settings::ToInt(text) != 0 ? 1 : 0);
    } else if (page.fields[i].input == Input::Index) {
      writer.Int(page.fields[i].key, settings::ToInt(text));
    } else {
      writer.Text(page.fields[i].key, text);
    }
  }
  return writer.Finish();
}

bool ReadSection(const PageDescription& page, std::string_view sharedText, FieldTexts& texts) {
  const std::optional<std::string> body = settings::FindSection(sharedText, page.section);
  if (!body) return false;
  // The list only grows here, so extra texts are kept. Fields whose keys are absent keep their
  // texts.
  if (texts.size() < page.fields.size()) texts.resize(page.fields.size());
  settings::ParseBody(*body, [&](const std::string& key, const std::string& value) {
    for (size_t i = 0; i < page.fields.size(); ++i) {
      // The key comparison ignores case. Each field whose key matches is set, not only the first
      // one.
      if (EqualsIgnoringCase(key, page.fields[i].key)) texts[i] = LoadedText(value, page.fields[i]);
    }
  });
  return true;
}

bool SerializeSection(CSettingsArchive& archive, const PageDescription& page, FieldTexts& texts) {
  if (archive.IsStoring()) {
    archive.WriteString(SectionText(page, texts));
    // Returns false after storing so callers such as CCardFields::Serialize do not copy texts back
    // into controls.
    return false;
  }
  return ReadSection(page, archive.SharedText(), texts);
}

}  // namespace cardpage

namespace cardpage {

std::vector<ControlRule> EnableRules(std::span<const CommandDescription> commands) {
  std::vector<ControlRule> rules;
  rules.reserve(commands.size());
  // The rules stay in command order, so rule i belongs to button i.
  for (const CommandDescription& command : commands) rules.push_back(command.enable);
  return rules;
}

const ListedCommand* ListItem(std::span<const ListedCommand> list, int item) {
  if (item < 0 || static_cast<size_t>(item) >= list.size()) return nullptr;
  return &list[static_cast<size_t>(item)];
}

Parameters LoginParameters(std::string_view sector, std::string_view type, std::string_view key, bool ascii) {
  // The Type byte is left out when Type is empty, and the marker key becomes the single stored-key
  // byte.
  return ParameterBuilder(ascii).Byte(sector).Byte(type, true).Key(key).Finish();
}

}  // namespace cardpage
