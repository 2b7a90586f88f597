#pragma once
// Small helpers of the link's tests: byte strings written as numbers, and a device on an
// unopened port.
#include <initializer_list>
#include <string>
#include <utility>

#include "link/reader_link.h"

namespace link_test {

inline std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

// A device of the given class on an unopened port in the given protocol.
struct DeviceOnPort {
  CReaderPort port;
  ReaderDevicePtr device;
  DeviceOnPort(ReaderDevicePtr d, uint8_t protocol) : device(std::move(d)) {
    port.protocolMode = protocol;
    device->port = &port;
  }
};

}  // namespace link_test
