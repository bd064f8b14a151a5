/*
 * Gives .NET a flat set of functions over CRedaction: building a mark on a page, deleting it, and
 * reading and writing its settings. The constructor overloads all lead to NewRedaction, which is
 * told how many arguments were really passed and fills in the rest. The exports written out here
 * hand frame::Standard a list of argument checks, a lambda that does the work and, where the
 * result must be converted or handed over, a deliverer. The lambdas dereference their pointers
 * without a null test of their own, so a pointer used in a body has to appear in the check list.
 * Macros produce the property pairs that share a shape; Quads and the fill color are written by
 * hand.
 */
#include "model/annotations/RedactionExports.h"

#include <memory>

#include "model/annotations/AnnotationExports.h"
#include "model/color/Color.h"
#include "model/documents/Page.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::ConstRef;
using frame::Ref;
using frame::Self;
using frame::Value;

namespace {

// Type names handed to the checks along with the pointer they describe. They are plain text, so
// the compiler will not notice if one stops matching the type of the parameter it is used with.
constexpr char kRedaction[] = "CRedaction";
constexpr char kPage[] = "CPage";
// Used where the constructor takes the quads by const reference. The Quads setter uses kQuadsValue
// instead, which holds the same text but goes with the Value check.
constexpr char kQuads[] = "std::vector<CQuad >";
constexpr char kColor[] = "CColor";
// Same text as kColor, kept apart by the kind of check: kColor goes with ConstRef in the
// constructor, this one with Value in the color setters.
constexpr char kColorValue[] = "CColor";
constexpr char kQuadsValue[] = "std::vector<CQuad >";

// Stands in for an argument an overload does not take, so that only the
// arguments given are checked.
constexpr char kAbsent = 0;

// The page constructor for every overload: `given` arguments were passed,
// in the constructor's order; the others take its defaults.
int NewRedaction(int given, KESTREL_REDACTION_ARGS_15) {
  // Positions count from 0, so an argument was passed when `given` is greater than its position.
  // With given = 8, fillColor at position 7 is checked as it came, while overlayText at position 9
  // is replaced by the address of kAbsent, which is never null. Only the checks see that address;
  // the body below reads the original parameters.
  auto present = [&](const void* argument, int position) { return given > position ? argument : &kAbsent; };
  // The page and the quads skip `present` because even the shortest overload passes both. Flags
  // and numbers are not listed, as they hold no pointer to check.
  return frame::Standard(
      {Ref(page, kPage), ConstRef(quads, kQuads), ConstRef(present(internalColor, 2), kColor),
       ConstRef(present(borderColor, 5), kColor), ConstRef(present(fillColor, 7), kColor),
       frame::String(present(overlayText, 9)), ConstRef(present(textColor, 10), kColor),
       frame::String(present(fontFace, 11))},
      [&] {
        // Both live until this body returns, so the references that `color` returns to them stay
        // valid for the whole constructor call.
        const CColor black(0.0), white(1.0);
        // Dereferences the argument only when it was passed. A shorter overload sends nullptr in
        // that place, and the conditional leaves it untouched.
        auto color = [&](CColor* argument, int position, const CColor& otherwise) -> const CColor& {
          return given > position ? *argument : otherwise;
        };
        // Any nonzero value counts as true. A flag that was not passed ignores its placeholder:
        // drawBorder arrives as 0 from the four-argument overload, yet 4 > 4 is false, so the
        // result is the default, true.
        auto flag = [&](unsigned int argument, int position, bool otherwise) {
          return given > position ? argument != 0 : otherwise;
        };
        // The default depends on the count and not on the value, so an explicit 0 for fontSize is
        // kept when 13 or more arguments are given, and only a missing one becomes 12.0.
        auto number = [&](double argument, int position, double otherwise) {
          return given > position ? argument : otherwise;
        };
        // Converts the BSTR to a string of its own, so the constructor receives a temporary that
        // does not depend on the caller's buffer. The placeholder nullptr of a shorter overload
        // never reaches BstrToWString.
        auto text = [&](win::BSTR argument, int position, const char16_t* otherwise) {
          return given > position ? BstrToWString(argument) : std::u16string(otherwise);
        };
        // Each number here is the argument's position in KESTREL_REDACTION_ARGS_15 and must agree
        // with the one used in the checks above. Adding an argument in the middle shifts all later
        // positions as well as the counts the overloads pass. The unique_ptr owns the new mark
        // until DeliverNewAnnotation takes it.
        return std::make_unique<CRedaction>(
            *page, *quads, color(internalColor, 2, black), flag(fillRedacted, 3, true), flag(drawBorder, 4, true),
            color(borderColor, 5, black), flag(fillNormal, 6, false), color(fillColor, 7, white),
            number(fillOpacity, 8, 0.0), text(overlayText, 9, u""), color(textColor, 10, white),
            text(fontFace, 11, u"Helvetica"), number(fontSize, 12, 12.0), flag(repeat, 13, false),
            flag(scaleToFit, 14, false));
      },
      DeliverNewAnnotation{});
}

// Turns the color a getter body returns into a copy for .NET. The color travels through
// HandOverCopy, so the int result of a color getter is just 0 and carries nothing of the color.
struct DeliverColor {
  int operator()(const CColor& color) const {
    HandOverCopy(FactoryClass::Color, color);
    return 0;
  }
};

}  // namespace

