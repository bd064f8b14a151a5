/*
 * Flat C entry points through which .NET drives CText and CTextRun. An export gives a frame a list
 * of argument checks, a lambda that makes the member call and, where the result needs converting,
 * a last functor that shapes it for the boundary. The lambdas dereference the pointers, so a
 * pointer they dereference belongs in the check list. Delivered objects leave under a FactoryClass
 * tag that has to match their type. The functions keep no state of their own between calls; what
 * lasts lives in the text or run behind self.
 */
#include "model/content/TextExports.h"

#include <memory>

#include "model/documents/Document.h"
#include "model/interop/Handover.h"
#include "model/interop/Strings.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::ConstRef;
using frame::ConstSelf;
using frame::Ref;
using frame::Self;
using frame::Value;

namespace {

// Type names handed to the argument checks along with the pointers. The kind of check is chosen
// apart from the name: kText goes to both Self and ConstSelf, kMatrix to both Value and ConstRef.
constexpr char kText[] = "CText";
constexpr char kTextRun[] = "CTextRun";
constexpr char kMatrix[] = "CMatrix";
constexpr char kPoint[] = "CPoint";
constexpr char kRect[] = "CRect";

// Delivery for a member that returns a bare owning pointer. The object leaves through HandOverNew,
// so the int is a constant 0 and tells the caller nothing about the result.
struct DeliverText {
  int operator()(CText* text) const {
    HandOverNew(FactoryClass::Text, text);
    return 0;
  }
};

// The counterpart for GetRun. The tag has to be TextRun here, or a run would be handed over
// labelled as a text.
struct DeliverRun {
  int operator()(CTextRun* run) const {
    HandOverNew(FactoryClass::TextRun, run);
    return 0;
  }
};

// The length is tested before the pointer arithmetic, since a negative one would put the end of
// the range before its start. With length 4 the copy takes bytes[0] to bytes[3] and no longer
// depends on the caller's buffer.
std::vector<unsigned char> BytesOf(const unsigned char* bytes, int length) {
  if (bytes == nullptr || length <= 0) return {};
  return std::vector<unsigned char>(bytes, bytes + length);
}

// Both AddGlyphs exports: the byte lists are copied first, then the other
// arguments checked in their order.
void AddGlyphs(CText* self, unsigned char* glyphs, int glyphLength, unsigned char* unicode, int unicodeLength,
               CFont* font, CGraphicState* state, CTextState* textState, CMatrix* matrix, int flags, int position) {
  // Lengths count bytes, not glyphs: glyphs 0x0041 and 0x0102 arrive as 00 41 01 02 with
  // glyphLength 4. Both copies are locals that outlive the frame call, so its lambda can hold them
  // by reference.
  const std::vector<unsigned char> glyphBytes = BytesOf(glyphs, glyphLength);
  const std::vector<unsigned char> unicodeBytes = BytesOf(unicode, unicodeLength);
  // The font is checked as Ref and the two states and the matrix as ConstRef, in step with the
  // member, which takes only the font by non-const reference.
  frame::Standard({Self(self, kText), Ref(font, "CFont"), ConstRef(state, "CGraphicState"),
                   ConstRef(textState, "CTextState"), ConstRef(matrix, kMatrix)},
                  [&] { self->AddGlyphs(glyphBytes, unicodeBytes, *font, *state, *textState, *matrix, flags, position); });
}

}  // namespace

// ---- Text ----

KESTREL_EXPORT int CSharp_new_Text() {
  // Until delivery takes the new text the unique_ptr owns it, so an exception in between still
  // frees it.
  return frame::Standard({}, [] { return std::make_unique<CText>(); }, frame::DeliverNew{FactoryClass::Text});
}

// Both deletes run under Plain, where the other exports use Standard. Nothing here clears the
// caller's pointer, so it must not be used or deleted again afterwards.
KESTREL_EXPORT void CSharp_delete_Text(CText* self) {
  frame::Plain({Self(self, kText)}, [&] { delete self; });
}

KESTREL_UPCAST(Text, CText, CElement)

