/*
 * Turns a growing RTF document into text pieces and paragraph breaks, one part at a time. Feed
 * walks the characters: braces push a copy of the enclosing GroupState or pop it, control words go
 * to ControlWord, and other characters go to Text, which gathers runs of one colour in text_ until
 * Flush emits them. held_ carries a control sequence cut off at the end of one part into the next
 * Feed. LogRenderTracker chooses the slice each Feed receives, remembering its progress in offset_
 * and resetting the renderer when the generation changes or unrendered bytes were trimmed.
 */
#include "terminal/rtf_renderer.h"

#include <cctype>
#include <cstdlib>

namespace {
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
// Colour components outside a byte are clamped: \red300 gives 255 and \red-5 gives 0.
uint8_t ClampByte(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }
}  // namespace

void RtfSubsetRenderer::Reset() { *this = RtfSubsetRenderer{}; }

RtfColour RtfSubsetRenderer::CurrentColour() const {
  // groups_ is never empty, because Feed only pops above the base group.
  const int index = groups_.back().colourIndex;
  // Index 0 is the automatic colour; an index beyond the table falls back to it as well.
  if (index <= 0 || static_cast<size_t>(index) >= colours_.size()) return RtfColour{};
  return colours_[static_cast<size_t>(index)];
}

void RtfSubsetRenderer::Flush(std::vector<RtfPiece>& out) {
  if (text_.empty()) return;
  out.push_back(RtfPiece{RtfPiece::Kind::Text, std::move(text_), textColour_});
  text_.clear();
}

void RtfSubsetRenderer::Text(char c, std::vector<RtfPiece>& out) {
  const GroupState& group = groups_.back();
  if (group.destination == Destination::Skip) return;
  if (group.destination == Destination::ColourTable) {
    // Each ";" commits the colour built so far, so table indices follow the order of the
    // semicolons, with index 0 for whatever precedes the first one.
    if (c == ';') {
      colours_.push_back(pendingColour_);
      pendingColour_ = RtfColour{};
    }
    return;
  }
  const RtfColour colour = CurrentColour();
  // A colour change splits the run: "ab" in black then "c" in colour 2 become two pieces.
  if (!text_.empty() && !(colour == textColour_)) Flush(out);
  textColour_ = colour;
  text_ += c;
}

void RtfSubsetRenderer::ControlWord(std::string_view word, bool hasParameter, int parameter,
                                    std::vector<RtfPiece>& out) {
  GroupState& group = groups_.back();
  // Only the first control word after a "{" can name a destination, so "{\colortbl" starts a table
  // while a later \colortbl in that group does nothing; every word clears the flag, even in
  // skipped groups.
  const bool first = firstInGroup_;
  firstInGroup_ = false;
  if (group.destination == Destination::Skip) return;
  if (group.destination == Destination::ColourTable) {
    if (word == "red") pendingColour_.red = ClampByte(parameter);
    else if (word == "green") pendingColour_.green = ClampByte(parameter);
    else if (word == "blue") pendingColour_.blue = ClampByte(parameter);
    return;
  }
  if (first && word == "colortbl") {
    group.destination = Destination::ColourTable;
    colours_.clear();
    pendingColour_ = RtfColour{};
  } else if (first && (word == "fonttbl" || word == "stylesheet" || word == "info" || word == "pict")) {
    group.destination = Destination::Skip;
  } else if (word == "par" || word == "line") {
    Flush(out);
    out.push_back(RtfPiece{RtfPiece::Kind::Paragraph, {}, {}});
  } else if (word == "tab") {
    Text('\t', out);
  } else if (word == "cf") {
    group.colourIndex = hasParameter ? parameter : 0;
  } else if (word == "plain") {
    group.colourIndex = 0;
  }
  // \pard, \rtf1, \ansi, \uc1, \f0, \fs16 and the rest do not change what the log shows.
}