// The number in an overload's name is how many trailing arguments it lacks, so the count it passes
// is 15 minus that number: 15 here, 2 for SWIG_13.
KESTREL_EXPORT int CSharp_new_Redaction__SWIG_0(KESTREL_REDACTION_ARGS_15) {
  return NewRedaction(15, page, quads, internalColor, fillRedacted, drawBorder, borderColor, fillNormal, fillColor,
                      fillOpacity, overlayText, textColor, fontFace, fontSize, repeat, scaleToFit);
}
// The last 0 only fills the parameter list. With a count of 14, position 14 is not read.
KESTREL_EXPORT int CSharp_new_Redaction__SWIG_1(CPage* page, QuadVectorNative* quads, CColor* internalColor,
                                                unsigned int fillRedacted, unsigned int drawBorder,
                                                CColor* borderColor, unsigned int fillNormal, CColor* fillColor,
                                                double fillOpacity, win::BSTR overlayText, CColor* textColor,
                                                win::BSTR fontFace, double fontSize, unsigned int repeat) {
  return NewRedaction(14, page, quads, internalColor, fillRedacted, drawBorder, borderColor, fillNormal, fillColor,
                      fillOpacity, overlayText, textColor, fontFace, fontSize, repeat, 0);
}
// The count 13 ends at fontSize, position 12; repeat and scaleToFit both become false by default,
// not because of the zeros.
KESTREL_EXPORT int CSharp_new_Redaction__SWIG_2(CPage* page, QuadVectorNative* quads, CColor* internalColor,
                                                unsigned int fillRedacted, unsigned int drawBorder,
                                                CColor* borderColor, unsigned int fillNormal, CColor* fillColor,
                                                double fillOpacity, win::BSTR overlayText, CColor* textColor,
                                                win::BSTR fontFace, double fontSize) {
  return NewRedaction(13, page, quads, internalColor, fillRedacted, drawBorder, borderColor, fillNormal, fillColor,
                      fillOpacity, overlayText, textColor, fontFace, fontSize, 0, 0);
}
// The 0 in the place of fontSize is not a size: 12 > 12 is false, so the mark gets 12.0.
KESTREL_EXPORT int CSharp_new_Redaction__SWIG_3(CPage* page, QuadVectorNative* quads, CColor* internalColor,
                                                unsigned int fillRedacted, unsigned int drawBorder,
                                                CColor* borderColor, unsigned int fillNormal, CColor* fillColor,
                                                double fillOpacity, win::BSTR overlayText, CColor* textColor,
                                                win::BSTR fontFace) {
  return NewRedaction(12, page, quads, internalColor, fillRedacted, drawBorder, borderColor, fillNormal, fillColor,
                      fillOpacity, overlayText, textColor, fontFace, 0, 0, 0);
}
// The nullptr for fontFace is not refused, since at count 11 its check looks at kAbsent instead
// and the text becomes Helvetica.
KESTREL_EXPORT int CSharp_new_Redaction__SWIG_4(CPage* page, QuadVectorNative* quads, CColor* internalColor,
                                                unsigned int fillRedacted, unsigned int drawBorder,
                                                CColor* borderColor, unsigned int fillNormal, CColor* fillColor,
                                                double fillOpacity, win::BSTR overlayText, CColor* textColor) {
  return NewRedaction(11, page, quads, internalColor, fillRedacted, drawBorder, borderColor, fillNormal, fillColor,
                      fillOpacity, overlayText, textColor, nullptr, 0, 0, 0);
}
// From here down textColor is a placeholder too, and the constructor receives the local white in
// its place.
KESTREL_EXPORT int CSharp_new_Redaction__SWIG_5(CPage* page, QuadVectorNative* quads, CColor* internalColor,
                                                unsigned int fillRedacted, unsigned int drawBorder,
                                                CColor* borderColor, unsigned int fillNormal, CColor* fillColor,
                                                double fillOpacity, win::BSTR overlayText) {
  return NewRedaction(10, page, quads, internalColor, fillRedacted, drawBorder, borderColor, fillNormal, fillColor,
                      fillOpacity, overlayText, nullptr, nullptr, 0, 0, 0);
}
// A count of 9 makes fillOpacity, at position 8, the last argument read.
KESTREL_EXPORT int CSharp_new_Redaction__SWIG_6(CPage* page, QuadVectorNative* quads, CColor* internalColor,
                                                unsigned int fillRedacted, unsigned int drawBorder,
                                                CColor* borderColor, unsigned int fillNormal, CColor* fillColor,
                                                double fillOpacity) {
  return NewRedaction(9, page, quads, internalColor, fillRedacted, drawBorder, borderColor, fillNormal, fillColor,
                      fillOpacity, nullptr, nullptr, nullptr, 0, 0, 0);
}
// Passes a fill color without an opacity, so the opacity is the default 0.0; the 0 written here
// happens to equal it but is not what is used.
KESTREL_EXPORT int CSharp_new_Redaction__SWIG_7(CPage* page, QuadVectorNative* quads, CColor* internalColor,
                                                unsigned int fillRedacted, unsigned int drawBorder,
                                                CColor* borderColor, unsigned int fillNormal, CColor* fillColor) {
  return NewRedaction(8, page, quads, internalColor, fillRedacted, drawBorder, borderColor, fillNormal, fillColor,
                      0, nullptr, nullptr, nullptr, 0, 0, 0);
}
// The caller's fillNormal at position 6 is still honored, combined with the default white fill
// color and opacity 0.0.
KESTREL_EXPORT int CSharp_new_Redaction__SWIG_8(CPage* page, QuadVectorNative* quads, CColor* internalColor,
                                                unsigned int fillRedacted, unsigned int drawBorder,
                                                CColor* borderColor, unsigned int fillNormal) {
  return NewRedaction(7, page, quads, internalColor, fillRedacted, drawBorder, borderColor, fillNormal, nullptr, 0,
                      nullptr, nullptr, nullptr, 0, 0, 0);
}
// With a count of 6, borderColor at position 5 is the last argument checked and dereferenced.
KESTREL_EXPORT int CSharp_new_Redaction__SWIG_9(CPage* page, QuadVectorNative* quads, CColor* internalColor,
                                                unsigned int fillRedacted, unsigned int drawBorder,
                                                CColor* borderColor) {
  return NewRedaction(6, page, quads, internalColor, fillRedacted, drawBorder, borderColor, 0, nullptr, 0, nullptr,
                      nullptr, nullptr, 0, 0, 0);
}
// The first nullptr stands for borderColor, which becomes black; whether the border is drawn is
// still the caller's choice.
KESTREL_EXPORT int CSharp_new_Redaction__SWIG_10(CPage* page, QuadVectorNative* quads, CColor* internalColor,
                                                 unsigned int fillRedacted, unsigned int drawBorder) {
  return NewRedaction(5, page, quads, internalColor, fillRedacted, drawBorder, nullptr, 0, nullptr, 0, nullptr,
                      nullptr, nullptr, 0, 0, 0);
}
// The 0 after fillRedacted does not switch the border off. Position 4 is outside the count, so
// drawBorder takes its default, true.
KESTREL_EXPORT int CSharp_new_Redaction__SWIG_11(CPage* page, QuadVectorNative* quads, CColor* internalColor,
                                                 unsigned int fillRedacted) {
  return NewRedaction(4, page, quads, internalColor, fillRedacted, 0, nullptr, 0, nullptr, 0, nullptr, nullptr,
                      nullptr, 0, 0, 0);
}
// Both flag zeros are placeholders for defaults that are true, so raising the count without
// supplying real values would turn the redacted fill and the border off.
KESTREL_EXPORT int CSharp_new_Redaction__SWIG_12(CPage* page, QuadVectorNative* quads, CColor* internalColor) {
  return NewRedaction(3, page, quads, internalColor, 0, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, 0, 0, 0);
}
// The shortest form. All that follows the quads is a placeholder, and the count of 2 must stay at
// least that high because page and quads are always dereferenced.
KESTREL_EXPORT int CSharp_new_Redaction__SWIG_13(CPage* page, QuadVectorNative* quads) {
  return NewRedaction(2, page, quads, nullptr, 0, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, 0, 0, 0);
}

