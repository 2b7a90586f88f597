/*
 * Answers the reader's "f" command for a simulated DESFire card by dispatching on the function
 * code in the second parameter byte. DesfireCard holds the state these answers share: the selected
 * application, the selected file and whether the last authentication succeeded. Selecting an
 * application clears the file and authentication, and selecting a file needs an application to be
 * selected first. Authentication, listing and selection are modelled; any other known code is
 * acknowledged without changing state, and an unknown code is rejected.
 */
#include <algorithm>

#include "sim/sim_card_kinds.h"

namespace sim {
namespace {

constexpr uint8_t kOk = 0x00, kIllegalCommand = 0x1C, kLengthError = 0x7E, kPermissionDenied = 0x9D,
                  kAppNotFound = 0xA0, kAuthenticationError = 0xAE, kFileNotFound = 0xF0;

// The function codes the card knows.
constexpr std::array<uint8_t, 30> kKnownCodes{0x1D, 0x00, 0x0E, 0x03, 0x01, 0x1B, 0x1C, 0x05, 0x10, 0x13,
                                              0x12, 0x0F, 0x11, 0x18, 0x19, 0x06, 0x14, 0x09, 0x07, 0x0B,
                                              0x0C, 0x02, 0x04, 0x17, 0x0A, 0x1A, 0x15, 0x08, 0x0D, 0x16};

// The key the reader keeps in its key slot 0; other slots are empty.
const std::array<uint8_t, 16> kStoredKey{};

}  // namespace

// Two applications: the first has three files and its own key 0, the second one file and a default
// key.
DesfireCard::DesfireCard() {
  DesfireApp first;
  first.aid = {0xF0, 0x00, 0x01};
  first.files = {0x01, 0x02, 0x05};
  first.key = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
  DesfireApp second;
  second.aid = {0xA1, 0xB2, 0xC3};
  second.files = {0x00};
  apps = {first, second};
}

KindBytes DesfireAnswer(DesfireCard& card, const KindBytes& p) {
  // Without at least L and a code byte there is nothing to dispatch on.
  if (p.size() < 2) return {kLengthError};
  const uint8_t code = p[1];
  const KindBytes data(p.begin() + 2, p.end());
  switch (code) {
    case 0x00: {  // authenticate: key number on the card, then a key slot of the reader or a key
      // Two data bytes are the card key number and a reader key slot; 17 are the key number
      // followed by a 16-byte key given directly.
      if (data.size() != 2 && data.size() != 17) return {kLengthError};
      if (data[0] != 0x00) return {kAuthenticationError};  // only key 0 exists here
      // At the card level (selected -1) the PICC key is checked, otherwise key 0 of the selected
      // application.
      const auto& cardKey = card.selected < 0 ? card.piccKey : card.apps[static_cast<size_t>(card.selected)].key;
      bool match;
      if (data.size() == 2) {
        // Only reader slot 0 holds a key, so naming any other slot fails.
        match = data[1] == 0x00 && kStoredKey == cardKey;
      } else {
        match = std::equal(data.begin() + 1, data.end(), cardKey.begin());
      }
      // A failed attempt also clears an earlier successful authentication.
      card.authenticated = match;
      return {match ? kOk : kAuthenticationError};
    }
    case 0x07: {  // get application IDs: on the card level only
      if (card.selected >= 0) return {kPermissionDenied};
      KindBytes out{kOk};
      for (const auto& app : card.apps) out.insert(out.end(), app.aid.begin(), app.aid.end());
      return out;
    }
    case 0x08: {  // select application
      if (data.size() != 3) return {kLengthError};
      // Authentication and file are dropped before the AID is looked up, so even an unknown AID
      // leaves them cleared.
      card.authenticated = false;
      card.file = -1;
      if (data == KindBytes{0, 0, 0}) {
        card.selected = -1;
        return {kOk};
      }
      for (size_t i = 0; i < card.apps.size(); ++i) {
        if (std::equal(data.begin(), data.end(), card.apps[i].aid.begin())) {
          card.selected = static_cast<int>(i);
          return {kOk};
        }
      }
      return {kAppNotFound};
    }
    case 0x0B: {  // get file IDs of the selected application
      KindBytes out{kOk};
      // At the card level the answer is the status byte alone.
      if (card.selected >= 0) {
        const auto& files = card.apps[static_cast<size_t>(card.selected)].files;
        out.insert(out.end(), files.begin(), files.end());
      }
      return out;
    }
    case 0x0D: {  // select file
      if (data.size() != 1) return {kLengthError};
      if (card.selected < 0) return {kFileNotFound};
      const auto& files = card.apps[static_cast<size_t>(card.selected)].files;
      if (std::find(files.begin(), files.end(), data[0]) == files.end()) return {kFileNotFound};
      card.file = data[0];
      return {kOk};
    }
    default:
      // A known but unmodelled code is acknowledged with OK and changes nothing.
      if (std::find(kKnownCodes.begin(), kKnownCodes.end(), code) == kKnownCodes.end()) return {kIllegalCommand};
      return {kOk};
  }
}

}  // namespace sim
