// Slots of a page's inks and of separating a page into plates.
//
// EnumPageInks calls proc once per ink the page uses, in this order: the
// four process inks Cyan, Magenta, Yellow and Black, then every colorant
// of a Separation or DeviceN space (not All or None) that the page's
// content, its forms, patterns, shadings, images and annotation
// appearances use, once each, in the order they are first met. A spot ink
// carries the CMYK and RGB of its colorant at full tint from its alternate
// space; process inks their own. Frequency, angle, density and alias are
// left unset (0, 0, 0, none). The flag is not read. proc answering false
// stops the enumeration.
//
// MakePageSeparations writes, for each plate of the record in order, a
// PostScript document (DSC 3.0, the record's language level 2 or 3) of the
// page's crop box, drawn in gray as that ink prints (white where it lays
// no ink): vector where PostScript can say it, images where it cannot.
// With emitHalftones each plate sets its screen (setscreen with its
// frequency and angle, a round dot); invertPlates makes negative plates
// and kMirrorHorizontal mirrors them. Annotations' appearances are drawn
// with emitAnnotations. A plate without a stream, a frequency or density
// of 0 or less or a negative angle, a level outside 2 and 3 or a profile
// name without its zero are kErrBadParameter, before anything is written;
// a stream that takes fewer bytes than given kErrFileWrite. The streams
// stay open: their owner closes them.
//
// NewProcWriteStream makes a stream over a write procedure; ReadStreamClose
// closes it and runs its release procedure. DestroyCallback ends a
// callback MakeCallback made.
#pragma once

#include "engine/include/KestrelDocumentTypes.h"
#include "engine/include/KestrelSeparationTypes.h"

#define KESTREL_SLOTS_SEPARATIONS(S)                                                                         \
  S(Core, 0x2e00, DestroyCallback, void, (kestrel::ASCallback callback))                                   \
  S(PDModel, 0x2e00, EnumPageInks, void,                                                                   \
    (kestrel::PDPage page, kestrel::ASCallback proc, void* clientData, kestrel::ASBool flag))              \
  S(PDModel, 0x2e04, MakePageSeparations, void, (kestrel::PDPage page, const kestrel::SeparationParamsRec* params)) \
  S(OrbiSupport, 0x2e00, NewProcWriteStream, kestrel::ASStm,                                               \
    (kestrel::EngineWriteProc write, kestrel::EngineReleaseProc release, void* clientData))
