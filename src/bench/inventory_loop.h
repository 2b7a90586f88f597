#pragma once
// The inventory loop of the main form: one inventory command after the other until stopped.
// Each next command is queued only when the previous answer is in, so a command the user starts
// meanwhile (queued earlier) runs between two inventory exchanges.
#include <functional>
#include <optional>
#include <string>

#include "bench/cls_philips.h"

namespace vireo {

class InventoryLoop {
 public:
  // Inventory options of the form: index 2 "Collision", index 3 "No Collision".
  static constexpr int kCollision = 2;
  static constexpr int kNoCollision = 3;
  using Result = std::function<void(int esito, const std::optional<std::string>& codici)>;

  InventoryLoop(clsComunicazioni& link, clsPhilips& philips) : link_(link), philips_(philips) {}

  // Starts the loop for option `tpInventory`; false (nothing sent) for the other options.
  // `terminale` is read before every command; `result` gets every answer; `ended` runs after the
  // last answer of a stopped loop, when asynchronous reception is on again.
  bool Start(int tpInventory, std::function<int()> terminale, Result result, std::function<void()> ended = {});
  void Stop() { running_ = false; }
  bool running() const { return running_; }
  // True from Start until the last exchange has come back.
  bool active() const { return active_; }

 private:
  void Next();

  clsComunicazioni& link_;
  clsPhilips& philips_;
  bool running_ = false;
  bool active_ = false;
  int kind_ = 0;
  std::function<int()> terminale_;
  Result result_;
  std::function<void()> ended_;
};

}  // namespace vireo
