/*
 * Wraps the save parameters, the image collection and some image members in flat C functions for
 * .NET, keeping no state of its own. A typical function gives frame::Standard a list of argument
 * entries and a lambda holding the native call, while the deletes go through frame::Plain. An
 * entry names a pointer or string that the lambda goes on to use, so the two have to be changed
 * together. New objects leave as a unique_ptr with a DeliverNew tag and reach the caller as an
 * int; the color table leaves as a raw pointer instead. The property accessors are stamped out of
 * the header's field list.
 */
#include "model/images/ImageSaveExports.h"

#include <memory>

#include "model/documents/Document.h"
#include "model/interop/Export.h"
#include "model/interop/Handover.h"
#include "model/interop/Strings.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::Self;
using frame::Value;

namespace {

// Native type names, handed to Self and Value beside the pointer they describe.
constexpr char kParams[] = "CImageSaveParams";
constexpr char kCollection[] = "CImageCollection";
constexpr char kImage[] = "CImage";

// How a field crosses: bools as 0 or 1, numbers as they are.
template <class Net, class Native>
Net Out(Native value) {
  return static_cast<Net>(value);
}
// Native has to be named by the caller because it cannot be deduced from the argument. For bool
// any nonzero number counts as true, so 2 sets the field just as 1 does.
template <class Native, class Net>
Native In(Net value) {
  if constexpr (std::is_same_v<Native, bool>) {
    return value != 0;
  } else {
    return static_cast<Native>(value);
  }
}

}  // namespace

KESTREL_EXPORT int CSharp_new_ImageSaveParams() {
  return frame::Standard({}, [] { return std::make_unique<CImageSaveParams>(); },
                         frame::DeliverNew{FactoryClass::ImageSaveParams});
}

// Deleting null does nothing in C++, so a null self needs no entry in the list.
KESTREL_EXPORT void CSharp_delete_ImageSaveParams(CImageSaveParams* self) {
  frame::Plain({}, [&] { delete self; });
}

// Touches no object: the parameter is unnamed and the lambda empty, so the call just enters and
// leaves the frame.
KESTREL_EXPORT void CSharp_ImageSaveParams_DisposeChildren(CImageSaveParams*) { frame::Standard({}, [] {}); }

