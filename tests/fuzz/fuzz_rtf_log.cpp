// The terminal log's RTF document built from arbitrary entries: its braces balance, the renderer
// shows exactly the logged text in the logged colours, and rendering the document piece by piece
// (as the view follows a growing log) equals rendering it at once.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/rtf_renderer.h"
#include "terminal/terminal_log.h"
#include "fuzz_check.h"

namespace {
// The colours of the log's colour table, by entry colour.
RtfColour Rgb(int colour) {
  switch (colour) {
    case ColourGrey: return {128, 128, 128};
    case ColourBlue: return {0, 0, 255};
    case ColourRed: return {255, 0, 0};
    case ColourGreen: return {0, 128, 0};
    case ColourNavy: return {0, 0, 128};
    default: return {0, 0, 0};
  }
}

// Adjacent text of one colour joined, empty text dropped: how pieces are cut is the renderer's
// business, what they show is not.
std::vector<RtfPiece> Normalised(const std::vector<RtfPiece>& pieces) {
  std::vector<RtfPiece> out;
  for (const RtfPiece& piece : pieces) {
    if (piece.kind == RtfPiece::Kind::Text) {
      if (piece.text.empty()) continue;
      if (!out.empty() && out.back().kind == RtfPiece::Kind::Text && out.back().colour == piece.colour) {
        out.back().text += piece.text;
        continue;
      }
    }
    out.push_back(piece);
  }
  return out;
}

// What one fragment shows: CR LF starts a new paragraph, every other byte is itself.
void Expect(std::vector<RtfPiece>& out, std::string_view text, int colour, bool endLine) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out.push_back({RtfPiece::Kind::Paragraph, {}, {}});
      ++i;
    } else {
      out.push_back({RtfPiece::Kind::Text, std::string(1, text[i]), Rgb(colour)});
    }
  }
  if (endLine) out.push_back({RtfPiece::Kind::Paragraph, {}, {}});
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Entries: a control byte (colour, new paragraph, end of line), a length byte, the text.
  TerminalLog log;
  std::vector<RtfPiece> expected;
  std::vector<size_t> cuts;  // document sizes after each entry: where the view renders
  size_t i = 0;
  while (i + 2 <= size) {
    const uint8_t control = data[i];
    const size_t length = std::min<size_t>(data[i + 1], size - i - 2);
    const std::string_view text(reinterpret_cast<const char*>(data + i + 2), length);
    i += 2 + length;
    const int colour = control % 7;  // 6 is out of range: drawn as black
    const bool newParagraph = control & 0x10;
    const bool endLine = control & 0x20;
    log.AppendLogFragment(text, colour, newParagraph, endLine);
    Expect(expected, text, colour == 6 ? ColourBlack : colour, endLine);
    cuts.push_back(log.Document().size());
  }
  const std::string& doc = log.Document();

  // Braces balance, escaped ones aside, and the document ends with its group.
  int depth = 0;
  for (size_t k = 0; k < doc.size(); ++k) {
    if (doc[k] == '\\') {
      ++k;
      continue;
    }
    if (doc[k] == '{') ++depth;
    if (doc[k] == '}') --depth;
    Check(depth >= 0);
    if (depth == 0) Check(k + 1 == doc.size());
  }
  Check(depth == 0);

  std::vector<RtfPiece> whole;
  RtfSubsetRenderer renderer;
  renderer.Feed(doc, whole);
  Check(Normalised(whole) == Normalised(expected));

  // Piece by piece at the entries' ends, as the view does while the log grows; and at
  // arbitrary points (a byte of the input picks them).
  std::vector<RtfPiece> pieces;
  RtfSubsetRenderer stepwise;
  size_t from = 0;
  for (size_t cut : cuts) {
    const size_t end = std::min(cut, doc.size()) - 1;  // the closing brace comes with the next entry
    if (end > from) stepwise.Feed(std::string_view(doc).substr(from, end - from), pieces);
    from = std::max(from, end);
  }
  stepwise.Feed(std::string_view(doc).substr(from), pieces);
  Check(Normalised(pieces) == Normalised(whole));

  const size_t step = size > 0 ? 1 + data[size - 1] % 17 : 1;
  std::vector<RtfPiece> small;
  RtfSubsetRenderer bytewise;
  for (size_t k = 0; k < doc.size(); k += step) bytewise.Feed(std::string_view(doc).substr(k, step), small);
  Check(Normalised(small) == Normalised(whole));
  return 0;
}
