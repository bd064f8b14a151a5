// The exports of the colour conversion of a page's content and of every
// page of a document.
#pragma once

#include "color/ColorConversion.h"
#include "document/Document.h"
#include "document/Page.h"
#include "interop/Callbacks.h"

KESTREL_EXPORT unsigned int CSharp_Page_ColorConvertContent(kestrel::CPage* self, kestrel::CColorConvertParams* params);
KESTREL_EXPORT unsigned int CSharp_Document_ColorConvertPages(kestrel::CDocument* self,
                                                              kestrel::CColorConvertParams* params);