// Builds one getter and one setter per field. The setter takes the native type from what the
// getter returns, with decay_t dropping references and const, so a field whose native type changes
// needs no edit here. The pair does need Get and Set members spelled exactly like the field.
#define KESTREL_IMAGE_SAVE_FIELD_DEFINE(name, net)                                                              \
  KESTREL_EXPORT net CSharp_ImageSaveParams_##name##_get(CImageSaveParams* self) {                              \
    return frame::Standard({Self(self, kParams)}, [&] { return Out<net>(self->Get##name()); });                \
  }                                                                                                             \
  KESTREL_EXPORT void CSharp_ImageSaveParams_##name##_set(CImageSaveParams* self, net value) {                 \
    frame::Standard({Self(self, kParams)}, [&] {                                                                \
      self->Set##name(In<std::decay_t<decltype(self->Get##name())>>(value));                                    \
    });                                                                                                         \
  }
KESTREL_IMAGE_SAVE_FIELDS(KESTREL_IMAGE_SAVE_FIELD_DEFINE)

KESTREL_EXPORT void CSharp_Image_Save__SWIG_0(CImage* self, win::BSTR path, int type, CImageSaveParams* params) {
  // The lambda dereferences params without a test of its own, so the Value entry must stay in this
  // list. The overload without params is a separate export, not a null passed here.
  frame::Standard({Self(self, kImage), frame::String(path), Value(params, kParams)},
                  [&] { self->Save(BstrToWString(path), type, *params); });
}

KESTREL_EXPORT void CSharp_Image_Save__SWIG_1(CImage* self, win::BSTR path, int type) {
  frame::Standard({Self(self, kImage), frame::String(path)}, [&] { self->Save(BstrToWString(path), type); });
}

KESTREL_EXPORT int CSharp_Image_internalGetColorSpaceHival(CImage* self) {
  return frame::Standard({Self(self, kImage)}, [&] { return self->internalGetColorSpaceHival(); });
}

KESTREL_EXPORT KestrelImageBytes* CSharp_Image_internalGetColorSpaceTable(CImage* self) {
  return frame::Standard({Self(self, kImage)}, [&] {
    // Held by the unique_ptr while it is filled, so an exception from the call frees the vector.
    // After release the caller owns it.
    auto table = std::make_unique<KestrelImageBytes>();
    self->internalGetColorSpaceTable(*table);
    return table.release();
  });
}

KESTREL_EXPORT int CSharp_Image_internalGetNumColorSpaceComps(CImage* self) {
  return frame::Standard({Self(self, kImage)}, [&] { return self->internalGetNumColorSpaceComps(); });
}

// ---- ImageCollection ----

KESTREL_EXPORT int CSharp_new_ImageCollection__SWIG_0() {
  return frame::Standard({}, [] { return std::make_unique<CImageCollection>(); },
                         frame::DeliverNew{FactoryClass::ImageCollection});
}

KESTREL_EXPORT int CSharp_new_ImageCollection__SWIG_1(win::BSTR path) {
  return frame::Standard({frame::String(path)}, [&] { return std::make_unique<CImageCollection>(BstrToWString(path)); },
                         frame::DeliverNew{FactoryClass::ImageCollection});
}

KESTREL_EXPORT int CSharp_new_ImageCollection__SWIG_2(win::BSTR path, CDocument* document) {
  // document has no entry in the list, so it reaches the constructor just as the caller gave it,
  // null included.
  return frame::Standard({frame::String(path)},
                         [&] { return std::make_unique<CImageCollection>(BstrToWString(path), document); },
                         frame::DeliverNew{FactoryClass::ImageCollection});
}

KESTREL_EXPORT int CSharp_new_ImageCollection__SWIG_3(CImage* image) {
  return frame::Standard({Value(image, kImage)}, [&] { return std::make_unique<CImageCollection>(*image); },
                         frame::DeliverNew{FactoryClass::ImageCollection});
}

// Destroys the native collection; self must not be used by a later call.
KESTREL_EXPORT void CSharp_delete_ImageCollection(CImageCollection* self) {
  frame::Plain({}, [&] { delete self; });
}

KESTREL_EXPORT void CSharp_ImageCollection_DisposeChildren(CImageCollection*) { frame::Standard({}, [] {}); }

KESTREL_EXPORT void CSharp_ImageCollection_Append(CImageCollection* self, CImage* image) {
  frame::Standard({Self(self, kCollection), Value(image, kImage)}, [&] { self->Append(*image); });
}

KESTREL_EXPORT int CSharp_ImageCollection_Count_get(CImageCollection* self) {
  return frame::Standard({Self(self, kCollection)}, [&] { return self->GetCount(); });
}

KESTREL_EXPORT int CSharp_ImageCollection_GetImage(CImageCollection* self, int index) {
  // The result of GetImage is wrapped in a fresh CImage, so the caller's object has its own
  // lifetime. index is passed on unchecked by this function.
  return frame::Standard({Self(self, kCollection)}, [&] { return std::make_unique<CImage>(self->GetImage(index)); },
                         frame::DeliverNew{FactoryClass::Image});
}

KESTREL_EXPORT void CSharp_ImageCollection_Save__SWIG_0(CImageCollection* self, win::BSTR path, int type) {
  frame::Standard({Self(self, kCollection), frame::String(path)}, [&] { self->Save(BstrToWString(path), type); });
}

KESTREL_EXPORT void CSharp_ImageCollection_Save__SWIG_1(CImageCollection* self, win::BSTR path, int type,
                                                        CImageSaveParams* params) {
  frame::Standard({Self(self, kCollection), frame::String(path), Value(params, kParams)},
                  [&] { self->Save(BstrToWString(path), type, *params); });
}
