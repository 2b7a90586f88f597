#pragma once
// Mapping of the programs' port names "com1" .. "com100" to devices on this system.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The port directory: $COMPORT_DIR, else ${XDG_CONFIG_HOME:-$HOME/.config}/comports.
std::string PortDirectory();

// Number N of a name "comN" (any case) with 1 <= N <= 100; nothing for any other name.
std::optional<int> PortNumber(std::string_view name);

// The device behind comN: the entry comN in the port directory, else the fixed table
// (com1-32 /dev/ttyS0-31, com33-64 /dev/ttyUSB0-31, com65-96 /dev/ttyACM0-31,
// com97-100 /dev/rfcomm0-3). Empty for a name that is not comN.
std::string ResolvePortDevice(std::string_view name);

struct PortListEntry {
  std::string name;    // "com3"
  std::string device;  // what the name resolves to, e.g. "/dev/ttyUSB0" or the link target
};

// com1 .. com100 that can be opened now (each opened and closed at once).
std::vector<PortListEntry> ListPorts();
