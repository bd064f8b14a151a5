// The text state of a run: character and word spacing, render mode, font
// size, horizontal scale and rise, held as the engine's record itself, with
// the word of the fields set through the setters. A plain value: no
// container, no guard.
#pragma once

#include <cstdint>

#include "engine/include/KestrelContentTypes.h"

namespace kestrel {

class CTextState {
 public:
  CTextState() = default;
  explicit CTextState(const TextStateRecord& record) : record_(record) {}

  double GetCharacterSpacing() const;
  void SetCharacterSpacing(double value);
  double GetWordSpacing() const;
  void SetWordSpacing(double value);
  std::int32_t GetRenderMode() const { return record_.renderMode; }
  void SetRenderMode(std::int32_t mode);
  double GetFontSize() const;
  void SetFontSize(double value);
  double GetHScale() const;
  void SetHScale(double value);
  double GetTextRise() const;
  void SetTextRise(double value);

  std::uint32_t GetSetFlags() const { return record_.setFlags; }
  const TextStateRecord& GetRecord() const { return record_; }

 private:
  TextStateRecord record_;
};

static_assert(sizeof(CTextState) == sizeof(TextStateRecord));

}  // namespace kestrel
