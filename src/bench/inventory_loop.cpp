/*
 * Repeats one inventory command through philips_ until Stop: each answer's callback reports the
 * result, then sends the next command or, once stopped, clears active_, calls
 * link_.OnComm_Attivato and ends.
 */
#include "bench/inventory_loop.h"

namespace vireo {

bool InventoryLoop::Start(int tpInventory, std::function<int()> terminale, Result result, std::function<void()> ended) {
  if (tpInventory != kCollision && tpInventory != kNoCollision) return false;
  kind_ = tpInventory;
  terminale_ = std::move(terminale);
  result_ = std::move(result);
  ended_ = std::move(ended);
  running_ = true;
  // A Start while an answer is still pending sends nothing more; that answer's callback goes on
  // with the new settings.
  if (!active_) {
    active_ = true;
    Next();
  }
  return true;
}

void InventoryLoop::Next() {
  auto done = [this](int esito, const std::optional<std::string>& codici) {
    if (result_) result_(esito, codici);
    if (running_) {
      Next();
      return;
    }
    active_ = false;
    link_.OnComm_Attivato();
    if (ended_) ended_();
  };
  if (kind_ == kCollision) {
    philips_.InventoryCollision(terminale_(), done);
  } else {
    philips_.InventoryNOCollision(terminale_(), done);
  }
}

}  // namespace vireo
