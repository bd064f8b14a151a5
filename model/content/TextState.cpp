/*
 * Converts between the doubles callers use and the fixed-point fields of the engine's record. A
 * setter also raises its field's bit in setFlags, so the record tells a field that was set from
 * one left alone.
 */
#include "model/content/TextState.h"

#include "model/binding/EngineCalls.h"

namespace kestrel {

namespace {

double FromFixed(ASFixed value) { return binding::OrbiSupport::FixedToDouble(value); }

// Bits are only ever added: setting font size and then rise leaves both bits up, and storing 0
// still marks the field as set.
void Store(ASFixed& field, double value, std::uint32_t& flags, std::uint32_t bit) {
  field = binding::OrbiSupport::DoubleToFixed(value);
  flags |= bit;
}

}  // namespace

double CTextState::GetCharacterSpacing() const { return FromFixed(record_.charSpacing); }
void CTextState::SetCharacterSpacing(double value) {
  Store(record_.charSpacing, value, record_.setFlags, kTextStateCharSpacing);
}
double CTextState::GetWordSpacing() const { return FromFixed(record_.wordSpacing); }
void CTextState::SetWordSpacing(double value) {
  Store(record_.wordSpacing, value, record_.setFlags, kTextStateWordSpacing);
}
// The mode is a plain integer, so it skips Store and its fixed-point conversion but must raise its
// bit itself.
void CTextState::SetRenderMode(std::int32_t mode) {
  record_.renderMode = mode;
  record_.setFlags |= kTextStateRenderMode;
}
double CTextState::GetFontSize() const { return FromFixed(record_.fontSize); }
void CTextState::SetFontSize(double value) { Store(record_.fontSize, value, record_.setFlags, kTextStateFontSize); }
double CTextState::GetHScale() const { return FromFixed(record_.hScale); }
void CTextState::SetHScale(double value) { Store(record_.hScale, value, record_.setFlags, kTextStateHScale); }
double CTextState::GetTextRise() const { return FromFixed(record_.textRise); }
void CTextState::SetTextRise(double value) { Store(record_.textRise, value, record_.setFlags, kTextStateTextRise); }

}  // namespace kestrel