// Ends the life of a mark that .NET owns. The pointer, and any base pointer obtained from it, must
// not be used afterwards.
KESTREL_EXPORT void CSharp_delete_Redaction(CRedaction* self) {
  frame::Standard({Self(self, kRedaction)}, [&] { delete self; });
}

KESTREL_UPCAST(Redaction, CRedaction, CAnnotation)

KESTREL_EXPORT void CSharp_Redaction_DisposeChildren(CRedaction* self) {
  frame::Standard({Self(self, kRedaction)}, [&] { self->GetDisposable().Get()->DisposeChildren(); });
}

// The vector is allocated with new and returned as a raw pointer, so the receiver has to release
// it. Editing it leaves the mark as it was until it is passed to the Quads setter.
KESTREL_EXPORT QuadVectorNative* CSharp_Redaction_Quads_get(CRedaction* self) {
  return frame::Standard({Self(self, kRedaction)}, [&] { return new QuadVectorNative(self->GetQuads()); });
}

// Value checks the vector before the body dereferences it; the whole list is passed to SetQuads in
// one call, with no way here to change a single quad.
KESTREL_EXPORT void CSharp_Redaction_Quads_set(CRedaction* self, QuadVectorNative* quads) {
  frame::Standard({Self(self, kRedaction), Value(quads, kQuadsValue)}, [&] { self->SetQuads(*quads); });
}

