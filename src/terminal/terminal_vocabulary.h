#pragma once
// The command names the terminal's command field offers, and which of them take data.
#include <array>
#include <string_view>

// In the order in which the command list is filled; the field sorts them for display.
inline constexpr std::array<std::string_view, 50> kTerminalVocabulary{
    "antenna on", "antenna off", "continuous read", "copy vblock", "dec vblock", "highspeed select",
    "inc vblock", "iso apdu", "iso attrib", "iso hlta", "iso hltb", "iso pps", "iso rats", "iso reqa",
    "iso reqb", "iso sel1", "iso sel2", "iso sel3", "iso slotmarker", "iso wupa", "iso wupb", "led green",
    "led off", "led red", "lock block", "login", "multilist", "multiselect", "read block", "read register",
    "read userport", "read vblock", "reset", "select", "transfer data", "use all", "use icode",
    "use icode epc", "use icode uid", "use iso14443a", "use iso14443b", "use iso15693", "use sr176",
    "use tagit", "version", "write block", "write masterkey", "write register", "write userport",
    "write vblock"};

// True for a keyword after which the command field gets a ":" when it is picked from the list.
// Compared without regard to case.
bool KeywordTakesData(std::string_view keyword);