KESTREL_EXPORT void CSharp_Text_AddRun__SWIG_0(CText* self, CTextRun* run) {
  // The member takes the run by value, so it works on a copy of the wrapper, and the caller's run
  // object still needs its own delete.
  frame::Standard({Self(self, kText), Value(run, kTextRun)}, [&] { self->AddRun(*run); });
}

KESTREL_EXPORT void CSharp_Text_AddRun__SWIG_1(CText* self, CTextRun* run, int index) {
  frame::Standard({Self(self, kText), Value(run, kTextRun)}, [&] { self->AddRun(*run, index); });
}

// The matrix is also taken by value: the member cannot alter the caller's object.
KESTREL_EXPORT void CSharp_Text_ChangeMatrixForTextRun(CText* self, CMatrix* matrix, int index) {
  frame::Standard({Self(self, kText), Value(matrix, kMatrix)}, [&] { self->ChangeMatrixForTextRun(*matrix, index); });
}

KESTREL_EXPORT void CSharp_Text_ChangeTextMatrixForTextRun(CText* self, CMatrix* matrix, int index) {
  frame::Standard({Self(self, kText), Value(matrix, kMatrix)},
                  [&] { self->ChangeTextMatrixForTextRun(*matrix, index); });
}

// The 0 equals the default of the member's flags parameter, so this export and the next one agree
// when flags is 0.
KESTREL_EXPORT int CSharp_Text_Clone__SWIG_0(CText* self) {
  return frame::Standard({Self(self, kText)}, [&] { return self->Clone(0); }, DeliverText{});
}

KESTREL_EXPORT int CSharp_Text_Clone__SWIG_1(CText* self, int flags) {
  return frame::Standard({Self(self, kText)}, [&] { return self->Clone(flags); }, DeliverText{});
}

KESTREL_EXPORT int CSharp_Text_ColorConvert(CText* self, CDocument* document, int profile, int intent,
                                           unsigned int flag) {
  // The flag arrives as a 32-bit word and any nonzero value counts as true, so 2 acts like 1.
  // ColorConvert returns a bare pointer that the caller owns, hence the immediate unique_ptr; it
  // may be null, so the delivery step can receive an empty one.
  return frame::Standard({Self(self, kText), Ref(document, "CDocument")},
                         [&] { return std::unique_ptr<CText>(self->ColorConvert(*document, profile, intent, flag != 0)); },
                         frame::DeliverNew{FactoryClass::Text});
}

// Works through the element's disposable and does not delete self, which still needs its own
// delete call.
KESTREL_EXPORT void CSharp_Text_DisposeChildren(CText* self) {
  frame::Standard({Self(self, kText)}, [&] { self->GetDisposable().Get()->DisposeChildren(); });
}

KESTREL_EXPORT int CSharp_Text_FindTextRunIndexForCharacter(CText* self, int index) {
  return frame::Standard({Self(self, kText)}, [&] { return self->FindTextRunIndexForCharacter(index); });
}

// The point comes back by value, so it goes through Deliver; DeliverNew is for results held in a
// unique_ptr. The rectangle and matrix getters below follow the same rule.
KESTREL_EXPORT int CSharp_Text_GetAdvanceForCharacter(CText* self, int index) {
  return frame::Standard({ConstSelf(self, kText)}, [&] { return self->GetAdvanceForCharacter(index); },
                         frame::Deliver{FactoryClass::Point});
}

KESTREL_EXPORT int CSharp_Text_GetAdvanceForTextRun(CText* self, int index) {
  return frame::Standard({ConstSelf(self, kText)}, [&] { return self->GetAdvanceForTextRun(index); },
                         frame::Deliver{FactoryClass::Point});
}

KESTREL_EXPORT int CSharp_Text_GetBoundingBoxForCharacter(CText* self, int index) {
  return frame::Standard({ConstSelf(self, kText)}, [&] { return self->GetBoundingBoxForCharacter(index); },
                         frame::Deliver{FactoryClass::Rect});
}

