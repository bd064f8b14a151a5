// Exports of the importing image constructors: by path, and from a .NET
// stream, each with an optional document.
#pragma once

#include "images/Image.h"
#include "interop/Callbacks.h"
#include "interop/StreamFile.h"
#include "win/Types.h"

KESTREL_EXPORT int CSharp_new_Image__SWIG_0(win::BSTR path);
KESTREL_EXPORT int CSharp_new_Image__SWIG_1(win::BSTR path, kestrel::CDocument* document);
KESTREL_EXPORT int CSharp_new_Image__SWIG_2(kestrel::CDotNetStreamFile* stream);
KESTREL_EXPORT int CSharp_new_Image__SWIG_3(kestrel::CDotNetStreamFile* stream, kestrel::CDocument* document);
