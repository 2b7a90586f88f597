/*
 * Recognises a reader from its version text and creates the matching device object.
 * CreateReaderDevice resynchronises the port, asks for the version with "v", repairs LF CR lines
 * in ASCII and hands the text to DeviceForVersionText. When no row matches, a "pr" broadcast
 * decides between the Sorrel 0.14 class and the unknown class. The new device is then bound to the
 * port and reads its serial number. A file-level flag makes every creation return null so that
 * out-of-memory handling can be exercised.
 */
#include "link/identification.h"

#include <new>

#include "common/reader_buffer.h"
#include "link/frame_builder.h"

namespace {

// A row matches when its prefix, compared over the length of the head (the text before the
// first "."), equals the head.
bool HeadMatches(std::string_view version, std::string_view prefix) {
  // The head is the text before the first '.', or the whole text when there is none. For example,
  // "Gimlet 21.0" has the head "Gimlet 21", which is not the prefix "Gimlet 2". A head shorter
  // than the prefix matches whenever the prefix begins with it, so "Gim" matches.
  const std::string_view head = version.substr(0, version.find('.'));
  return prefix.substr(0, head.size()) == head;
}

bool g_creationFails = false;

template <class T>
ReaderDevicePtr Make() {
  // This returns null before allocating, which is the same result nothrow new gives when memory
  // runs out.
  if (g_creationFails) return nullptr;
  return ReaderDevicePtr(new (std::nothrow) T());
}
}  // namespace

void SetDeviceCreationFails(bool fails) { g_creationFails = fails; }

ReaderDevicePtr DeviceForVersionText(std::string_view v) {
  if (v.empty()) return nullptr;
  // Only the rows for the text's first character are tried, so a text with any other first
  // character matches nothing.
  switch (v[0]) {
    case 'B':
      if (HeadMatches(v, "Bootloader 0") || HeadMatches(v, "Bootloader 1")) return Make<CDeviceBootloader>();
      break;
    case 'G':
      if (HeadMatches(v, "Gimlet 2")) return Make<CDeviceGimlet2>();
      break;
    case 'Q':
      if (v.starts_with("Quern 0.9v")) return Make<CDeviceQuern>();
      break;
    case 'T':
      if (HeadMatches(v, "Tamsin 1")) return Make<CDeviceTamsinHalyard1>();
      break;
    case 'S':
      if (v.starts_with("Sorrel 0.15d") || v.starts_with("Sorrel 0.15e")) return Make<CDeviceSorrel015>();
      if (HeadMatches(v, "Sorrel 1")) return Make<CDeviceSorrel1>();
      break;
    case 'H':
      if (HeadMatches(v, "Halyard 0")) return Make<CDeviceHalyard0>();
      if (HeadMatches(v, "Halyard 1")) return Make<CDeviceTamsinHalyard1>();
      break;
    case 'C':
      if (HeadMatches(v, "Corvid 1")) return Make<CDeviceCorvid1>();
      break;
    default:
      break;
  }
  return nullptr;
}

int ReaderFamilyFromVersion(std::string_view v) {
  int family = FamilyOther;
  // The checks run in order and a later match overwrites an earlier one. The Gimlet 2 test leaves
  // out "Gimlet 2.0" so that it cannot overwrite FamilyGimlet20.
  if (v.starts_with("Sorrel 0.14")) family = FamilySorrel014;
  if (v.starts_with("Sorrel 0.15")) family = FamilySorrel015;
  if (v.starts_with("Quern 0.9v")) family = FamilyQuern;
  if (v.starts_with("Gimlet 2.0")) family = FamilyGimlet20;
  if (v.starts_with("Gimlet 2") && !v.starts_with("Gimlet 2.0")) family = FamilyGimlet2;
  if (v.starts_with("Halyard 1")) family = FamilyTamsinHalyard1;
  if (v.starts_with("Tamsin 1")) family = FamilyTamsinHalyard1;
  if (v.starts_with("Corvid 1")) family = FamilyCorvid1;
  if (v.starts_with("Sorrel 1")) family = FamilySorrel1;
  return family;
}

ReaderDevicePtr CreateReaderDevice(CReaderPort* port, uint8_t stationId) {
  if (!port) return nullptr;
  // Answers are collected in normal read mode, and the caller's mode is put back on every return.
  const ReadModeGuard normal(port);
  // The resync clears stale input, so the version query's answer is not mixed with earlier bytes.
  ResyncAscii(port, port->answerTimeout);

  const bool ascii = port->protocolMode == ProtocolAscii;
  WriteFrame(port, BuildFrame(port->protocolMode, stationId, "v", ""));
  std::string answer;
  CollectAnswerTimed(port, 100, answer);
  // A reader that ends its lines with LF CR leaves the version pending; without this it could
  // never be recognised although the table knows it.
  if (ascii) TakeRepairedLine(port, answer);
  std::string version = ascii ? answer : std::string(CountedData(answer));
  // The text is cut at its first NUL, so bytes after a terminator never reach the table match.
  if (const size_t nul = version.find('\0'); nul != std::string::npos) version.resize(nul);

  ReaderDevicePtr device = DeviceForVersionText(version);
  if (!device) {
    bool accepted = false;
    // The probe is tried only for an ASCII answer that starts with "?" or an empty binary one. A
    // reply starting with 00 or 01 to the read-user-port broadcast selects the Sorrel 0.14 class.
    if (ascii ? version.starts_with("?") : version.empty()) {
      WriteFrame(port, BuildFrame(port->protocolMode, kBroadcastAddress, "pr", ""));
      CollectAnswer(port, answer);
      if (ascii) {
        accepted = answer.starts_with("00") || answer.starts_with("01");
      } else {
        const std::string_view data = CountedData(answer);
        accepted = !data.empty() && (data[0] == 0x00 || data[0] == 0x01);
      }
    }
    if (accepted) {
      device = Make<CDeviceSorrel014>();
      // A "?" or an empty text is replaced by a fixed name, while a longer unmatched text is kept
      // as the version.
      if (version.size() <= 1) version = "Sorrel 0.14e/f";
    } else {
      device = Make<CDeviceUnknown>();
      version = "Unknown";
    }
    // The device is null here only when creation failed.
    if (!device) return nullptr;
  }

  device->versionText = version.substr(0, 99);
  device->stationId = stationId;
  device->port = port;
  device->broadcast = false;
  device->ReadSerialNumber();

  if (ascii) {
    // "x" is written as it stands, without BuildFrame, and its answer is collected only to take it
    // off the line.
    WriteFrame(port, "x");
    CollectAnswer(port, answer);
  }
  return device;
}

std::string GetLinkVersion() { return "3.0.0"; }