// The color, flag, text and number properties: a getter of the field and
// a setter that writes it.
#define KESTREL_REDACTION_COLOR(Name)                                                                        \
  KESTREL_EXPORT int CSharp_Redaction_##Name##_get(CRedaction* self) {                                       \
    return frame::Standard({Self(self, kRedaction)}, [&] { return self->Get##Name(); }, DeliverColor{});     \
  }                                                                                                           \
  KESTREL_EXPORT void CSharp_Redaction_##Name##_set(CRedaction* self, CColor* color) {                       \
    frame::Standard({Self(self, kRedaction), Value(color, kColorValue)}, [&] { self->Set##Name(*color); });   \
  }
// The getter converts the C++ bool through frame::ToInt32Bool to fit the unsigned int return type,
// and the setter reduces its input to a bool, so 1 and 2 both store true.
#define KESTREL_REDACTION_FLAG(Name)                                                                          \
  KESTREL_EXPORT unsigned int CSharp_Redaction_##Name##_get(CRedaction* self) {                              \
    return frame::Standard({Self(self, kRedaction)}, [&] { return self->Get##Name(); }, frame::ToInt32Bool{});     \
  }                                                                                                           \
  KESTREL_EXPORT void CSharp_Redaction_##Name##_set(CRedaction* self, unsigned int value) {                  \
    frame::Standard({Self(self, kRedaction)}, [&] { self->Set##Name(value != 0); });                          \
  }
// The setter's check on the text stands before the conversion because the body passes it straight
// to BstrToWString. The getter's string becomes a BSTR in frame::ToBstr.
#define KESTREL_REDACTION_TEXT(Name)                                                                          \
  KESTREL_EXPORT win::BSTR CSharp_Redaction_##Name##_get(CRedaction* self) {                                 \
    return frame::Standard({Self(self, kRedaction)}, [&] { return self->Get##Name(); }, frame::ToBstr{});     \
  }                                                                                                           \
  KESTREL_EXPORT void CSharp_Redaction_##Name##_set(CRedaction* self, win::BSTR text) {                      \
    frame::Standard({Self(self, kRedaction), frame::String(text)}, [&] { self->Set##Name(BstrToWString(text)); }); \
  }
// Type is used for both the getter's result and the setter's parameter and must match the header's
// declarations. The value goes through unchanged, with no range check at this level.
#define KESTREL_REDACTION_NUMBER(Type, Name)                                                                  \
  KESTREL_EXPORT Type CSharp_Redaction_##Name##_get(CRedaction* self) {                                      \
    return frame::Standard({Self(self, kRedaction)}, [&] { return self->Get##Name(); });                      \
  }                                                                                                           \
  KESTREL_EXPORT void CSharp_Redaction_##Name##_set(CRedaction* self, Type value) {                          \
    frame::Standard({Self(self, kRedaction)}, [&] { self->Set##Name(value); });                               \
  }

// FillColor has no line in this list because its setter also takes an opacity, which the color
// macro cannot express.
KESTREL_REDACTION_COLOR(InternalColor)
KESTREL_REDACTION_COLOR(BorderColor)
KESTREL_REDACTION_COLOR(TextColor)
KESTREL_REDACTION_FLAG(FillRedacted)
KESTREL_REDACTION_FLAG(DrawBorder)
KESTREL_REDACTION_FLAG(FillNormal)
KESTREL_REDACTION_FLAG(Repeat)
KESTREL_REDACTION_FLAG(ScaleToFit)
KESTREL_REDACTION_TEXT(OverlayText)
KESTREL_REDACTION_TEXT(FontFace)
KESTREL_REDACTION_TEXT(Title)
KESTREL_REDACTION_TEXT(Note)
KESTREL_REDACTION_NUMBER(double, FontSize)
KESTREL_REDACTION_NUMBER(int, Align)
KESTREL_REDACTION_NUMBER(int, PageNo)

KESTREL_EXPORT int CSharp_Redaction_FillColor_get(CRedaction* self) {
  // The lambda's deduced return type is a plain CColor even if the accessor returns a reference,
  // so DeliverColor works from a separate object.
  return frame::Standard({Self(self, kRedaction)}, [&] { return self->GetFillColor(); }, DeliverColor{});
}

// Read only on its own: the opacity is written together with the color in SetFillColor.
KESTREL_EXPORT double CSharp_Redaction_FillOpacity_get(CRedaction* self) {
  return frame::Standard({Self(self, kRedaction)}, [&] { return self->GetFillOpacity(); });
}

// Writes both values in one call. To change the opacity alone, a caller has to read the current
// color and pass it back with the new number.
KESTREL_EXPORT void CSharp_Redaction_SetFillColor(CRedaction* self, CColor* color, double opacity) {
  frame::Standard({Self(self, kRedaction), Value(color, kColorValue)}, [&] { self->SetFillColor(*color, opacity); });
}
