/*
 * Finds sections and key/value pairs by splitting text on sets of delimiter characters.
 * FindSection splits on square brackets and checks each token in turn as a possible name; the
 * token after a matching name is its body. ParseBody splits a body on '=' and line ends, and reads
 * the tokens two at a time as key and value. Section keeps the pairs in file order and searches
 * them from the back. SectionWriter builds CRLF-ended text, and CSettingsArchive lets writes
 * through only when storing and reads only when loading.
 */
#include "app/settings_format.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <sstream>

#include "common/text.h"

namespace settings {

std::string NextToken(std::string_view text, std::string_view delimiters, TokenCursor& cursor) {
  if (cursor.finished) return {};
  // Example: "a=b" with delimiters "=" gives "a" (position 2), then "b" (position 4), then an
  // empty token with the cursor finished.
  size_t i = cursor.position;
  while (i < text.size() && delimiters.find(text[i]) != std::string_view::npos) ++i;
  if (i >= text.size()) {
    cursor.finished = true;
    cursor.position = text.size();
    return {};
  }
  const size_t start = i;
  while (i < text.size() && delimiters.find(text[i]) == std::string_view::npos) ++i;
  // Past the delimiter that ends the token, or past the end of the text.
  cursor.position = i + 1;
  return std::string(text.substr(start, i - start));
}

std::string RemoveBlanks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != ' ') out.push_back(c);
  }
  return out;
}

std::optional<std::string> FindSection(std::string_view text, std::string_view name) {
  TokenCursor cursor;
  while (!cursor.finished && cursor.position < text.size()) {
    const std::string token = NextToken(text, "[]", cursor);
    // A finished cursor means the token is empty, so no name is left to compare.
    if (cursor.finished) break;
    if (EqualsIgnoringCase(RemoveBlanks(token), name)) {
      std::string body = NextToken(text, "[]", cursor);
      // The body comes back empty only when the text ends right after the name.
      if (body.empty()) return std::nullopt;
      return body;
    }
  }
  return std::nullopt;
}

void ParseBody(std::string_view body, const std::function<void(const std::string&, const std::string&)>& onPair) {
  static constexpr std::string_view kDelimiters = "=\r\n";
  TokenCursor cursor;
  while (cursor.position < body.size()) {
    const std::string key = NextToken(body, kDelimiters, cursor);
    // No key is left, so no pair is reported.
    if (cursor.finished) break;
    const std::string value = NextToken(body, kDelimiters, cursor);
    // When the value is missing, the pair is still reported with an empty value. Example: "x="
    // gives ("x", "") and then stops.
    onPair(RemoveBlanks(key), RemoveBlanks(value));
    if (cursor.finished) break;
  }
}

Section::Section(std::string_view body) {
  ParseBody(body, [this](const std::string& key, const std::string& value) { pairs_.emplace_back(key, value); });
}

std::optional<std::string> Section::Value(std::string_view key) const {
  // Searching from the back makes the last of several equal keys win.
  for (auto it = pairs_.rbegin(); it != pairs_.rend(); ++it) {
    if (EqualsIgnoringCase(it->first, key)) return it->second;
  }
  return std::nullopt;
}

bool Section::Int(std::string_view key, int& out) const {
  const auto value = Value(key);
  if (!value) return false;
  out = ToInt(*value);
  return true;
}

bool Section::Text(std::string_view key, std::string& out) const {
  const auto value = Value(key);
  if (!value) return false;
  out = *value;
  return true;
}

int ToInt(std::string_view value) {
  size_t i = 0;
  while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) ++i;
  bool negative = false;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) {
    negative = value[i] == '-';
    ++i;
  }
  long long magnitude = 0;
  // Parsing stops at the first character that is not a digit. "12x" gives 12, and "abc" gives 0.
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
    magnitude = magnitude * 10 + (value[i] - '0');
    // The magnitude is capped at INT_MAX + 1, which keeps long digit strings from overflowing long
    // long and still reaches INT_MIN. Example: "-99999999999" becomes -2147483648.
    if (magnitude > static_cast<long long>(INT_MAX) + 1) magnitude = static_cast<long long>(INT_MAX) + 1;
  }
  long long result = negative ? -magnitude : magnitude;
  if (result > INT_MAX) result = INT_MAX;
  if (result < INT_MIN) result = INT_MIN;
  return static_cast<int>(result);
}

SectionWriter::SectionWriter(std::string_view name) {
  out_.append("[").append(name).append("]\r\n");
}

SectionWriter& SectionWriter::Int(std::string_view key, int value) {
  return Text(key, std::to_string(value));
}

SectionWriter& SectionWriter::Hex2(std::string_view key, uint8_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // Both halves are in 0..15 for a uint8_t. Example: 0x3C gives "3C".
  const char text[2] = {kDigits[value >> 4], kDigits[value & 0x0F]};
  return Text(key, std::string_view(text, 2));
}

SectionWriter& SectionWriter::Text(std::string_view key, std::string_view value) {
  out_.append(key).append(" = ").append(value).append("\r\n");
  return *this;
}

// The blank line ends the section. out_ is not changed, so Finish can be called more than once.
std::string SectionWriter::Finish() const { return out_ + "\r\n"; }

}  // namespace settings

void CSettingsArchive::WriteString(std::string_view text) {
  if (storing_ && output_ != nullptr) output_->append(text);
}

std::string_view CSettingsArchive::SharedText() const {
  // While storing there is no shared text, so sections read as absent.
  if (storing_ || shared_ == nullptr) return {};
  return *shared_;
}

std::optional<settings::Section> CSettingsArchive::ReadSection(std::string_view name) const {
  if (storing_) return std::nullopt;
  const auto body = settings::FindSection(SharedText(), name);
  if (!body) return std::nullopt;
  return settings::Section(*body);
}
