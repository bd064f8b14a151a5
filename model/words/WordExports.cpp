/*
 * Flattens the word-finding classes into functions that .NET can call. Most bodies hand a frame
 * function the pointers to check, a lambda with the real work and, where needed, a converter for
 * the result. New single objects travel in a unique_ptr through DeliverNew, strings through
 * ToBstr, and vectors go back as plain pointers. A caller makes a finder from a document, then
 * either takes a page's words as a vector or enumerates them through a word procedure, whose
 * delegate has to be connected before the walk for .NET code to be reached.
 */
#include "model/words/WordExports.h"

#include <cstring>
#include <memory>

#include "model/color/Color.h"
#include "model/documents/Document.h"
#include "model/interop/Export.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::Self;

// Defines the exports of StyleTransitionVector and WordVector. The header expands the same list
// for the declarations, so a new row there extends both sides.
KESTREL_WORD_VECTORS(KESTREL_VECTOR_EXPORTS)

namespace {

// The type name given along with a pointer. It cannot be derived from the C++ type: the record is
// WordFinderConfig in C++ but goes by another name here.
constexpr char kConfig[] = "_t_PDWordFinderConfig";
constexpr char kStyle[] = "CStyle";
constexpr char kTransition[] = "CStyleTransition";
constexpr char kFinder[] = "CWordFinder";
constexpr char kProc[] = "CWordProc";
constexpr char kWord[] = "CWord";

}  // namespace

// ---- WordFinderConfig: plain field accesses, no engine frame ----

KESTREL_EXPORT int CSharp_new_WordFinderConfig() {
  // No self exists yet, so the list of pointers to check is empty. The unique_ptr frees the record
  // if an exception comes before delivery has taken it over.
  return frame::Plain({}, [] { return std::make_unique<WordFinderConfig>(); },
                      frame::DeliverNew{FactoryClass::WordFinderConfig});
}

KESTREL_EXPORT void CSharp_delete_WordFinderConfig(WordFinderConfig* self) {
  // A finder built from this record holds its own copy, so the record may be deleted while that
  // finder is still in use.
  frame::Plain({Self(self, kConfig)}, [&] { delete self; });
}

KESTREL_EXPORT void CSharp_WordFinderConfig_DisposeChildren(WordFinderConfig* self) {
  frame::FramedNoHandlers({Self(self, kConfig)}, [] {});
}

// The setter folds any nonzero value to 1, so setting 4 stores 1; the getter compares with zero,
// so the caller sees a plain yes or no.
#define KESTREL_WORD_FINDER_FLAG_EXPORTS(Name, field)                                                      \
  KESTREL_EXPORT unsigned int CSharp_WordFinderConfig_##Name##_get(WordFinderConfig* self) {               \
    return frame::Plain({Self(self, kConfig)}, [&] { return self->field != 0; }, frame::ToInt32Bool{});    \
  }                                                                                                        \
  KESTREL_EXPORT void CSharp_WordFinderConfig_##Name##_set(WordFinderConfig* self, unsigned int value) {   \
    frame::Plain({Self(self, kConfig)}, [&] { self->field = value != 0 ? 1 : 0; });                        \
  }
// The list has 18 flags, so this makes 36 functions, in step with the header's declarations.
KESTREL_WORD_FINDER_FLAGS(KESTREL_WORD_FINDER_FLAG_EXPORTS)
#undef KESTREL_WORD_FINDER_FLAG_EXPORTS

// ---- Style and StyleTransition ----

KESTREL_EXPORT int CSharp_Style_Color_get(CStyle* self) {
  // GetColor returns by value; the heap copy gives .NET an object that does not depend on the
  // style's lifetime.
  return frame::Standard({Self(self, kStyle)}, [&] { return std::make_unique<CColor>(self->GetColor()); },
                         frame::DeliverNew{FactoryClass::Color});
}

