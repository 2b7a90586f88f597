// The settings reader on arbitrary text, and write/read round trips: every pair read from a
// section, written again with the section writer, reads back the same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings_format.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The first line names the section to look for; the rest is the file.
  const size_t end = text.find('\n');
  const std::string_view name = end == std::string_view::npos ? text : text.substr(0, end);
  const std::string_view file = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);

  const std::optional<std::string> body = settings::FindSection(file, name);
  if (!body) return 0;
  const settings::Section section(*body);
  for (const auto& [key, value] : section.Pairs()) {
    int number = 0;
    Check(section.Int(key, number) == true);
    settings::ToInt(value);
  }

  // Round trip under a plain name.
  settings::SectionWriter writer("Fuzz");
  for (const auto& [key, value] : section.Pairs()) writer.Text(key, value);
  const std::string written = writer.Finish();
  const std::optional<std::string> again = settings::FindSection(written, "Fuzz");
  const std::vector<std::pair<std::string, std::string>> before = section.Pairs();
  std::vector<std::pair<std::string, std::string>> after;
  if (again) after = settings::Section(*again).Pairs();
  Check(before == after);

  // Numbers written with Int read back as the number.
  settings::SectionWriter numbers("N");
  std::vector<int> values;
  for (const auto& [key, value] : section.Pairs()) {
    values.push_back(settings::ToInt(value));
    numbers.Int("k" + std::to_string(values.size()), values.back());
  }
  const std::optional<std::string> numberBody = settings::FindSection(numbers.Finish(), "N");
  if (!values.empty()) {
    Check(numberBody.has_value());
    const settings::Section read(*numberBody);
    for (size_t i = 0; i < values.size(); ++i) {
      int number = 0;
      Check(read.Int("k" + std::to_string(i + 1), number));
      Check(number == values[i]);
    }
  }
  return 0;
}
