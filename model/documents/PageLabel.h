// Page labels: one range of a document's page numbering as a plain value,
// and the conversions between the model's numbering styles and the
// engine's style names.
#pragma once

#include <cstdint>
#include <string>

namespace kestrel {

enum PageLabelNumberStyle : std::int32_t {
  kPageLabelDecimal = 0,
  kPageLabelUpperRoman = 1,
  kPageLabelLowerRoman = 2,
  kPageLabelUpperLetters = 3,
  kPageLabelLowerLetters = 4,
  kPageLabelNone = 5,
};

class CPageLabel {
 public:
  // The ranges a document reads get their end; those made here end at -1.
  // Without a style or first number a label is decimal from 1.
  CPageLabel() = default;
  CPageLabel(std::int32_t start, std::int32_t end) : start_(start), end_(end) {}
  CPageLabel(std::int32_t start, PageLabelNumberStyle style) : start_(start), style_(style) {}
  CPageLabel(std::int32_t start, PageLabelNumberStyle style, std::u16string prefix, std::int32_t firstNumber)
      : start_(start), firstNumber_(firstNumber), prefix_(std::move(prefix)), style_(style) {}
  virtual ~CPageLabel() = default;
  CPageLabel(const CPageLabel&) = default;
  CPageLabel& operator=(const CPageLabel&) = default;

  std::int32_t GetStartPageIndex() const { return start_; }
  void SetStartPageIndex(std::int32_t value) { start_ = value; }
  std::int32_t GetEndPageIndex() const { return end_; }
  std::int32_t GetFirstNumberInRange() const { return firstNumber_; }
  void SetFirstNumberInRange(std::int32_t value) { firstNumber_ = value; }
  PageLabelNumberStyle GetNumberStyle() const { return style_; }
  void SetNumberStyle(PageLabelNumberStyle value) { style_ = value; }
  std::u16string GetPrefix() const { return prefix_; }
  void SetPrefix(std::u16string value) { prefix_ = std::move(value); }
  std::u16string ToString() const;

 private:
  std::int32_t start_ = -1;
  std::int32_t end_ = -1;
  std::int32_t firstNumber_ = 1;
  std::u16string prefix_;
  PageLabelNumberStyle style_ = kPageLabelDecimal;
};

// The engine's style name of a style, and back (exact, case-sensitive);
// anything else raises InternalError "Unknown page label numbering style
// encountered.".
std::string PageLabelStyleToName(PageLabelNumberStyle style);
PageLabelNumberStyle PageLabelStyleFromName(const std::string& name);

}  // namespace kestrel
