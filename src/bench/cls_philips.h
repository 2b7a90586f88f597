#pragma once
// The reader's command set: one function per command. Each frames its command text as type "P"
// with the check character, queues the exchange on the link and hands the result code (and the
// answer, where the command has one) to its callback.
#include <functional>
#include <optional>
#include <string>

#include "bench/cls_comunicazioni.h"

namespace vireo {

class clsPhilips {
 public:
  using Result = std::function<void(int esito)>;
  // The answer text; nothing when the answer-data rule leaves the caller's text unchanged.
  using Answer = std::function<void(int esito, const std::optional<std::string>& risposta)>;

  explicit clsPhilips(clsComunicazioni& link) : link_(link) {}

  void ContinuosReadMode(int terminale, Result done);
  void InventoryUnoStop(int terminale, unsigned blocco, Answer done);
  void SetSeriale(int terminale, unsigned add, unsigned baud, Result done);
  void InventoryCollision(int terminale, Answer done);
  void InventoryNOCollision(int terminale, Answer done);
  void InventoryContinuoScaricoFinale(int terminale, unsigned slot, Result done);
  void StopInventoryContinuoScaricoAzzera(int terminale, Answer done);
  void InventoryContinuoScarico(int terminale, Answer done);
  void StopInventoryContinuoAzzera(int terminale, Result done);
  void StopInventoryContinuo(int terminale, Result done);
  void InventoryContinuo(int terminale, unsigned blocco, Answer done);
  void ReadBlockNoAddress(int terminale, unsigned first, unsigned n, Answer done);
  void ReadSigleBlockNoAddress(int terminale, unsigned first, Answer done);
  void ReadBlockAddress(int terminale, unsigned first, unsigned n, const std::string& code, Answer done);
  void ReadBSinglelockAddress(int terminale, unsigned first, const std::string& code, Answer done);
  void ReadBlockSelected(int terminale, unsigned first, unsigned n, Answer done);
  void ReadSingleBlockSelected(int terminale, unsigned first, Answer done);
  void LetturaTimer(int terminale, Result done);
  void WriteNoAddress(int terminale, unsigned first, unsigned n, const std::string& blCode, Result done);
  void SetStati(int terminale, unsigned st1, unsigned st2, Result done);
  void WriteAddress(int terminale, unsigned first, unsigned n, const std::string& blCode, const std::string& code,
                    Result done);
  void WriteSelected(int terminale, unsigned first, unsigned n, const std::string& blCode, Result done);
  void WriteSingleNoAddress(int terminale, unsigned first, const std::string& blCode, Result done);
  void WriteSingleAddress(int terminale, unsigned first, const std::string& blCode, const std::string& code,
                          Result done);
  void WriteSingleSelected(int terminale, unsigned first, const std::string& blCode, Result done);
  void ReadState(int terminale, Answer done);
  void Reset(int terminale, Result done);
  // "Exit Continiuos Read": "DD" alone, waiting for an answer.
  void ExitContinuousRead(int terminale, Result done);

 private:
  void NoAnswer(int terminale, const std::string& command, Result done);
  void DataAnswer(int terminale, const std::string& command, Answer done);
  void WholeAnswer(int terminale, const std::string& command, Answer done);

  clsComunicazioni& link_;
};

}  // namespace vireo
