// Exports of the importing image constructors: by path, and from a .NET
// stream, each with an optional document.
#pragma once

#include "model/images/Image.h"
#include "model/interop/Callbacks.h"
#include "model/interop/StreamFile.h"
#include "win/Types.h"

// A new image of the file's first page, owned by .NET. A null document
// makes its objects in the library's scratch document; a stream stays
// .NET's and is read during the call only.
KESTREL_EXPORT int CSharp_new_Image__SWIG_0(win::BSTR path);
KESTREL_EXPORT int CSharp_new_Image__SWIG_1(win::BSTR path, kestrel::CDocument* document);
KESTREL_EXPORT int CSharp_new_Image__SWIG_2(kestrel::CDotNetStreamFile* stream);
KESTREL_EXPORT int CSharp_new_Image__SWIG_3(kestrel::CDotNetStreamFile* stream, kestrel::CDocument* document);
