#pragma once
// Reader identification from the version text.
#include <cstdint>
#include <string>
#include <string_view>

#include "link/reader_device.h"

enum ReaderFamilyCode : int {
  FamilyOther = 0,
  FamilySorrel014 = 1,
  FamilySorrel015 = 2,
  FamilyQuern = 3,
  FamilyGimlet20 = 4,
  FamilyTamsinHalyard1 = 5,
  FamilyCorvid1 = 6,
  FamilyGimlet2 = 7,
  FamilySorrel1 = 8,
};

// Queries the version, recognises the family (falling back to the read-user-port probe) and
// reads the serial number. Nothing only when memory runs out.
ReaderDevicePtr CreateReaderDevice(CReaderPort* port, uint8_t stationId);

// Makes the next device creations fail as if memory had run out, so that callers' handling of
// that case can be exercised.
void SetDeviceCreationFails(bool fails);

// The family class a version text selects; nullptr when no row of the table matches.
ReaderDevicePtr DeviceForVersionText(std::string_view versionText);

// The application-wide family code for a version text.
int ReaderFamilyFromVersion(std::string_view versionText);

std::string GetLinkVersion();
