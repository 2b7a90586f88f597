// The bench reader's side: its answer receiver fed byte by byte with time-outs at arbitrary
// points, the answer decoders, the line settings text and the Seriale.cfg file. A received answer
// is either checked or empty; decoders stay inside the answer; the file reads back what it wrote.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bench/vireo_logic.h"
#include "bench/vireo_protocol.h"
#include "fuzz_check.h"

namespace {
bool IsSubstring(std::string_view part, std::string_view whole) { return whole.find(part) != std::string_view::npos; }

void Decode(std::string_view answer) {
  if (const auto data = vireo::AnswerData(answer)) Check(data->size() + 5 == answer.size() && IsSubstring(*data, answer));
  if (const auto codes = vireo::AnalizzaCodici(answer)) {
    for (const std::string& code : *codes) Check(code.size() <= 16);
  }
  if (const auto blocks = vireo::AnalizzaBlocchi(answer)) {
    for (const std::string& block : *blocks) Check(block.size() <= 8);
  }
  if (const auto block = vireo::SingleBlockText(answer)) Check(block->size() <= 8 && IsSubstring(*block, answer));
  if (const auto stati = vireo::StatiText(answer)) Check(IsSubstring(*stati, answer));
  const std::string shown = vireo::EscapedAnswer(answer);
  Check(shown.size() >= answer.size() && shown.size() <= 4 * answer.size());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t control = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  switch (control % 3) {
    case 0: {
      // Bytes 0xFF stand for "the time limit passed here".
      vireo::AnswerReceiver receiver;
      receiver.Reset();
      for (char byte : text) {
        if (static_cast<uint8_t>(byte) == 0xFF) {
          receiver.TimedOut();
        } else {
          receiver.Feed(byte);
        }
        if (receiver.done()) {
          const std::string& answer = receiver.answer();
          if (receiver.result() == vireo::kEsitoOk) {
            Check(vireo::ControllaRisposta(answer));
            Decode(answer);
          } else {
            Check(answer.empty() || receiver.result() == vireo::kEsitoTimeout);
          }
          receiver.Reset();
        }
      }
      break;
    }
    case 1: {
      Decode(text);
      if (const auto line = vireo::ParseCommSettings(text)) {
        Check(line->dataBits >= 5 && line->dataBits <= 8 && line->stopBits >= 1 && line->stopBits <= 2);
      }
      break;
    }
    default: {
      const vireo::SerialeCfg cfg = vireo::ParseSerialeCfg(text);
      Check(cfg.port >= 1 && cfg.port <= 100);
      const vireo::SerialeCfg again = vireo::ParseSerialeCfg(vireo::FormatSerialeCfg(cfg));
      Check(again.port == cfg.port && again.velocita == cfg.velocita);
      break;
    }
  }
  return 0;
}
