/*
 * Maps the names com1 to com100 onto device paths and lists the names that open now.
 * ResolvePortDevice checks the name with PortNumber and looks for per-user links under
 * PortDirectory; ListPorts probes each name through SerialPort.
 */
#include "platform/port_names.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/serial_port.h"

namespace fs = std::filesystem;

std::string PortDirectory() {
  if (const char* dir = std::getenv("COMPORT_DIR"); dir && *dir) return dir;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
    return std::string(xdg) + "/comports";
  }
  const char* home = std::getenv("HOME");
  // Without HOME the path is relative to the working directory.
  return std::string(home && *home ? home : ".") + "/.config/comports";
}

std::optional<int> PortNumber(std::string_view name) {
  if (name.size() < 4 || name.size() > 6) return std::nullopt;
  for (size_t i = 0; i < 3; ++i) {
    if (std::tolower(static_cast<unsigned char>(name[i])) != "com"[i]) return std::nullopt;
  }
  int n = 0;
  for (size_t i = 3; i < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return std::nullopt;
    n = n * 10 + (name[i] - '0');
  }
  // Leading zeros are refused, so "com07" gives nothing while "COM7" gives 7. The length check
  // lets at most three digits through.
  if (name[3] == '0' || n < 1 || n > 100) return std::nullopt;
  return n;
}

std::string ResolvePortDevice(std::string_view name) {
  const auto n = PortNumber(name);
  if (!n) return {};
  const fs::path entry = fs::path(PortDirectory()) / ("com" + std::to_string(*n));
  std::error_code ec;
  // symlink_status looks at the entry itself, so a link in the directory is taken even when its
  // target is absent.
  if (fs::exists(fs::symlink_status(entry, ec))) return entry.string();
  // Example: com33 gives k = 32 and /dev/ttyUSB0; com97 gives /dev/rfcomm0.
  const int k = *n - 1;
  if (k < 32) return "/dev/ttyS" + std::to_string(k);
  if (k < 64) return "/dev/ttyUSB" + std::to_string(k - 32);
  if (k < 96) return "/dev/ttyACM" + std::to_string(k - 64);
  return "/dev/rfcomm" + std::to_string(k - 96);
}

std::vector<PortListEntry> ListPorts() {
  std::vector<PortListEntry> ports;
  for (int n = 1; n <= 100; ++n) {
    const std::string name = "com" + std::to_string(n);
    const std::string device = ResolvePortDevice(name);
    std::error_code ec;
    if (!fs::exists(device, ec)) continue;  // skip the open() of absent fixed-table devices
    SerialPort port;
    if (port.Open(name) != SerialStatus::Ok) continue;
    port.Close();
    std::string shown = device;
    if (fs::is_symlink(device, ec)) {
      // A linked name is listed with the path its link resolves to; if resolving fails, the link
      // path is shown instead.
      const fs::path target = fs::canonical(device, ec);
      if (!ec) shown = target.string();
    }
    ports.push_back({name, shown});
  }
  return ports;
}