// The run object is new on each call: asking twice for index 0 gives .NET two objects, each to be
// deleted separately.
KESTREL_EXPORT int CSharp_Text_GetRun(CText* self, int index) {
  return frame::Standard({Self(self, kText)}, [&] { return self->GetRun(index); }, DeliverRun{});
}

KESTREL_EXPORT int CSharp_Text_GetTextMatrixForCharacter(CText* self, int index) {
  return frame::Standard({ConstSelf(self, kText)}, [&] { return self->GetTextMatrixForCharacter(index); },
                         frame::Deliver{FactoryClass::Matrix});
}

KESTREL_EXPORT int CSharp_Text_GetTextMatrixForTextRun(CText* self, int index) {
  return frame::Standard({ConstSelf(self, kText)}, [&] { return self->GetTextMatrixForTextRun(index); },
                         frame::Deliver{FactoryClass::Matrix});
}

KESTREL_EXPORT int CSharp_Text_NumberOfCharacters_get(CText* self) {
  return frame::Standard({Self(self, kText)}, [&] { return self->GetNumberOfCharacters(); });
}

KESTREL_EXPORT int CSharp_Text_NumberOfRuns_get(CText* self) {
  return frame::Standard({Self(self, kText)}, [&] { return self->GetNumberOfRuns(); });
}

// ToInt32Bool turns the C++ bool into the full 32-bit value the signature promises; the other
// three intersection tests do likewise.
KESTREL_EXPORT unsigned int CSharp_Text_PointIntersectsCharacter(CText* self, CPoint* point, int index) {
  return frame::Standard({Self(self, kText), Value(point, kPoint)},
                         [&] { return self->PointIntersectsCharacter(*point, index); }, frame::ToInt32Bool{});
}

KESTREL_EXPORT unsigned int CSharp_Text_PointIntersectsTextRun(CText* self, CPoint* point, int index) {
  return frame::Standard({Self(self, kText), Value(point, kPoint)},
                         [&] { return self->PointIntersectsTextRun(*point, index); }, frame::ToInt32Bool{});
}

KESTREL_EXPORT unsigned int CSharp_Text_RectIntersectsCharacter(CText* self, CRect* rect, int index) {
  return frame::Standard({Self(self, kText), Value(rect, kRect)},
                         [&] { return self->RectIntersectsCharacter(*rect, index); }, frame::ToInt32Bool{});
}

KESTREL_EXPORT unsigned int CSharp_Text_RectIntersectsTextRun(CText* self, CRect* rect, int index) {
  return frame::Standard({Self(self, kText), Value(rect, kRect)},
                         [&] { return self->RectIntersectsTextRun(*rect, index); }, frame::ToInt32Bool{});
}

// Index and count go to the member as they came, so whatever range rules apply are the member's
// own.
KESTREL_EXPORT void CSharp_Text_RemoveRuns(CText* self, int index, int count) {
  frame::Standard({Self(self, kText)}, [&] { self->RemoveRuns(index, count); });
}

KESTREL_EXPORT void CSharp_Text_SplitTextRunAtCharacter(CText* self, int index) {
  frame::Standard({Self(self, kText)}, [&] { self->SplitTextRunAtCharacter(index); });
}

// The position of 0 matches the member's default, so this form equals the next one called with
// position 0.
KESTREL_EXPORT void CSharp_Text_AddGlyphs__SWIG_0(CText* self, unsigned char* glyphs, int glyphLength,
                                                  unsigned char* unicode, int unicodeLength, CFont* font,
                                                  CGraphicState* state, CTextState* textState, CMatrix* matrix,
                                                  int flags) {
  AddGlyphs(self, glyphs, glyphLength, unicode, unicodeLength, font, state, textState, matrix, flags, 0);
}

KESTREL_EXPORT void CSharp_Text_AddGlyphs__SWIG_1(CText* self, unsigned char* glyphs, int glyphLength,
                                                  unsigned char* unicode, int unicodeLength, CFont* font,
                                                  CGraphicState* state, CTextState* textState, CMatrix* matrix,
                                                  int flags, int position) {
  AddGlyphs(self, glyphs, glyphLength, unicode, unicodeLength, font, state, textState, matrix, flags, position);
}

