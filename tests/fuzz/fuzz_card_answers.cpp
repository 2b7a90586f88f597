// The card pages' and the KSW page's answer decoders on arbitrary reader answers, in both
// protocol modes, and each page's settings section read, written and read again. Decoders must
// stay inside the answer; what a section gives back must survive a write/read round trip.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "pages/desfire_page_model.h"
#include "pages/iso_commands_page_model.h"
#include "pages/jewel_page_model.h"
#include "pages/myds_page_model.h"
#include "pages/operations_page_model.h"
#include "pages/ticketing_page_model.h"
#include "pages/wiegand_page_model.h"
#include "tools/ksw_card.h"
#include "tools/ksw_diagram_layout.h"
#include "fuzz_check.h"

namespace {
bool IsHexText(std::string_view text) {
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

// A binary answer is a counted string: the count byte says how many bytes follow.
size_t BinaryDataSize(std::string_view answer) {
  if (answer.empty()) return 0;
  const size_t count = static_cast<uint8_t>(answer[0]);
  return count < answer.size() - 1 ? count : answer.size() - 1;
}

void DecodeAnswer(std::string_view answer, bool ascii) {
  for (const std::string& id : desfire_page::ParseAppIds(answer, ascii)) {
    Check(id.size() <= 6 && !id.empty());
    if (!ascii) Check(id.size() == 6 && IsHexText(id));
  }
  const std::vector<std::string> files = desfire_page::ParseFileIds(answer, ascii);
  for (const std::string& id : files) Check(!id.empty() && id.size() <= 2);
  if (!ascii) Check(files.size() <= BinaryDataSize(answer));

  jewel_page::FrameAcknowledged(answer, ascii);
  jewel_page::RequestAAccepted(answer, ascii);
  jewel_page::RidAnswered(answer, ascii);
  const std::string uid = jewel_page::UidFromRid(answer, ascii);
  Check(uid.size() <= 2 * answer.size());

  wiegand_page::WriteFailed(answer, ascii);
  const std::vector<uint8_t> bytes = KswAnswerBytes(answer, ascii);
  Check(bytes.size() <= answer.size());
  KswStatusOk(answer, ascii);
}

// Splits the rest of the input into answers at every "|" for the Wiegand card read.
std::vector<std::string> Answers(std::string_view text) {
  std::vector<std::string> answers;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t bar = text.find('|', start);
    const size_t end = bar == std::string_view::npos ? text.size() : bar;
    answers.emplace_back(text.substr(start, end - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return answers;
}

void RoundTripSection(const cardpage::PageDescription& page, std::string_view file) {
  cardpage::FieldTexts texts = cardpage::Defaults(page);
  if (!cardpage::ReadSection(page, file, texts)) return;
  const std::string written = cardpage::SectionText(page, texts);
  cardpage::FieldTexts again = cardpage::Defaults(page);
  Check(cardpage::ReadSection(page, written, again));
  Check(again == texts);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t control = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const bool ascii = control & 1;

  switch ((control >> 1) % 4) {
    case 0:
      DecodeAnswer(text, ascii);
      break;
    case 1: {
      // The Wiegand page reads the card page by page; each "|" starts the next answer.
      const std::vector<std::string> answers = Answers(text);
      size_t next = 0;
      cardpage::FieldTexts texts = cardpage::Defaults(wiegand_page::kPage);
      const auto lines = wiegand_page::ReadCard(texts, ascii, [&](const std::string&) {
        return next < answers.size() ? answers[next++] : std::string();
      });
      Check(!lines.empty());
      Check(texts.size() == wiegand_page::kPage.fields.size());
      break;
    }
    case 2: {
      // KSW: a reading line of the diagram file and the window texts of the page.
      KswDiagramPoint point;
      ParseKswReadingLine(text, point);
      const size_t a = text.find(';');
      const size_t b = a == std::string_view::npos ? a : text.find(';', a + 1);
      if (b != std::string_view::npos) {
        KswWindow window;
        std::string error;
        if (ParseKswWindow(text.substr(0, a), text.substr(a + 1, b - a - 1), text.substr(b + 1), window, error)) {
          Check(error.empty() && window.high >= window.low && window.seconds >= 1 && window.seconds <= 65536);
        } else {
          Check(!error.empty());
        }
      }
      break;
    }
    default: {
      const cardpage::PageDescription* pages[] = {&operations_page::kPage, &ticketing_page::kPage,
                                                  &iso_commands_page::kPage, &desfire_page::kPage,
                                                  &jewel_page::kPage,      &myds_page::kPage,
                                                  &wiegand_page::kPage};
      RoundTripSection(*pages[(control >> 3) % 7], text);
      break;
    }
  }
  return 0;
}
