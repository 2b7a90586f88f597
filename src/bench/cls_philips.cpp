/*
 * Builds each reader command with the cmd functions and sends it through the link as a 'P' frame
 * with its check appended, then adapts the link's (esito, answer) callback to the caller's. Three
 * helpers decide what the caller gets: NoAnswer passes only the result, DataAnswer passes the
 * answer filtered through AnswerData, and WholeAnswer passes the raw answer. Each command method
 * just picks a helper, so that choice fixes what its callers see. Exchanges join the link's queue,
 * so calls made back to back run in order and callbacks fire later from the event loop.
 */
#include "bench/cls_philips.h"

namespace vireo {

// The answer text is dropped, so the caller learns only the result, for example kEsitoTimeout when
// nothing came. A null done is allowed.
void clsPhilips::NoAnswer(int terminale, const std::string& command, Result done) {
  link_.Philips(terminale, 'P', command, true, [done = std::move(done)](int esito, const std::string&) {
    if (done) done(esito);
  });
}

// Hands on AnswerData's view of the answer; the CLI treats it as optional and prints nothing when
// it is empty.
void clsPhilips::DataAnswer(int terminale, const std::string& command, Answer done) {
  link_.Philips(terminale, 'P', command, true, [done = std::move(done)](int esito, const std::string& risposta) {
    if (done) done(esito, AnswerData(risposta));
  });
}

// Passes the raw answer, for parsers such as SingleBlockText and StatiText that need the full
// text.
void clsPhilips::WholeAnswer(int terminale, const std::string& command, Answer done) {
  link_.Philips(terminale, 'P', command, true, [done = std::move(done)](int esito, const std::string& risposta) {
    if (done) done(esito, risposta);
  });
}

// Once the exchange ends, reception is switched off and then on again, setting the threshold to 0
// and then 1. This makes the link listen for frames the reader sends by itself. done runs
// afterwards, even on a time-out.
void clsPhilips::ContinuosReadMode(int terminale, Result done) {
  link_.Philips(terminale, 'P', cmd::ContinuosReadMode(), true,
                [this, done = std::move(done)](int esito, const std::string&) {
                  link_.OnComm_Disattivato();
                  link_.OnComm_Attivato();
                  if (done) done(esito);
                });
}

void clsPhilips::InventoryUnoStop(int t, unsigned blocco, Answer done) { DataAnswer(t, cmd::InventoryUnoStop(blocco), std::move(done)); }
void clsPhilips::SetSeriale(int t, unsigned add, unsigned baud, Result done) { NoAnswer(t, cmd::SetSeriale(add, baud), std::move(done)); }
void clsPhilips::InventoryCollision(int t, Answer done) { DataAnswer(t, cmd::InventoryCollision(), std::move(done)); }
void clsPhilips::InventoryNOCollision(int t, Answer done) { DataAnswer(t, cmd::InventoryNOCollision(), std::move(done)); }
void clsPhilips::InventoryContinuoScaricoFinale(int t, unsigned slot, Result done) {
  NoAnswer(t, cmd::InventoryContinuoScaricoFinale(slot), std::move(done));
}
void clsPhilips::StopInventoryContinuoScaricoAzzera(int t, Answer done) {
  DataAnswer(t, cmd::StopInventoryContinuoScaricoAzzera(), std::move(done));
}
void clsPhilips::InventoryContinuoScarico(int t, Answer done) { DataAnswer(t, cmd::InventoryContinuoScarico(), std::move(done)); }
void clsPhilips::StopInventoryContinuoAzzera(int t, Result done) { NoAnswer(t, cmd::StopInventoryContinuoAzzera(), std::move(done)); }
void clsPhilips::StopInventoryContinuo(int t, Result done) { NoAnswer(t, cmd::StopInventoryContinuo(), std::move(done)); }
void clsPhilips::InventoryContinuo(int t, unsigned blocco, Answer done) { DataAnswer(t, cmd::InventoryContinuo(blocco), std::move(done)); }
// Multi-block reads use DataAnswer, while the single-block reads that follow use WholeAnswer.
void clsPhilips::ReadBlockNoAddress(int t, unsigned first, unsigned n, Answer done) {
  DataAnswer(t, cmd::ReadBlockNoAddress(first, n), std::move(done));
}
void clsPhilips::ReadSigleBlockNoAddress(int t, unsigned first, Answer done) {
  WholeAnswer(t, cmd::ReadSigleBlockNoAddress(first), std::move(done));
}
void clsPhilips::ReadBlockAddress(int t, unsigned first, unsigned n, const std::string& code, Answer done) {
  DataAnswer(t, cmd::ReadBlockAddress(first, n, code), std::move(done));
}
void clsPhilips::ReadBSinglelockAddress(int t, unsigned first, const std::string& code, Answer done) {
  WholeAnswer(t, cmd::ReadBSinglelockAddress(first, code), std::move(done));
}
void clsPhilips::ReadBlockSelected(int t, unsigned first, unsigned n, Answer done) {
  DataAnswer(t, cmd::ReadBlockSelected(first, n), std::move(done));
}
void clsPhilips::ReadSingleBlockSelected(int t, unsigned first, Answer done) {
  WholeAnswer(t, cmd::ReadSingleBlockSelected(first), std::move(done));
}
// Like the writes below, this reports only a result.
void clsPhilips::LetturaTimer(int t, Result done) { NoAnswer(t, cmd::LetturaTimer(), std::move(done)); }
// blCode is the block text, passed unchanged to the command builder.
void clsPhilips::WriteNoAddress(int t, unsigned first, unsigned n, const std::string& blCode, Result done) {
  NoAnswer(t, cmd::WriteNoAddress(first, n, blCode), std::move(done));
}
void clsPhilips::SetStati(int t, unsigned st1, unsigned st2, Result done) { NoAnswer(t, cmd::SetStati(st1, st2), std::move(done)); }
void clsPhilips::WriteAddress(int t, unsigned first, unsigned n, const std::string& blCode, const std::string& code,
                              Result done) {
  NoAnswer(t, cmd::WriteAddress(first, n, blCode, code), std::move(done));
}
void clsPhilips::WriteSelected(int t, unsigned first, unsigned n, const std::string& blCode, Result done) {
  NoAnswer(t, cmd::WriteSelected(first, n, blCode), std::move(done));
}
void clsPhilips::WriteSingleNoAddress(int t, unsigned first, const std::string& blCode, Result done) {
  NoAnswer(t, cmd::WriteSingleNoAddress(first, blCode), std::move(done));
}
void clsPhilips::WriteSingleAddress(int t, unsigned first, const std::string& blCode, const std::string& code,
                                    Result done) {
  NoAnswer(t, cmd::WriteSingleAddress(first, blCode, code), std::move(done));
}
void clsPhilips::WriteSingleSelected(int t, unsigned first, const std::string& blCode, Result done) {
  NoAnswer(t, cmd::WriteSingleSelected(first, blCode), std::move(done));
}
void clsPhilips::ReadState(int t, Answer done) { WholeAnswer(t, cmd::ReadState(), std::move(done)); }
void clsPhilips::Reset(int t, Result done) { NoAnswer(t, cmd::Reset(), std::move(done)); }
// Uses a fixed command text instead of a builder, and the link still frames it with address and
// check. Unlike ContinuosReadMode, it leaves the reception threshold as it is.
void clsPhilips::ExitContinuousRead(int t, Result done) {
  NoAnswer(t, std::string(cmd::kExitContinuousRead), std::move(done));
}

}  // namespace vireo