void RtfSubsetRenderer::Feed(std::string_view part, std::vector<RtfPiece>& out) {
  std::string joined;
  std::string_view rtf = part;
  if (!held_.empty()) {
    joined = std::move(held_);
    held_.clear();
    joined.append(part);
    rtf = joined;
  }
  size_t i = 0;
  const size_t n = rtf.size();
  while (i < n) {
    const char c = rtf[i];
    if (c == '{') {
      // A new group inherits its parent's destination and colour, so groups nested in a skipped
      // group are skipped too, and a \cf inside a group ends at its "}".
      groups_.push_back(groups_.back());
      firstInGroup_ = true;
      ++i;
    } else if (c == '}') {
      if (groups_.size() > 1) {
        if (groups_.back().destination == Destination::ColourTable) {
          // A table whose last entry lacks its ";" still counts that entry.
          if (!(pendingColour_ == RtfColour{})) colours_.push_back(pendingColour_);
          pendingColour_ = RtfColour{};
        }
        groups_.pop_back();
      }
      firstInGroup_ = false;
      ++i;
    } else if (c == '\r' || c == '\n') {
      ++i;  // line breaks in RTF source are not text
    } else if (c != '\\') {
      firstInGroup_ = false;
      Text(c, out);
      ++i;
    } else {
      // A control sequence.
      if (i + 1 >= n) {
        held_.assign(rtf.substr(i));
        break;
      }
      const char next = rtf[i + 1];
      if (IsLetter(next)) {
        size_t j = i + 1;
        while (j < n && IsLetter(rtf[j])) ++j;
        const size_t wordEnd = j;
        bool negative = false;
        if (j < n && rtf[j] == '-') {
          negative = true;
          ++j;
        }
        const size_t digitsStart = j;
        while (j < n && IsDigit(rtf[j]) && j - digitsStart < 9) ++j;
        // The word, its number or its delimiter may still be incomplete here: a part ending in
        // "\cf1" could continue as "\cf12".
        if (j >= n) {
          held_.assign(rtf.substr(i));  // parameter or delimiter may follow in the next part
          break;
        }
        const bool hasParameter = j > digitsStart;
        int parameter = hasParameter ? std::atoi(std::string(rtf.substr(digitsStart, j - digitsStart)).c_str()) : 0;
        if (negative) parameter = -parameter;
        if (rtf[j] == ' ') ++j;  // the delimiting blank belongs to the word
        ControlWord(rtf.substr(i + 1, wordEnd - i - 1), hasParameter, parameter, out);
        i = j;
      } else if (next == '\'') {
        // "\'4f" gives 4*16+15 = 79; a pair that is not hex emits nothing but is still consumed.
        if (i + 4 > n) {
          held_.assign(rtf.substr(i));
          break;
        }
        const int high = HexValue(rtf[i + 2]);
        const int low = HexValue(rtf[i + 3]);
        firstInGroup_ = false;
        if (high >= 0 && low >= 0) Text(static_cast<char>(high * 16 + low), out);
        i += 4;
      } else {
        firstInGroup_ = false;
        if (next == '\\' || next == '{' || next == '}') Text(next, out);
        else if (next == '~') Text('\xA0', out);
        else if (next == '*' && groups_.size() > 1) groups_.back().destination = Destination::Skip;
        else if (next == '\r' || next == '\n') {
          Flush(out);
          out.push_back(RtfPiece{RtfPiece::Kind::Paragraph, {}, {}});
        }
        i += 2;
      }
    }
  }
  // Text is emitted at the end of every part, so it shows without waiting for more input.
  Flush(out);
}

bool LogRenderTracker::Update(const std::string& document, uint64_t generation, std::vector<RtfPiece>& out,
                              int64_t shift, size_t keptStart) {
  bool cleared = false;
  bool fresh = false;
  // A change of generation restarts from the top and reports a clear; the very first call starts
  // without reporting one.
  if (!started_ || generation != generation_) {
    cleared = started_;
    renderer_.Reset();
    offset_ = shift;
    generation_ = generation;
    started_ = true;
    fresh = true;
  }
  // Everything before the closing "}" stays as it is while the document grows; a trim at the top
  // moves it by shift but leaves it as it is from keptStart on.
  const auto end = static_cast<int64_t>(document.empty() ? 0 : document.size() - 1);
  // offset_ is stored with shift added, so subtracting the current shift maps it into the trimmed
  // document. offset_ 100 with shift 40 resumes at byte 60, and a fresh start has offset_ equal to
  // shift, giving 0.
  int64_t at = offset_ - shift;
  if (!fresh && (at < static_cast<int64_t>(keptStart) || at > end)) {
    // Changed where this view had not got to (or shrank without a new generation): start again.
    renderer_.Reset();
    at = 0;
    cleared = true;
  }
  renderer_.Feed(std::string_view(document).substr(static_cast<size_t>(at), static_cast<size_t>(end - at)), out);
  offset_ = end + shift;
  return cleared;
}
