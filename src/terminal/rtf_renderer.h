#pragma once
// A renderer for the small RTF subset the terminal log writes: groups, the colour table, \cfN,
// \par, \line, \tab, the escapes \\ \{ \} and \'hh; other control words and the font table are
// skipped. It is fed the document piece by piece as it grows, so rendering an entry costs the
// same whether the log holds ten entries or a million.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct RtfColour {
  uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const RtfColour&) const = default;
};

struct RtfPiece {
  enum class Kind { Text, Paragraph };
  Kind kind = Kind::Text;
  std::string text;   // bytes (Latin-1) for Text
  RtfColour colour;   // for Text; the automatic colour renders black
  bool operator==(const RtfPiece&) const = default;
};

class RtfSubsetRenderer {
 public:
  // Parses the next part of the document and appends what it shows to out. A control word at
  // the very end of the part is held back until more arrives, since its parameter or its
  // delimiting blank may follow in the next part.
  void Feed(std::string_view rtf, std::vector<RtfPiece>& out);
  void Reset();
  const std::vector<RtfColour>& ColourTable() const { return colours_; }

 private:
  enum class Destination : uint8_t { Normal, ColourTable, Skip };
  struct GroupState {
    Destination destination = Destination::Normal;
    int colourIndex = 0;
  };

  void Text(char c, std::vector<RtfPiece>& out);
  void Flush(std::vector<RtfPiece>& out);
  void ControlWord(std::string_view word, bool hasParameter, int parameter, std::vector<RtfPiece>& out);
  RtfColour CurrentColour() const;

  std::vector<GroupState> groups_{GroupState{}};
  std::vector<RtfColour> colours_;
  RtfColour pendingColour_;
  bool firstInGroup_ = false;  // the next control word may name the group's destination
  std::string text_;           // text not yet emitted, all in colour textColour_
  RtfColour textColour_;
  std::string held_;           // an unfinished control sequence at the end of the last part
};

// Follows a growing log document: each Update hands the renderer only what was appended since
// the last call. Returns true when the document was cleared (the view starts afresh). A document
// trimmed at its top gives shift (how far its bytes moved towards the start) and keptStart (from
// where it is unchanged); a trim of what the view has not yet rendered starts it afresh too.
class LogRenderTracker {
 public:
  bool Update(const std::string& document, uint64_t generation, std::vector<RtfPiece>& out, int64_t shift = 0,
              size_t keptStart = 0);

 private:
  RtfSubsetRenderer renderer_;
  uint64_t generation_ = 0;
  int64_t offset_ = 0;  // how far the renderer has got, as an offset in the untrimmed document
  bool started_ = false;
};
