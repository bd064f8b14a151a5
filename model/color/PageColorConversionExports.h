// The exports of the color conversion of a page's content and of every
// page of a document.
#pragma once

#include "model/color/ColorConversion.h"
#include "model/documents/Document.h"
#include "model/documents/Page.h"
#include "model/interop/Callbacks.h"

KESTREL_EXPORT unsigned int CSharp_Page_ColorConvertContent(kestrel::CPage* self, kestrel::CColorConvertParams* params);
// False for a document without pages; an error stops it, and the pages
// converted before it stay converted.
KESTREL_EXPORT unsigned int CSharp_Document_ColorConvertPages(kestrel::CDocument* self,
                                                              kestrel::CColorConvertParams* params);
