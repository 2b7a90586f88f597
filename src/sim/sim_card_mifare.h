#pragma once
// Access to the blocks of a Mifare-type card: a block is read, written, locked or used as a
// value only after a login to its sector since the card was selected. A login with a wrong
// key ends the access the card had granted, as a real card drops its authentication.
namespace sim {

inline constexpr int kBlocksPerSector = 4;

class MifareAccess {
 public:
  static int SectorOf(int block) { return block / kBlocksPerSector; }
  bool Reaches(int block) const { return sector_ >= 0 && SectorOf(block) == sector_; }
  void LoginResult(int sector, bool keyMatched) { sector_ = keyMatched ? sector : -1; }
  // A new selection or the field going off: nothing is reachable until the next login.
  void Drop() { sector_ = -1; }

 private:
  int sector_ = -1;
};

}  // namespace sim
