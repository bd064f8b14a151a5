// The exports of Text and TextRun.
#pragma once

#include "model/content/GraphicState.h"
#include "model/content/Text.h"
#include "model/interop/Export.h"
#include "model/interop/StreamExports.h"

KESTREL_EXPORT int CSharp_new_Text();
KESTREL_EXPORT void CSharp_delete_Text(kestrel::CText* self);
KESTREL_EXPORT kestrel::CElement* CSharp_TextUpcast(kestrel::CText* object);
// A free run joins itself; a run of another text joins as a copy.
KESTREL_EXPORT void CSharp_Text_AddRun__SWIG_0(kestrel::CText* self, kestrel::CTextRun* run);
KESTREL_EXPORT void CSharp_Text_AddRun__SWIG_1(kestrel::CText* self, kestrel::CTextRun* run, int index);
KESTREL_EXPORT void CSharp_Text_ChangeMatrixForTextRun(kestrel::CText* self, kestrel::CMatrix* matrix, int index);
KESTREL_EXPORT void CSharp_Text_ChangeTextMatrixForTextRun(kestrel::CText* self, kestrel::CMatrix* matrix, int index);
// A new copy in no content, owned by .NET.
KESTREL_EXPORT int CSharp_Text_Clone__SWIG_0(kestrel::CText* self);
KESTREL_EXPORT int CSharp_Text_Clone__SWIG_1(kestrel::CText* self, int flags);
// A new converted copy .NET owns; none when the result is no text.
KESTREL_EXPORT int CSharp_Text_ColorConvert(kestrel::CText* self, kestrel::CDocument* document, int profile, int intent,
                                           unsigned int flag);
KESTREL_EXPORT void CSharp_Text_DisposeChildren(kestrel::CText* self);
KESTREL_EXPORT int CSharp_Text_FindTextRunIndexForCharacter(kestrel::CText* self, int index);
KESTREL_EXPORT int CSharp_Text_GetAdvanceForCharacter(kestrel::CText* self, int index);
KESTREL_EXPORT int CSharp_Text_GetAdvanceForTextRun(kestrel::CText* self, int index);
KESTREL_EXPORT int CSharp_Text_GetBoundingBoxForCharacter(kestrel::CText* self, int index);
// A new run object bound to this text: edits through it change the text.
KESTREL_EXPORT int CSharp_Text_GetRun(kestrel::CText* self, int index);
KESTREL_EXPORT int CSharp_Text_GetTextMatrixForCharacter(kestrel::CText* self, int index);
KESTREL_EXPORT int CSharp_Text_GetTextMatrixForTextRun(kestrel::CText* self, int index);
KESTREL_EXPORT int CSharp_Text_NumberOfCharacters_get(kestrel::CText* self);
KESTREL_EXPORT int CSharp_Text_NumberOfRuns_get(kestrel::CText* self);
KESTREL_EXPORT unsigned int CSharp_Text_PointIntersectsCharacter(kestrel::CText* self, kestrel::CPoint* point, int index);
KESTREL_EXPORT unsigned int CSharp_Text_PointIntersectsTextRun(kestrel::CText* self, kestrel::CPoint* point, int index);
KESTREL_EXPORT unsigned int CSharp_Text_RectIntersectsCharacter(kestrel::CText* self, kestrel::CRect* rect, int index);
KESTREL_EXPORT unsigned int CSharp_Text_RectIntersectsTextRun(kestrel::CText* self, kestrel::CRect* rect, int index);
KESTREL_EXPORT void CSharp_Text_RemoveRuns(kestrel::CText* self, int index, int count);
KESTREL_EXPORT void CSharp_Text_SplitTextRunAtCharacter(kestrel::CText* self, int index);
// glyphs and unicode are copied (glyphLength and unicodeLength bytes) before
// anything else; a null pointer or a length of 0 or less reads as none.
KESTREL_EXPORT void CSharp_Text_AddGlyphs__SWIG_0(kestrel::CText* self, unsigned char* glyphs, int glyphLength,
                                                  unsigned char* unicode, int unicodeLength, kestrel::CFont* font,
                                                  kestrel::CGraphicState* state, kestrel::CTextState* textState,
                                                  kestrel::CMatrix* matrix, int flags);
KESTREL_EXPORT void CSharp_Text_AddGlyphs__SWIG_1(kestrel::CText* self, unsigned char* glyphs, int glyphLength,
                                                  unsigned char* unicode, int unicodeLength, kestrel::CFont* font,
                                                  kestrel::CGraphicState* state, kestrel::CTextState* textState,
                                                  kestrel::CMatrix* matrix, int flags, int position);

KESTREL_EXPORT int CSharp_new_TextRun(win::BSTR text, kestrel::CFont* font, kestrel::CGraphicState* state,
                                      kestrel::CTextState* textState, kestrel::CMatrix* matrix);
KESTREL_EXPORT void CSharp_delete_TextRun(kestrel::CTextRun* self);
KESTREL_EXPORT kestrel::CElement* CSharp_TextRunUpcast(kestrel::CTextRun* object);
KESTREL_EXPORT double CSharp_TextRun_Advance_get(kestrel::CTextRun* self);
KESTREL_EXPORT void CSharp_TextRun_DisposeChildren(kestrel::CTextRun* self);
// A new font object .NET owns; a run without a font is an error.
KESTREL_EXPORT int CSharp_TextRun_Font_get(kestrel::CTextRun* self);
KESTREL_EXPORT void CSharp_TextRun_Font_set(kestrel::CTextRun* self, kestrel::CFont* font);
// A detached copy of the run's graphic state; changes reach the run only
// when it is set back (null refused).
KESTREL_EXPORT int CSharp_TextRun_GraphicState_get(kestrel::CTextRun* self);
KESTREL_EXPORT void CSharp_TextRun_GraphicState_set(kestrel::CTextRun* self, kestrel::CGraphicState* state);
// A new vector of the run's character codes.
KESTREL_EXPORT KestrelByteVector* CSharp_TextRun_RawText_get(kestrel::CTextRun* self);
// A copy of the run's text state, owned by .NET.
KESTREL_EXPORT int CSharp_TextRun_TextState_get(kestrel::CTextRun* self);
KESTREL_EXPORT win::BSTR CSharp_TextRun_Text_get(kestrel::CTextRun* self);
KESTREL_EXPORT void CSharp_TextRun_Text_set(kestrel::CTextRun* self, win::BSTR text);
