/*
 * Flat C entry points through which .NET builds, reads, edits and frees CForm objects. An export
 * lists the handles it dereferences for the frame and makes the member call inside a lambda.
 * Pointers for which null has a meaning, or which the member judges itself, stay out of that list
 * and pass through as they are. Where a member gives back a new object, the lambda puts it in a
 * unique_ptr at once, and DeliverNew names the factory class it is delivered under.
 */
#include "model/content/FormExports.h"

#include <memory>

#include "model/documents/Document.h"
#include "model/interop/Handover.h"
#include "model/objects/PDFStream.h"
#include "model/optional_content/OptionalContent.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::Self;
using frame::Value;

namespace {

constexpr char kForm[] = "CForm";
constexpr char kContent[] = "CContent";
constexpr char kContext[] = "COptionalContentContext";

}  // namespace

KESTREL_EXPORT int CSharp_new_Form__SWIG_0(CContent* content) {
  return frame::Standard({Value(content, kContent)}, [&] { return std::make_unique<CForm>(*content); },
                         frame::DeliverNew{FactoryClass::Form});
}

KESTREL_EXPORT int CSharp_new_Form__SWIG_1(CContent* content, CDocument* document) {
  // The document stays out of the handle list because null is a valid choice for it; only content
  // is dereferenced.
  return frame::Standard({Value(content, kContent)}, [&] { return std::make_unique<CForm>(*content, document); },
                         frame::DeliverNew{FactoryClass::Form});
}

KESTREL_EXPORT void CSharp_delete_Form(CForm* self) {
  // The handle is dead after this call, so the same pointer may not be given to another export.
  frame::Plain({Self(self, kForm)}, [&] { delete self; });
}

// A base subobject may lie at another address than the whole object, so the conversion to CElement
// is made in C++ and not by reusing the pointer value.
KESTREL_UPCAST(Form, CForm, CElement)

KESTREL_EXPORT int CSharp_Form_Clone(CForm* self) {
  // Held by a unique_ptr from the start, the copy is freed if something throws before ownership is
  // handed on.
  return frame::Standard({Self(self, kForm)}, [&] { return std::unique_ptr<CForm>(self->Clone()); },
                         frame::DeliverNew{FactoryClass::Form});
}

KESTREL_EXPORT int CSharp_Form_ColorConvert(CForm* self, CDocument* document, int profile, int intent,
                                           unsigned int flag) {
  // The flag arrives as a number: 0 gives false, while 1 and 2 alike give true.
  return frame::Standard({Self(self, kForm), frame::Ref(document, "CDocument")},
                         [&] { return std::unique_ptr<CForm>(self->ColorConvert(*document, profile, intent, flag != 0)); },
                         frame::DeliverNew{FactoryClass::Form});
}

KESTREL_EXPORT int CSharp_Form_Content_get(CForm* self) {
  return frame::Standard({Self(self, kForm)}, [&] { return std::unique_ptr<CContent>(self->GetContent()); },
                         frame::DeliverNew{FactoryClass::Content});
}

// The content passes on unchecked: the member refuses null with its own message.
KESTREL_EXPORT void CSharp_Form_Content_set(CForm* self, CContent* content) {
  frame::Standard({Self(self, kForm)}, [&] { self->SetContent(content); });
}

KESTREL_EXPORT void CSharp_Form_DisposeChildren(CForm* self) {
  // Works through the form's disposable part and leaves self allocated, so CSharp_delete_Form is
  // still needed afterwards.
  frame::Standard({Self(self, kForm)}, [&] { self->GetDisposable().Get()->DisposeChildren(); });
}

KESTREL_EXPORT int CSharp_Form_GraphicState_get(CForm* self) {
  return frame::Standard({Self(self, kForm)}, [&] { return std::unique_ptr<CGraphicState>(self->GetGraphicState()); },
                         frame::DeliverNew{FactoryClass::GraphicState});
}

KESTREL_EXPORT void CSharp_Form_GraphicState_set(CForm* self, CGraphicState* state) {
  // The state is not in the handle list, so refusing null is left to SetGraphicState.
  frame::Standard({Self(self, kForm)}, [&] { self->SetGraphicState(state); });
}

KESTREL_EXPORT int CSharp_Form_Stream_get(CForm* self) {
  return frame::Standard({Self(self, kForm)}, [&] { return std::unique_ptr<CPDFStream>(self->GetStream()); },
                         frame::DeliverNew{FactoryClass::PDFStream});
}

KESTREL_EXPORT int CSharp_Form_OptionalContentMembershipDict_get(CForm* self) {
  return frame::Standard({Self(self, kForm)},
                         [&] { return std::unique_ptr<COptionalContentMembershipDict>(self->GetOptionalContentMembershipDict()); },
                         frame::DeliverNew{FactoryClass::OptionalContentMembershipDict});
}

KESTREL_EXPORT void CSharp_Form_OptionalContentMembershipDict_set(CForm* self, COptionalContentMembershipDict* md) {
  // Null has to get through here, since that is how a caller removes the dictionary.
  frame::Standard({Self(self, kForm)}, [&] { self->SetOptionalContentMembershipDict(md); });
}

KESTREL_EXPORT unsigned int CSharp_Form_IsCurrentlyVisible__SWIG_0(CForm* self, COptionalContentContext* context) {
  return frame::Standard({frame::ConstSelf(self, kForm), frame::ConstRef(context, kContext)},
                         [&] { return self->IsCurrentlyVisible(*context); }, frame::ToInt32Bool{});
}

// A null content means none, as in the overload without one.
KESTREL_EXPORT unsigned int CSharp_Form_IsCurrentlyVisible__SWIG_1(CForm* self, COptionalContentContext* context,
                                                                  CContent* content) {
  return frame::Standard({frame::ConstSelf(self, kForm), frame::ConstRef(context, kContext)},
                         [&] { return self->IsCurrentlyVisible(*context, content); }, frame::ToInt32Bool{});
}

KESTREL_EXPORT unsigned int CSharp_Form_MakeVisible(CForm* self, COptionalContentContext* context, CContent* content) {
  // Only the context is dereferenced, so only it is listed beside self; content goes on as a
  // pointer.
  return frame::Standard({Self(self, kForm), Value(context, kContext)},
                         [&] { return self->MakeVisible(*context, content); }, frame::ToInt32Bool{});
}