KESTREL_EXPORT win::BSTR CSharp_Style_FontName_get(CStyle* self) {
  return frame::Standard({Self(self, kStyle)}, [&] { return self->GetFontName(); }, frame::ToBstr{});
}

KESTREL_EXPORT double CSharp_Style_FontSize_get(CStyle* self) {
  return frame::Standard({Self(self, kStyle)}, [&] { return self->GetFontSize(); });
}

KESTREL_EXPORT win::BSTR CSharp_Style_ToString(CStyle* self) {
  return frame::Standard({Self(self, kStyle)}, [&] { return self->ToString(); }, frame::ToBstr{});
}

KESTREL_EXPORT void CSharp_Style_DisposeChildren(CStyle* self) {
  frame::Standard({Self(self, kStyle)}, [&] { self->GetDisposable().Get()->DisposeChildren(); });
}

KESTREL_EXPORT void CSharp_delete_Style(CStyle* self) {
  frame::Plain({Self(self, kStyle)}, [&] { delete self; });
}

KESTREL_EXPORT int CSharp_StyleTransition_CharIndex_get(CStyleTransition* self) {
  // The index was stored when the transition was made, so reading it needs no engine call.
  return frame::Plain({Self(self, kTransition)}, [&] { return self->GetCharIndex(); });
}

KESTREL_EXPORT int CSharp_StyleTransition_Style_get(CStyleTransition* self) {
  // The style is the transition's base part, not a copy. It travels through HandOverPart and not
  // through the return value, and it must not be deleted on its own.
  return frame::Plain({Self(self, kTransition)}, [&] {
    HandOverPart<CStyle>(FactoryClass::Style, self);
    return 0;
  });
}

KESTREL_EXPORT win::BSTR CSharp_StyleTransition_ToString(CStyleTransition* self) {
  return frame::Standard({Self(self, kTransition)}, [&] { return self->ToString(); }, frame::ToBstr{});
}

KESTREL_EXPORT void CSharp_StyleTransition_DisposeChildren(CStyleTransition* self) {
  frame::FramedNoHandlers({Self(self, kTransition)}, [] {});
}

KESTREL_EXPORT void CSharp_delete_StyleTransition(CStyleTransition* self) {
  frame::Plain({Self(self, kTransition)}, [&] { delete self; });
}

// ---- WordFinder ----

KESTREL_EXPORT int CSharp_new_WordFinder(CDocument* document, int version, WordFinderConfig* config) {
  // The document is dereferenced and so has to be checked first. The configuration is passed on as
  // a pointer because null is a valid choice there.
  return frame::Standard({frame::ConstRef(document, "CDocument")},
                         [&] { return std::make_unique<CWordFinder>(*document, version, config); },
                         frame::DeliverNew{FactoryClass::WordFinder});
}

KESTREL_EXPORT WordVectorNative* CSharp_WordFinder_GetWordList(CWordFinder* self, int page) {
  // The caller owns the returned vector, and deleting the finder object does not delete it.
  return frame::Standard({Self(self, kFinder)}, [&] { return new WordVectorNative(self->GetWordList(page)); });
}

KESTREL_EXPORT unsigned short CSharp_WordFinder_EnumWords(CWordFinder* self, int page, CWordProc* proc) {
  // The walk runs inside this call and uses proc by reference, so proc has to stay alive until the
  // call returns.
  return frame::Standard({Self(self, kFinder), frame::Ref(proc, kProc)}, [&] { return self->EnumWords(page, *proc); });
}

KESTREL_EXPORT void CSharp_WordFinder_DisposeChildren(CWordFinder* self) {
  frame::Standard({Self(self, kFinder)}, [&] { self->GetDisposable().Get()->DisposeChildren(); });
}

KESTREL_EXPORT void CSharp_delete_WordFinder(CWordFinder* self) {
  // Unlike the configuration's delete, this one runs in the standard frame: the end of a finder's
  // implementation fires its disposal.
  frame::Standard({Self(self, kFinder)}, [&] { delete self; });
}

// ---- WordProc ----

