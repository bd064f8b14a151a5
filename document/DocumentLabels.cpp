// Page labels of a document: the engine keeps the ranges; the model walks
// them and converts styles, prefixes and label texts (ANSI code page).
#include <cstring>

#include "KestrelErrors.h"
#include "Source/Support/Framework/Strings.h"
#include "document/Document.h"
#include "document/PageLabel.h"
#include "engine/EngineCalls.h"

namespace kestrel {

using QM::Framework::ToNarrowString;
using QM::Framework::ToWideString;

namespace {

// The buffer the engine writes a label into, and the size it is told.
constexpr std::size_t kLabelBuffer = 256;
constexpr ASInt32 kLabelBufferSize = 255;

// Calls visit(first, last) with each range as the engine reports it, in
// page order. A query whose last index does not move forward ends the walk
// (a range the engine cannot place would otherwise be met again and again).
template <class Visit>
void ForEachRange(PDDoc doc, std::int32_t count, Visit&& visit) {
  if (count <= 0) return;
  ASInt32 first = 0;
  ASInt32 last = -1;
  engine::PDModel::PageLabelRange(doc, 0, &first, &last);
  if (last == -1) return;
  for (std::int32_t i = first; i < count;) {
    const PDPageLabel label = engine::PDModel::PageLabelRange(doc, i, &first, &last);
    visit(label, first, last);
    if (last == -1 || last < i) return;
    i = last + 1;
  }
}

struct NewRange {
  std::int32_t start;
  PDPageLabel label;
};

}  // namespace

std::vector<CPageLabel> CDocument::GetPageLabels() const {
  const PDDoc doc = GetPDDoc();
  std::vector<CPageLabel> labels;
  ForEachRange(doc, GetNumPages(), [&](PDPageLabel engineLabel, ASInt32 first, ASInt32 last) {
    CPageLabel label(first, last);
    ASInt32 length = 0;
    const char* prefix = engine::PDModel::PageLabelPrefix(engineLabel, &length);
    if (length >= 1) label.SetPrefix(ToWideString(prefix));
    label.SetFirstNumberInRange(engine::PDModel::PageLabelFirstNumber(engineLabel));
    label.SetNumberStyle(PageLabelStyleFromName(engine::Core::AtomGetString(engine::PDModel::PageLabelStyle(engineLabel))));
    labels.push_back(std::move(label));
  });
  return labels;
}

void CDocument::SetPageLabels(std::vector<CPageLabel> labels) {
  const PDDoc doc = GetPDDoc();
  const std::int32_t count = GetNumPages();
  // Every label is checked and made before the old ranges go, so a bad one
  // leaves the document as it was.
  std::vector<NewRange> ranges;
  ranges.reserve(labels.size());
  for (const CPageLabel& label : labels) {
    const std::string name = PageLabelStyleToName(label.GetNumberStyle());
    const std::string prefix = ToNarrowString(label.GetPrefix());
    const std::int32_t start = label.GetStartPageIndex();
    if (start < 0 || start >= count) engine::Core::RaiseError(kErrPageNumber);
    if (label.GetFirstNumberInRange() < 1) engine::Core::RaiseError(kErrBadParameter);
    const PDPageLabel made =
        engine::PDModel::NewPageLabel(doc, engine::Core::AtomFromString(name.c_str()), prefix.data(),
                                      static_cast<ASInt32>(prefix.size()), label.GetFirstNumberInRange());
    ranges.push_back({start, made});
  }
  std::vector<std::int32_t> starts;
  ForEachRange(doc, count, [&](PDPageLabel, ASInt32 first, ASInt32) { starts.push_back(first); });
  for (const std::int32_t start : starts) engine::PDModel::RemovePageLabel(doc, start);
  for (const NewRange& range : ranges) engine::PDModel::SetPageLabel(doc, range.start, range.label);
}

std::u16string CDocument::FindLabelForPageNum(std::int32_t page) const {
  char buffer[kLabelBuffer] = {};
  engine::PDModel::PageLabelText(GetPDDoc(), page, buffer, kLabelBufferSize);
  return ToWideString(buffer, std::strlen(buffer));
}

std::int32_t CDocument::FindPageNumForLabel(std::u16string label) const {
  const std::string bytes = ToNarrowString(label);
  return engine::PDModel::PageForLabel(GetPDDoc(), bytes.data(), static_cast<ASInt32>(bytes.size()));
}

}  // namespace kestrel
