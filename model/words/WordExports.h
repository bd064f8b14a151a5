// The exports of Style, StyleTransition, WordFinderConfig, WordFinder,
// WordProc and Word, and of WordVector and StyleTransitionVector.
#pragma once

#include <cstdint>
#include <vector>

#include "model/binding/Geometry.h"
#include "model/interop/Vector.h"
#include "model/interop/VectorExports.h"
#include "model/words/Words.h"
#include "win/Types.h"

#define KESTREL_WORD_VECTORS(V)                                                              \
  V(StyleTransitionVector, kestrel::interop::PassRecord<kestrel::CStyleTransition>, "CStyleTransition") \
  V(WordVector, kestrel::interop::PassRecord<kestrel::CWord>, "CWord")

#define KESTREL_WORD_VECTOR_DECLARE(Name, Pass, E) KESTREL_VECTOR_DECLARATIONS(Name, Pass)
KESTREL_WORD_VECTORS(KESTREL_WORD_VECTOR_DECLARE)
#undef KESTREL_WORD_VECTOR_DECLARE

// The flags of the configuration record, in the order of their exports:
// (export name, field).
#define KESTREL_WORD_FINDER_FLAGS(F)                  \
  F(DisableCharReordering, disableCharReordering)     \
  F(DisableTaggedPDF, disableTaggedPDF)               \
  F(IgnoreCharGaps, ignoreCharGaps)                   \
  F(IgnoreLineGaps, ignoreLineGaps)                   \
  F(NoAnnots, noAnnots)                               \
  F(NoEncodingGuess, noEncodingGuess)                 \
  F(NoExtCharOffset, noExtCharOffset)                 \
  F(NoHyphenDetection, noHyphenDetection)             \
  F(NoLigatureExp, noLigatureExp)                     \
  F(NoSkewedQuads, noSkewedQuads)                     \
  F(NoStyleInfo, noStyleInfo)                         \
  F(NoTextRenderMode3, noTextRenderMode3)             \
  F(NoXYSort, noXYSort)                               \
  F(PreciseQuad, preciseQuad)                         \
  F(PreserveRedundantChars, preserveRedundantChars)   \
  F(PreserveSpaces, preserveSpaces)                   \
  F(TrustNBSpace, trustNBSpace)                       \
  F(UnknownToStdEnc, unknownToStdEnc)

#define KESTREL_WORD_FINDER_FLAG_DECLARE(Name, field)                                                  \
  KESTREL_EXPORT unsigned int CSharp_WordFinderConfig_##Name##_get(kestrel::WordFinderConfig* self);   \
  KESTREL_EXPORT void CSharp_WordFinderConfig_##Name##_set(kestrel::WordFinderConfig* self, unsigned int value);
KESTREL_WORD_FINDER_FLAGS(KESTREL_WORD_FINDER_FLAG_DECLARE)
#undef KESTREL_WORD_FINDER_FLAG_DECLARE

KESTREL_EXPORT int CSharp_new_WordFinderConfig();
KESTREL_EXPORT void CSharp_delete_WordFinderConfig(kestrel::WordFinderConfig* self);
KESTREL_EXPORT void CSharp_WordFinderConfig_DisposeChildren(kestrel::WordFinderConfig* self);

// A new color .NET owns.
KESTREL_EXPORT int CSharp_Style_Color_get(kestrel::CStyle* self);
KESTREL_EXPORT win::BSTR CSharp_Style_FontName_get(kestrel::CStyle* self);
KESTREL_EXPORT double CSharp_Style_FontSize_get(kestrel::CStyle* self);
KESTREL_EXPORT win::BSTR CSharp_Style_ToString(kestrel::CStyle* self);
KESTREL_EXPORT void CSharp_Style_DisposeChildren(kestrel::CStyle* self);
KESTREL_EXPORT void CSharp_delete_Style(kestrel::CStyle* self);
KESTREL_EXPORT int CSharp_StyleTransition_CharIndex_get(kestrel::CStyleTransition* self);
// The transition's own style part (flag 0): valid while the transition lives.
KESTREL_EXPORT int CSharp_StyleTransition_Style_get(kestrel::CStyleTransition* self);
KESTREL_EXPORT win::BSTR CSharp_StyleTransition_ToString(kestrel::CStyleTransition* self);
KESTREL_EXPORT void CSharp_StyleTransition_DisposeChildren(kestrel::CStyleTransition* self);
KESTREL_EXPORT void CSharp_delete_StyleTransition(kestrel::CStyleTransition* self);

// The finder copies the configuration; a null one means the defaults.
KESTREL_EXPORT int CSharp_new_WordFinder(kestrel::CDocument* document, int version, kestrel::WordFinderConfig* config);
// A new vector of new words; the page's word list stays while a word (or a
// style) taken from it is alive.
KESTREL_EXPORT WordVectorNative* CSharp_WordFinder_GetWordList(kestrel::CWordFinder* self, int page);
// proc stays the caller's; a director's delegate is given a new finder and a
// new word for each call, which .NET owns.
KESTREL_EXPORT unsigned short CSharp_WordFinder_EnumWords(kestrel::CWordFinder* self, int page, kestrel::CWordProc* proc);
KESTREL_EXPORT void CSharp_WordFinder_DisposeChildren(kestrel::CWordFinder* self);
KESTREL_EXPORT void CSharp_delete_WordFinder(kestrel::CWordFinder* self);

KESTREL_EXPORT int CSharp_new_WordProc();
KESTREL_EXPORT void CSharp_WordProc_director_connect(kestrel::CWordProc* self,
                                                     kestrel::SwigDirector_WordProc::CallDelegate call);
KESTREL_EXPORT unsigned short CSharp_WordProc_Call(kestrel::CWordProc* self, kestrel::CWordFinder* finder,
                                                   kestrel::CWord* word, int page);
KESTREL_EXPORT unsigned short CSharp_WordProc_CallSwigExplicitWordProc(kestrel::CWordProc* self,
                                                                       kestrel::CWordFinder* finder,
                                                                       kestrel::CWord* word, int page);
KESTREL_EXPORT void CSharp_WordProc_DisposeChildren(kestrel::CWordProc* self);
KESTREL_EXPORT void CSharp_delete_WordProc(kestrel::CWordProc* self);

KESTREL_EXPORT win::BSTR CSharp_Word_Text_get(kestrel::CWord* self);
// New vectors of copies (so for CharQuads and StyleTransitions).
KESTREL_EXPORT QuadVectorNative* CSharp_Word_Quads_get(kestrel::CWord* self);
KESTREL_EXPORT QuadVectorNative* CSharp_Word_CharQuads_get(kestrel::CWord* self);
KESTREL_EXPORT int CSharp_Word_Attributes_get(kestrel::CWord* self);
KESTREL_EXPORT StyleTransitionVectorNative* CSharp_Word_StyleTransitions_get(kestrel::CWord* self);
KESTREL_EXPORT unsigned int CSharp_Word_IsLastWordInRegion_get(kestrel::CWord* self);
KESTREL_EXPORT void CSharp_Word_DisposeChildren(kestrel::CWord* self);
KESTREL_EXPORT void CSharp_delete_Word(kestrel::CWord* self);