KESTREL_EXPORT int CSharp_new_WordProc() {
  // The object is always a director, held as CWordProc because the other exports take that type.
  return frame::Plain({}, [] { return std::unique_ptr<CWordProc>(new SwigDirector_WordProc); },
                      frame::DeliverNew{FactoryClass::WordProc});
}

KESTREL_EXPORT void CSharp_WordProc_director_connect(CWordProc* self, SwigDirector_WordProc::CallDelegate call) {
  frame::Plain({Self(self, kProc)}, [&] {
    // An object that is not a director is left unchanged, without an error. Before a delegate is
    // connected, Call falls back to the base class.
    if (auto* director = dynamic_cast<SwigDirector_WordProc*>(self)) director->Connect(call);
  });
}

KESTREL_EXPORT unsigned short CSharp_WordProc_Call(CWordProc* self, CWordFinder* finder, CWord* word, int page) {
  // Virtual call: on a connected director it goes out to the .NET delegate.
  return frame::Standard({Self(self, kProc), frame::ConstRef(finder, kFinder), frame::ConstRef(word, kWord)},
                         [&] { return self->Call(*finder, *word, page); });
}

KESTREL_EXPORT unsigned short CSharp_WordProc_CallSwigExplicitWordProc(CWordProc* self, CWordFinder* finder, CWord* word,
                                                                       int page) {
  // The qualified name switches off virtual dispatch. A .NET override that calls its base method
  // arrives here; a virtual call would go back through the delegate into the same override and
  // recurse without end.
  return frame::Standard({Self(self, kProc), frame::ConstRef(finder, kFinder), frame::ConstRef(word, kWord)},
                         [&] { return self->CWordProc::Call(*finder, *word, page); });
}

KESTREL_EXPORT void CSharp_WordProc_DisposeChildren(CWordProc* self) {
  frame::FramedNoHandlers({Self(self, kProc)}, [] {});
}

KESTREL_EXPORT void CSharp_delete_WordProc(CWordProc* self) {
  frame::Standard({Self(self, kProc)}, [&] { delete self; });
}

// ---- Word ----

KESTREL_EXPORT win::BSTR CSharp_Word_Text_get(CWord* self) {
  return frame::Standard({Self(self, kWord)}, [&] { return self->GetText(); }, frame::ToBstr{});
}

KESTREL_EXPORT QuadVectorNative* CSharp_Word_Quads_get(CWord* self) {
  return frame::Standard({Self(self, kWord)}, [&] { return new QuadVectorNative(self->GetQuads()); });
}

KESTREL_EXPORT QuadVectorNative* CSharp_Word_CharQuads_get(CWord* self) {
  return frame::Standard({Self(self, kWord)}, [&] { return new QuadVectorNative(self->GetCharQuads()); });
}

KESTREL_EXPORT int CSharp_Word_Attributes_get(CWord* self) {
  return frame::Standard({Self(self, kWord)}, [&] { return self->GetAttributes(); });
}

KESTREL_EXPORT StyleTransitionVectorNative* CSharp_Word_StyleTransitions_get(CWord* self) {
  return frame::Standard({Self(self, kWord)}, [&] { return new StyleTransitionVectorNative(self->GetStyleTransitions()); });
}

KESTREL_EXPORT unsigned int CSharp_Word_IsLastWordInRegion_get(CWord* self) {
  return frame::Standard({Self(self, kWord)}, [&] { return self->GetIsLastWordInRegion(); }, frame::ToInt32Bool{});
}

KESTREL_EXPORT void CSharp_Word_DisposeChildren(CWord* self) {
  frame::Standard({Self(self, kWord)}, [&] { self->GetDisposable().Get()->DisposeChildren(); });
}

KESTREL_EXPORT void CSharp_delete_Word(CWord* self) {
  // This may drop the last share of the engine finder, which then releases the page's word list
  // through engine calls.
  frame::Standard({Self(self, kWord)}, [&] { delete self; });
}
