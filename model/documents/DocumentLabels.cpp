// Page labels of a document: the engine keeps the ranges; the model walks
// them and converts styles, prefixes and label texts (ANSI code page).
#include "model/documents/DocumentLabels.h"

#include <cstring>

#include "engine/include/KestrelErrors.h"
#include "model/binding/EngineCalls.h"
#include "model/documents/Document.h"
#include "model/documents/PageLabel.h"
#include "model/framework/Strings.h"

namespace kestrel {

using kestrel::framework::ToNarrowString;
using kestrel::framework::ToWideString;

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
  binding::PDModel::PageLabelRange(doc, 0, &first, &last);
  if (last == -1) return;
  for (std::int32_t i = first; i < count;) {
    const PDPageLabel label = binding::PDModel::PageLabelRange(doc, i, &first, &last);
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

std::vector<CPageLabel> DocumentLabels::Get() const {
  const PDDoc doc = document_.GetPDDoc();
  std::vector<CPageLabel> labels;
  ForEachRange(doc, document_.GetNumPages(), [&](PDPageLabel engineLabel, ASInt32 first, ASInt32 last) {
    CPageLabel label(first, last);
    ASInt32 length = 0;
    const char* prefix = binding::PDModel::PageLabelPrefix(engineLabel, &length);
    if (length >= 1) label.SetPrefix(ToWideString(prefix));
    label.SetFirstNumberInRange(binding::PDModel::PageLabelFirstNumber(engineLabel));
    label.SetNumberStyle(PageLabelStyleFromName(binding::Core::AtomGetString(binding::PDModel::PageLabelStyle(engineLabel))));
    labels.push_back(std::move(label));
  });
  return labels;
}

void DocumentLabels::Set(const std::vector<CPageLabel>& labels) const {
  const PDDoc doc = document_.GetPDDoc();
  const std::int32_t count = document_.GetNumPages();
  // Every label is checked and made before the old ranges go, so a bad one
  // leaves the document as it was.
  std::vector<NewRange> ranges;
  ranges.reserve(labels.size());
  for (const CPageLabel& label : labels) {
    const std::string name = PageLabelStyleToName(label.GetNumberStyle());
    const std::string prefix = ToNarrowString(label.GetPrefix());
    const std::int32_t start = label.GetStartPageIndex();
    if (start < 0 || start >= count) binding::Core::RaiseError(kErrPageNumber);
    if (label.GetFirstNumberInRange() < 1) binding::Core::RaiseError(kErrBadParameter);
    const PDPageLabel made =
        binding::PDModel::NewPageLabel(doc, binding::Core::AtomFromString(name.c_str()), prefix.data(),
                                      static_cast<ASInt32>(prefix.size()), label.GetFirstNumberInRange());
    ranges.push_back({start, made});
  }
  std::vector<std::int32_t> starts;
  ForEachRange(doc, count, [&](PDPageLabel, ASInt32 first, ASInt32) { starts.push_back(first); });
  for (const std::int32_t start : starts) binding::PDModel::RemovePageLabel(doc, start);
  for (const NewRange& range : ranges) binding::PDModel::SetPageLabel(doc, range.start, range.label);
}

std::u16string DocumentLabels::LabelOf(std::int32_t page) const {
  char buffer[kLabelBuffer] = {};
  binding::PDModel::PageLabelText(document_.GetPDDoc(), page, buffer, kLabelBufferSize);
  return ToWideString(buffer, std::strlen(buffer));
}

std::int32_t DocumentLabels::PageOf(const std::u16string& label) const {
  const std::string bytes = ToNarrowString(label);
  return binding::PDModel::PageForLabel(document_.GetPDDoc(), bytes.data(), static_cast<ASInt32>(bytes.size()));
}

}  // namespace kestrel
