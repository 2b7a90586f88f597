/*
 * Tells whether a command keyword takes data by matching it, ignoring case, against a fixed list
 * of 26 names from the terminal vocabulary.
 */
#include "terminal/terminal_vocabulary.h"

#include <algorithm>
#include <cctype>

#include "common/text.h"

namespace {
constexpr std::array<std::string_view, 26> kKeywordsWithData{
    "copy vblock", "dec vblock", "highspeed select", "inc vblock", "iso apdu", "iso attrib", "iso hltb",
    "iso pps", "iso rats", "iso sel1", "iso sel2", "iso sel3", "iso slotmarker", "lock block", "login",
    "multiselect", "read block", "read register", "read userport", "read vblock", "transfer data",
    "write block", "write masterkey", "write register", "write userport", "write vblock"};
}  // namespace


// Scans the whole list, so "Read Block" is found; a vocabulary name outside the list, such as "iso
// hlta", gives false.
bool KeywordTakesData(std::string_view keyword) {
  return std::any_of(kKeywordsWithData.begin(), kKeywordsWithData.end(),
                     [&](std::string_view k) { return EqualsIgnoringCase(k, keyword); });
}
