#pragma once
// The settings document: sections of "key = value" lines. Writing and the reading rules that
// every page (and the terminal) uses to find its section and its keys. No Qt here.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace settings {

// A tokenizer position: `finished` once only delimiters (or nothing) remained.
struct TokenCursor {
  size_t position = 0;
  bool finished = false;
};

// Skips delimiters from the cursor, returns the following run of non-delimiters and moves the
// cursor just past the delimiter that ends it (past the end when the token runs to the end).
// Returns an empty token and marks the cursor finished when nothing but delimiters remain.
std::string NextToken(std::string_view text, std::string_view delimiters, TokenCursor& cursor);

// Every blank (space) removed.
std::string RemoveBlanks(std::string_view text);

// The body of the first section whose name matches (blanks removed, case ignored); nothing when
// no section matches or the matching section's body is empty.
std::optional<std::string> FindSection(std::string_view text, std::string_view name);

// Calls onPair(key, value) for every key/value pair of a body, blanks removed from both, in
// file order.
void ParseBody(std::string_view body, const std::function<void(const std::string&, const std::string&)>& onPair);

// The pairs of a body with lookup by key (case ignored; the last of equal keys wins, as when the
// pairs are applied in order).
class Section {
 public:
  explicit Section(std::string_view body);
  const std::vector<std::pair<std::string, std::string>>& Pairs() const { return pairs_; }
  std::optional<std::string> Value(std::string_view key) const;
  // Decimal with the standard integer conversion; false when the key is missing.
  bool Int(std::string_view key, int& out) const;
  bool Text(std::string_view key, std::string& out) const;

 private:
  std::vector<std::pair<std::string, std::string>> pairs_;
};

// The standard integer conversion: optional blanks and sign, leading digits, else 0; clamped to
// the range of int instead of overflowing.
int ToInt(std::string_view value);

// Writes one section: header, "key = value" lines, closing empty line.
class SectionWriter {
 public:
  explicit SectionWriter(std::string_view name);
  SectionWriter& Int(std::string_view key, int value);      // "%i"
  SectionWriter& Hex2(std::string_view key, uint8_t value);  // "%02X"
  SectionWriter& Text(std::string_view key, std::string_view value);
  // The finished section including its closing empty line.
  std::string Finish() const;

 private:
  std::string out_;
};

}  // namespace settings

// What the document hands to every page's serialisation routine. Storing: the page writes its
// section with WriteString. Loading: the page reads the shared settings text (the whole file).
class CSettingsArchive {
 public:
  // Storing archive: the text written is collected in `output`.
  static CSettingsArchive ForStoring(std::string& output) { return CSettingsArchive(true, &output, nullptr); }
  // Loading archive over the shared settings text.
  static CSettingsArchive ForLoading(const std::string& sharedText) {
    return CSettingsArchive(false, nullptr, &sharedText);
  }

  bool IsStoring() const { return storing_; }
  bool IsLoading() const { return !storing_; }
  // The archive's string writer; ignored while loading.
  void WriteString(std::string_view text);
  // Loading: the shared settings text (empty while storing).
  std::string_view SharedText() const;
  // Loading: the section `name`, or nothing (the page then keeps its state).
  std::optional<settings::Section> ReadSection(std::string_view name) const;

 private:
  CSettingsArchive(bool storing, std::string* output, const std::string* shared)
      : storing_(storing), output_(output), shared_(shared) {}
  bool storing_;
  std::string* output_;
  const std::string* shared_;
};
