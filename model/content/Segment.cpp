#include "model/content/Segment.h"

#include <locale>
#include <sstream>

#include "model/binding/EngineCalls.h"

namespace kestrel {
namespace {

// The text of a segment: numbers as a wide stream writes them by default
// (general notation, six significant digits); points as CPoint writes them.
class SegmentText {
 public:
  explicit SegmentText(const char* kind) {
    out_.imbue(std::locale::classic());
    out_ << "[ " << kind;
  }
  void Field(const char* label, const CPoint& point) {
    Separate();
    out_ << label;
    for (char16_t unit : point.ToString()) out_.put(static_cast<char>(unit));
  }
  void Field(const char* label, double value) {
    Separate();
    out_ << label << value;
  }
  std::u16string Get() {
    out_ << " ]";
    const std::string narrow = out_.str();
    return std::u16string(narrow.begin(), narrow.end());
  }

 private:
  void Separate() {
    out_ << (first_ ? " " : ", ");
    first_ = false;
  }
  std::ostringstream out_;
  bool first_ = true;
};

void Append(std::vector<ASInt32>& words, const CPoint& point) {
  words.push_back(binding::OrbiSupport::DoubleToFixed(point.H));
  words.push_back(binding::OrbiSupport::DoubleToFixed(point.V));
}

void Append(std::vector<ASInt32>& words, double value) { words.push_back(binding::OrbiSupport::DoubleToFixed(value)); }

}  // namespace

#define KESTREL_SEGMENT_TEXT_FIELD(x, type, field, label) text.Field(label, field);
#define KESTREL_SEGMENT_DATA_FIELD(x, type, field, label) Append(words, field);
#define KESTREL_SEGMENT_MEMBERS(kind, code, values)                \
  std::u16string C##kind::ToString() const {                       \
    SegmentText text(#kind);                                       \
    KESTREL_SEGMENT_FIELDS_##kind(KESTREL_SEGMENT_TEXT_FIELD, kind)      \
    return text.Get();                                             \
  }                                                                \
  void C##kind::AppendPathData(std::vector<ASInt32>& words) const { \
    words.push_back(kCode);                                        \
    KESTREL_SEGMENT_FIELDS_##kind(KESTREL_SEGMENT_DATA_FIELD, kind)      \
  }
KESTREL_SEGMENT_KINDS(KESTREL_SEGMENT_MEMBERS, , )
#undef KESTREL_SEGMENT_MEMBERS

}  // namespace kestrel