// ---- TextRun ----

KESTREL_EXPORT int CSharp_new_TextRun(win::BSTR text, CFont* font, CGraphicState* state, CTextState* textState,
                                      CMatrix* matrix) {
  // The string is converted inside the lambda, so its check comes first and the conversion runs
  // within the frame. The matrix is listed as Value because the constructor takes it by value.
  return frame::Standard({frame::String(text), Ref(font, "CFont"), Ref(state, "CGraphicState"),
                          Ref(textState, "CTextState"), Value(matrix, kMatrix)},
                         [&] { return std::make_unique<CTextRun>(BstrToWString(text), *font, *state, *textState, *matrix); },
                         frame::DeliverNew{FactoryClass::TextRun});
}

KESTREL_EXPORT void CSharp_delete_TextRun(CTextRun* self) {
  frame::Plain({Self(self, kTextRun)}, [&] { delete self; });
}

KESTREL_UPCAST(TextRun, CTextRun, CElement)

KESTREL_EXPORT double CSharp_TextRun_Advance_get(CTextRun* self) {
  return frame::Standard({Self(self, kTextRun)}, [&] { return self->GetAdvance(); });
}

KESTREL_EXPORT void CSharp_TextRun_DisposeChildren(CTextRun* self) {
  frame::Standard({Self(self, kTextRun)}, [&] { self->GetDisposable().Get()->DisposeChildren(); });
}

KESTREL_EXPORT int CSharp_TextRun_Font_get(CTextRun* self) {
  return frame::Standard({Self(self, kTextRun)}, [&] { return self->GetFont(); }, frame::Deliver{FactoryClass::Font});
}

// SetFont receives its own CFont copy, so the caller keeps ownership of the object it passed.
KESTREL_EXPORT void CSharp_TextRun_Font_set(CTextRun* self, CFont* font) {
  frame::Standard({Self(self, kTextRun), Value(font, "CFont")}, [&] { self->SetFont(*font); });
}

KESTREL_EXPORT int CSharp_TextRun_GraphicState_get(CTextRun* self) {
  // GetGraphicState returns a bare pointer; the unique_ptr takes charge of it before delivery.
  return frame::Standard({Self(self, kTextRun)}, [&] { return std::unique_ptr<CGraphicState>(self->GetGraphicState()); },
                         frame::DeliverNew{FactoryClass::GraphicState});
}

// The state passes on unchecked: the member refuses null with its own message.
KESTREL_EXPORT void CSharp_TextRun_GraphicState_set(CTextRun* self, CGraphicState* state) {
  frame::Standard({Self(self, kTextRun)}, [&] { self->SetGraphicState(state); });
}

// Has no delivery functor: the vector's pointer is itself the return value and the receiver must
// free it. KestrelByteVector therefore has to remain a type to which the pointer from GetRawText
// converts.
KESTREL_EXPORT KestrelByteVector* CSharp_TextRun_RawText_get(CTextRun* self) {
  return frame::Standard({Self(self, kTextRun)}, [&] { return self->GetRawText(); });
}

// CTextRun has no setter for the text state, so changes made to the delivered copy stay in that
// copy.
KESTREL_EXPORT int CSharp_TextRun_TextState_get(CTextRun* self) {
  return frame::Standard({Self(self, kTextRun)}, [&] { return self->GetTextState(); },
                         frame::Deliver{FactoryClass::TextState});
}

KESTREL_EXPORT win::BSTR CSharp_TextRun_Text_get(CTextRun* self) {
  return frame::Standard({Self(self, kTextRun)}, [&] { return self->GetText(); }, frame::ToBstr{});
}

// As in the constructor export, the BSTR is converted only in the lambda, after both checks.
KESTREL_EXPORT void CSharp_TextRun_Text_set(CTextRun* self, win::BSTR text) {
  frame::Standard({Self(self, kTextRun), frame::String(text)}, [&] { self->SetText(BstrToWString(text)); });
}
